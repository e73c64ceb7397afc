#include "app/VXRTabBarController.h"

#include <mutex>

#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITabBar.h"
#include "sdk/message/KSVMessageCenter.h"
#include "views/VXRTabBarItemView.h"

namespace orv::app {

namespace {

struct Tab {
    const char* rootClass;
    const char* normalIcon;
    const char* selectedIcon;
};
// Image names as they stand: two of the selected icons carry their extension.
const Tab kTabs[] = {
    {"VXRMyProfileViewController", "nav_icon_mine", "nav_icon_mine_visited"},
    {"VXRDiscoveryViewController", "nav_icon_top", "nav_icon_top_visited"},
    {"VXRSearchViewController", "nav_icon_search", "nav_icon_search_visited.png"},
    {"VXRSettingViewController", "nav_icon_more", "nav_icon_more_visited.png"},
};
constexpr uint64_t kDiscoveryTab = 1;

std::mutex gCountMutex;
VXRTabBarController::UnreadMessageCount& countSource() {
    static VXRTabBarController::UnreadMessageCount source;
    return source;
}

}  // namespace

void VXRTabBarController::setUnreadMessageCountSource(UnreadMessageCount source) {
    std::lock_guard lock(gCountMutex);
    countSource() = std::move(source);
}

VXRTabBarController::~VXRTabBarController() {
    orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<VXRTabBarController> VXRTabBarController::initWithNibName() {
    auto tab = std::make_shared<VXRTabBarController>();
    std::vector<std::shared_ptr<orv::UIViewController>> navs;
    for (const Tab& t : kTabs) {
        auto root = orv::ClassRegistry::create<orv::UIViewController>(t.rootClass);
        if (!root) continue;
        root->setTabBarItem(orv::UITabBarItem::initWithTitle("", nullptr, 0));
        if (auto nav = VXRNavigationController::initWithRootViewController(root)) navs.push_back(nav);
    }
    tab->setViewControllers(std::move(navs));
    if (orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0"))
        tab->tabBar()->setTranslucent(false);
    tab->setDelegate(std::weak_ptr<orv::UITabBarControllerDelegate>(tab));
    tab->updateUI();
    return tab;
}

std::string VXRTabBarController::btnClassName() const {
    ORV_DCHECK_MAIN_THREAD();
    const std::string name = std::string("UITabBar") + "Button";
    return orv::ClassRegistry::classExists(name) ? name : std::string();
}

void VXRTabBarController::updateUI() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& bar = tabBar();
    const std::string platformButton = btnClassName();
    for (auto subviews = bar->subviews(); const auto& subview : subviews)
        if (!subview->isMemberOfClass(platformButton)) subview->removeFromSuperview();

    if (!orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0")) {
        auto background = std::make_shared<orv::UIImageView>(orv::makeRect(0, -1, 320, 51));
        background->setImage(orv::UIImage::imageNamed("nav_bg.png"));
        bar->addSubview(background);
        bar->setBackgroundColor(orv::UIColor::clearColor());
    }

    const double w = bar->bounds().size.width / 4, h = bar->bounds().size.height;
    buttons_.clear();
    for (size_t i = 0; i < 4; ++i) {
        auto button = std::make_shared<VXRTabBarItemView>(orv::makeRect(w * static_cast<double>(i), 0, w, h));
        button->setImage(orv::UIImage::imageNamed(kTabs[i].normalIcon), orv::UIControlStateNormal);
        button->setImage(orv::UIImage::imageNamed(kTabs[i].selectedIcon), orv::UIControlStateSelected);
        bar->addSubview(button);
        // Touches go through to the platform's button beneath.
        button->setUserInteractionEnabled(false);
        button->imageView()->setContentMode(orv::UIViewContentMode::Center);
        button->setDefaultBGColor(orv::UIColor::clearColor());
        button->setSelectedBGColor(orv::UIColor::clearColor());
        buttons_.push_back(button);
    }
    setSelectedIndex(kDiscoveryTab);
    selectIndex(kDiscoveryTab);
}

void VXRTabBarController::hideSomething() {
    ORV_DCHECK_MAIN_THREAD();
    const std::string platformButton = btnClassName();
    for (auto subviews = tabBar()->subviews(); const auto& subview : subviews)
        if (subview->isMemberOfClass(platformButton))
            if (auto parent = subview->superview()) parent->sendSubviewToBack(subview.get());
}

void VXRTabBarController::selectIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (index >= buttons_.size()) return;
    const auto& button = buttons_[index];
    if (button == selectItemView_) return;
    if (selectItemView_) selectItemView_->setSelected(false);
    selectItemView_ = button;
    selectItemView_->setSelected(true);
}

void VXRTabBarController::tabBarControllerDidSelectViewController(orv::UITabBarController&,
                                                                  orv::UIViewController&) {
    ORV_DCHECK_MAIN_THREAD();
    selectIndex(selectedIndex());
}

void VXRTabBarController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITabBarController::viewWillAppear(animated);
    std::weak_ptr<orv::Object> weakSelf = weak_from_this();
    orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this),
                                                           kVXRUnreadMessageCountDidChangeNotification);
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(std::static_pointer_cast<VXRTabBarController>(shared_from_this())),
        kVXRUnreadMessageCountDidChangeNotification, [weakSelf](const orv::Notification&) {
            if (auto self = std::static_pointer_cast<VXRTabBarController>(weakSelf.lock()))
                self->countDidChange();
        });
    countDidChange();
}

void VXRTabBarController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITabBarController::viewWillDisappear(animated);
    orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this),
                                                           kVXRUnreadMessageCountDidChangeNotification);
}

void VXRTabBarController::countDidChange() {
    ORV_DCHECK_MAIN_THREAD();
    UnreadMessageCount source;
    {
        std::lock_guard lock(gCountMutex);
        source = countSource();
    }
    const int32_t count =
        source ? source() : KSVMessageCenter::sharedInstance()->getUnreadMessageCountInMessageCenter();
    if (buttons_.empty()) return;
    buttons_.front()->setBadgeString(count >= 1 ? std::optional<std::string>(std::to_string(count))
                                                : std::nullopt);
}

void VXRTabBarController::setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger) {
    ORV_DCHECK_MAIN_THREAD();
    triggerPrevious_ = std::move(trigger);
    for (const auto& controller : viewControllers()) {
        auto nav = std::dynamic_pointer_cast<orv::UINavigationController>(controller);
        if (!nav || nav->viewControllers().empty()) continue;
        auto root = std::dynamic_pointer_cast<VXRBaseViewController>(nav->viewControllers().front());
        if (!root) continue;
        if (root->isKindOfClass("VXRDiscoveryViewController"))
            root->setTriggerPrevious(triggerPrevious_);
        else
            root->setTriggerPrevious(
                VXRClickTrigger::triggerWithPage(std::string("首页"), std::string("首页"), nullptr,
                                                 triggerPrevious_));
    }
}

}  // namespace orv::app
