#include "app/VXRScreenSupport.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"

namespace orv::app {

namespace {

bool pushMade(VXRBaseViewController& from, const std::shared_ptr<VXRClickTrigger>& trigger,
              const std::string& className, const std::string& selector, VXRInitArguments arguments) {
    auto screen = orv::ClassRegistry::create<VXRBaseViewController>(className);
    if (!screen) return false;
    auto made = VXRCallInitialiser(*screen, selector, std::move(arguments));
    auto nav = from.navigationContext();
    if (!made || !nav) return false;
    nav->pushViewControllerWithTrigger(trigger, made, true);
    return true;
}

}  // namespace

bool pushDestinationScreen(VXRBaseViewController& from, const std::shared_ptr<VXRClickTrigger>& trigger,
                           const std::string& mddId, const std::string& name) {
    return pushMade(from, trigger, "VXRDestinationViewController", "initWithId:title:",
                    VXRInitArguments{orv::Json(mddId), orv::Json(name)});
}

bool pushTravelNoteScreen(VXRBaseViewController& from, const std::shared_ptr<VXRClickTrigger>& trigger,
                          const std::shared_ptr<store::TravelNoteItem>& note) {
    auto made = VXRMakeWithItem<VXRBaseViewController>("VXRTravelNoteBrowserController", note);
    auto nav = from.navigationContext();
    if (!made || !nav) return false;
    nav->pushViewControllerWithTrigger(trigger, made, true);
    return true;
}

std::shared_ptr<orv::UITableView> addListTableView(VXRBaseViewController& screen, const std::string& label) {
    const auto& root = screen.view();
    auto table = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    table->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    table->setBackgroundColor(orv::UIColor::whiteColor());
    table->setAlwaysBounceVertical(true);
    table->setAccessibilityLabel(label);
    root->addSubview(table);
    return table;
}

void styleSearchBar(orv::UISearchBar& bar) {
    if (auto ground = orv::UIImage::imageNamed("searchbar_bg"))
        bar.setBackgroundImage(ground->stretchableImageWithLeftCapWidth(1, 22));
    if (orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0"))
        bar.setSearchFieldBackgroundColor(orv::UIColor::colorWithRGB(0xEFEFF4));
    if (auto frame = orv::UIImage::imageNamed("searchbar_input_bg"))
        bar.setSearchFieldBackgroundImage(frame->stretchableImageWithLeftCapWidth(7, 7));
}

void styleDestinationSearchBar(orv::UISearchBar& bar) {
    bar.setPlaceholder("搜索目的地");
    styleSearchBar(bar);
}

void layOutUnderTheHiddenBarWhileSearching(VXRBaseViewController& screen, bool searchActive) {
    if (!searchActive) return;
    if (auto nav = screen.navigationController()) {
        nav->setNavigationBarHidden(true, false);
        nav->view()->setNeedsLayout();
        nav->view()->layoutIfNeeded();
    }
}

}  // namespace orv::app
