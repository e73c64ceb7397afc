/*
 * Builds the screen once in viewDidLoad, binds its table to the shared group model on appearance,
 * and turns taps into pushes. The adapter supplies rows from its list data and hands each new cell
 * the screen as delegate, so cell taps come back here together with those of the banner, the entry
 * buttons and the search. Tap handlers make a trigger named for the point tapped; entries one to
 * three, group rows, recommended items and the banner also record a click event before anything
 * opens. The search controller may be absent, so code that uses it after loading checks it first.
 */
#include "discovery/home/VXRDiscoveryViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlCenter.h"
#include "app/VXRUrlRouter.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/VXRScreenSupport.h"
#include "discovery/home/HomeViewSupport.h"
#include "discovery/home/VXRBannerBrowserController.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "store/items/ContentItems.h"
#include "store/items/MddItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "views/UIViewControllerBarButtonItem.h"

namespace orv::discovery {

namespace {

// May give null, which both callers allow for: the request then has empty parameters and the table
// binds under the data id "0".
std::shared_ptr<store::ListRecommendGroupModel> groupsModel() {
    return store::ListRecommendGroupModel::managedModelInstance();
}

// One entry button of the header with the caption under it. The tag is what recommendEntryClick
// receives back, so it ties the picture to the screen opened.
struct Entry {
    int32_t tag;
    orv::Rect frame;
    const char* image;
    const char* label;
    bool enabled;
};

// Tags 1 to 3 must stay in step with the targets table in recommendEntryClick, which is indexed by
// tag minus one. The first three buttons start 75 points apart; the fourth is 66 wide instead of
// 55 and starts at 238, which puts its centre at 271, 75.5 after the third's 195.5, so the row
// still looks even.
constexpr Entry kEntries[] = {
    {1, {{18, 146}, {55, 55}}, "icon_hp_orvianta", "看游记", true},
    {2, {{93, 146}, {55, 55}}, "icon_hp_travelnote", "逛专题", true},
    {3, {{168, 146}, {55, 55}}, "icon_hp_sales", "找特价", true},
    {4, {{238, 146}, {66, 55}}, "icon_hp_waiting", "打磨中", false},
};

}  // namespace

// ---- Adapter ----------------------------------------------------------------------------------

std::shared_ptr<orv::UITableViewCell> VXRDiscoveryTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRDiscoveryCell>(table.dequeueReusableCellWithIdentifier("VXRDiscoveryCell"));
    if (!cell) {
        cell = std::make_shared<VXRDiscoveryCell>("VXRDiscoveryCell");
        // Set only on a newly built cell, since one taken from the reuse queue was given its
        // delegate when it was built here. The context view controller therefore has to be in
        // place before the table asks for its first cell.
        cell->setDelegate(std::dynamic_pointer_cast<VXRDiscovryCellDelegate>(contextViewController()));
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // A row past the end of the list, or an entry of another type, gives the cell a null item
    // instead of reading out of range. The item is set on reused cells too, so none keeps the
    // group of its former row.
    cell->setModelItem(row < listData().size() ? std::dynamic_pointer_cast<store::RecommendGroupItem>(listData()[row])
                                               : nullptr);
    return cell;
}

orv::Json VXRDiscoveryTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    // The request type is ignored: a first load and a pull ask with the same parameters.
    auto model = groupsModel();
    return model ? model->argParams() : orv::Json();
}

// ---- Screen -----------------------------------------------------------------------------------

std::shared_ptr<VXRDiscoveryViewController> VXRDiscoveryViewController::self() {
    // Needs the screen to be owned by a shared_ptr already, so it cannot be called from the
    // constructor.
    return std::static_pointer_cast<VXRDiscoveryViewController>(shared_from_this());
}

void VXRDiscoveryViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLoad();
    const auto& root = view();
    tableView_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(orv::UIColor::whiteColor());
    tableView_->setAlwaysBounceVertical(true);
    tableView_->setAccessibilityLabel("发现");
    // Must come before the table is added: subviews added later lie on top, and the table has to
    // cover the search bar until a search begins.
    makeSearch();
    root->addSubview(tableView_);
    tableView_->setTableHeaderView(makeHeader());
    // The button's handler keeps only a weak pointer. The screen holds its bar button, so a strong
    // one would form a cycle and keep the screen alive for good.
    std::weak_ptr<VXRDiscoveryViewController> weak = self();
    // Without a search controller there is nothing to open, so the bar gets no search button.
    if (searchDisplayController_)
        views::setBarButtonWithNormalImg(*this, "icon_search", std::nullopt, orv::WeakReference(self()),
                                         [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
                                             if (auto s = weak.lock()) s->searchClicked();
                                         },
                                         2);
    if (auto item = navigationItem()->rightBarButtonItem())
        if (item->customView()) item->customView()->setAccessibilityLabel("搜索");
    makeWordMark();
}

void VXRDiscoveryViewController::makeSearch() {
    // Below system version 7.0 the scroll view, the bar and the search controller all stay null,
    // and the screen works without a search.
    if (!orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0")) return;
    const auto& root = view();
    searchScrollView_ = std::make_shared<orv::UIScrollView>(root->bounds());
    searchScrollView_->setAlwaysBounceVertical(true);
    searchScrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight);
    root->addSubview(searchScrollView_);
    searchBar_ = std::make_shared<orv::UISearchBar>(orv::makeRect(0, 0, 320, 44));
    searchScrollView_->addSubview(searchBar_);
    // The screen serves both as the controller the search is shown in and, through the next call,
    // as the delegate told of its start, its end and the items picked.
    searchDisplayController_ = app::VXRSearchDisplayAdapter::initWithSearchBar(searchBar_, self());
    searchDisplayController_->setInnerDelegate(std::static_pointer_cast<app::VXRSearchDisplayDelegate>(self()));
    searchDisplayController_->setClickTrigger(triggerAtPoint(std::string("搜索"), nullptr));
    app::styleDestinationSearchBar(*searchBar_);
}

std::shared_ptr<orv::UIView> VXRDiscoveryViewController::makeHeader() {
    auto header = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, kHeaderHeight));
    auto banner = VXRRecommendBannerView::initWithFrame(orv::makeRect(0, 0, 320, 128));
    banner->setDelegate(std::static_pointer_cast<VXRRecommendBannerViewDelegate>(self()));
    banner->setAccessibilityLabel("banner");
    // Only a weak pointer is kept, as the header owns the banner; bannerView() gives null once the
    // header is gone.
    bannerView_ = banner;
    header->addSubview(banner);
    // Emptied first so that building the header again does not leave the former buttons in the
    // list.
    entries_.clear();
    for (const Entry& entry : kEntries) {
        auto button = std::make_shared<orv::UIButton>(entry.frame);
        button->setTag(entry.tag);
        button->setImage(orv::UIImage::imageNamed(entry.image), orv::UIControlStateNormal);
        button->setEnabled(entry.enabled);
        button->setAccessibilityLabel(entry.label);
        button->addTarget(self(), &VXRDiscoveryViewController::recommendEntryClick, orv::UIControlEventTouchUpInside);
        // The caption takes its x and width from the button, so the two stay centred on each
        // other. Buttons end at 146 + 55 = 201, captions run from 211 to 224, and the line below
        // sits at 235, the last point of the 236 high header.
        auto label = home::clearLabel(orv::makeRect(entry.frame.origin.x, 211, entry.frame.size.width, 13), 12, 0x696969);
        label->setTextAlignment(orv::NSTextAlignment::Center);
        label->setText(entry.label);
        header->addSubview(button);
        header->addSubview(label);
        entries_.push_back(button);
    }
    auto line = std::make_shared<orv::UIImageView>(orv::makeRect(0, 235, 320, 1));
    line->setImage(orv::UIImage::imageNamed("sep_line_horizontal"));
    header->addSubview(line);
    return header;
}

void VXRDiscoveryViewController::makeWordMark() {
    // Each word as wide as its text, the second one point after the first, so that neither is
    // cut at the bar's font size.
    auto first = home::clearLabel(orv::makeRect(0, 0, 55, 44), 18, 0xA4A4A4);
    first->setText("Kestrova");
    first->sizeToFit();
    // sizeToFit changes the height as well, so the full 44 points are put back; with equal heights
    // both words sit on the same line. The width it found is kept.
    first->setFrame(orv::makeRect(0, 0, first->frame().size.width, 44));
    auto second = home::clearLabel(orv::makeRect(0, 0, 72, 44), 18, 0xF39C11);
    second->setText("Orvianta");
    second->sizeToFit();
    // Placed from the first word's fitted width: if that were 70, this word would start at 71, and
    // with a width of 75 the mark below would be 146 wide.
    second->setFrame(orv::makeRect(first->frame().size.width + 1, 0, second->frame().size.width, 44));
    auto mark = std::make_shared<orv::UIView>(
        orv::makeRect(0, 0, second->frame().origin.x + second->frame().size.width, 44));
    mark->addSubview(first);
    mark->addSubview(second);
    navigationItem()->setLeftBarButtonItem(orv::UIBarButtonItem::initWithCustomView(mark));
}

void VXRDiscoveryViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewWillAppear(animated);
    // The bar follows the state of the search, so coming back from a screen opened out of the
    // results finds it still hidden, while a return without a search shows it.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(searchDisplayController_ && searchDisplayController_->isActive(), false);
    // Made at the first appearance and kept after that. Context and delegate are set before the
    // bind below, because cells take their delegate from the context and a refresh is reported to
    // the delegate.
    if (!tableAdapter_) {
        tableAdapter_ = std::make_shared<VXRDiscoveryTableAdapter>();
        tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self()));
        tableAdapter_->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self()));
    }
    // An adapter that is still bound is left alone, so a later appearance does not bind the table
    // a second time. When a bind is needed it starts from the offset saved on leaving, which is
    // kNoOffset the first time.
    if (!tableAdapter_->hasBinded()) {
        auto model = groupsModel();
        tableAdapter_->bindTableView(tableView_, model, model ? model->dataId() : std::string("0"), offsetY_);
    }
}

void VXRDiscoveryViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidAppear(animated);
    // Called with the current state at every appearance, so the layout is told when no search is
    // active as well as when one is.
    app::layOutUnderTheHiddenBarWhileSearching(*this,
                                                        searchDisplayController_ && searchDisplayController_->isActive());
}

void VXRDiscoveryViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewWillDisappear(animated);
    // Read while the table is still on screen, for the next bind in viewWillAppear. Without an
    // adapter the former value stays.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

void VXRDiscoveryViewController::adapterDidRefresh(views::VXRModel2TableViewAdapter&) {
    ORV_DCHECK_MAIN_THREAD();
    // The adapter reports a refresh of the groups here, and the banner is reloaded along with
    // them; if the banner no longer exists nothing happens.
    if (auto banner = bannerView()) banner->refresh();
}

void VXRDiscoveryViewController::searchClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (searchDisplayController_) searchDisplayController_->setActive(true, false);
}

void VXRDiscoveryViewController::searchDisplayControllerWillBeginSearch(app::VXRSearchDisplayAdapter&) {
    ORV_DCHECK_MAIN_THREAD();
    // The table steps aside for as long as the search lasts, so that the bar behind it shows.
    // The bar's scroll view stays the view's first subview: it is the one whose insets follow
    // the navigation bar, which hides now, so the bar moves up under the status bar.
    tableView_->setHidden(true);
}

void VXRDiscoveryViewController::searchDisplayControllerDidEndSearch(app::VXRSearchDisplayAdapter&) {
    ORV_DCHECK_MAIN_THREAD();
    tableView_->setHidden(false);
}

void VXRDiscoveryViewController::searchDisplayControllerDidSelectedMddItem(
    app::VXRSearchDisplayAdapter&, const std::shared_ptr<store::MddItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    // The name may be missing altogether, so its presence is checked before its content. The
    // destination screen is opened with both id and name, and a result lacking either is ignored.
    const auto name = item->stringForKey("name");
    const std::string id = item->id();
    if (!name || name->empty() || id.empty()) return;
    app::pushDestinationScreen(*this, triggerAtPoint(std::string("搜索"), nullptr), id, *name);
}

void VXRDiscoveryViewController::searchDisplayControllerDidSelectedNoteItem(
    app::VXRSearchDisplayAdapter&, const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    app::pushTravelNoteScreen(*this, triggerAtPoint(std::string("搜索"), nullptr), item);
}

void VXRDiscoveryViewController::recommendEntryClick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (!sender) return;
    struct Target {
        const char* point;
        const char* portal;
        const char* screen;
    };
    // In the order of the entry tags: tag 2 reads targets[1], the topics list. A new entry needs a
    // row here and a wider range check below.
    static const Target targets[] = {{"游记", "游记", "VXRTravelNoteDailyController"},
                                     {"专题", "专题", "VXRTopicListViewController"},
                                     {"特价", "特价", "VXRSaleRecommendController"}};
    const int32_t tag = sender->tag();
    if (tag >= 1 && tag <= 3) {
        const Target& t = targets[tag - 1];
        auto trigger = triggerAtPoint(std::string(t.point), nullptr);
        // The event is recorded before the push, with the same trigger, so that the click and the
        // screen it opens share one origin.
        app::VXRClickHelper::event_page_home_click_portal_at_trigger(trigger, std::string(t.portal));
        home::pushFrom(*this, trigger, home::screenNamed(t.screen));
    } else if (tag == 4) {
        // Disabled: a person cannot reach it.
        auto destination = app::VXRControllerManager::shareManager()->controllerWithDataItem(
            app::VXRControllerManager::shareManager()->dataItemWithName("VXRDestinationViewController",
                                                                        std::vector<orv::Json>{orv::Json("11"),
                                                                                               orv::Json()}));
        home::pushFrom(*this, triggerAtPoint(std::string("穿越"), nullptr),
                       std::dynamic_pointer_cast<orv::UIViewController>(destination));
    }
}

void VXRDiscoveryViewController::discoveryCellDidSelectGroupItem(
    VXRDiscoveryCell& cell, const std::shared_ptr<store::RecommendGroupItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    // The row is looked up only for the event. A cell the table cannot place is reported as row 0,
    // and the detail screen opens all the same.
    const auto path = tableView_->indexPathForCell(&cell);
    const int32_t row = path ? static_cast<int32_t>(path->row) : 0;
    auto trigger = triggerAtPoint(std::string("推荐分组"), nullptr);
    app::VXRClickHelper::event_click_recommend_group_at_trigger(trigger, item, row);
    home::pushFrom(*this, trigger, std::make_shared<VXRDiscoveryDetailController>()->initWithRecommendItem(item));
}

void VXRDiscoveryViewController::discoveryCellDidSelectTargetItem(VXRDiscoveryCell& cell,
                                                                 const std::shared_ptr<store::RecommendItem>& item,
                                                                 int32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // An item without an address has nowhere to lead, so the tap is neither recorded nor followed.
    if (!item || item->url().empty()) return;
    auto trigger = triggerAtPoint(std::string("推荐成员"), nullptr);
    app::VXRClickHelper::event_click_recommend_at_trigger(trigger, cell.modelItem(), item, index);
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(item->url(), trigger);
}

void VXRDiscoveryViewController::recommendBannerViewSelectedBannerData(VXRRecommendBannerView&,
                                                                      const std::shared_ptr<store::AdsItem>& item,
                                                                      uint32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // The trigger carries the advertisement itself, and the event is recorded before the address
    // is looked at, so taps that open nothing count too.
    auto trigger = triggerAtPoint(std::string("banner"), item);
    app::VXRClickHelper::event_global_ad_banner_click_at_trigger(trigger, item, static_cast<int32_t>(index));
    // A missing item is treated as one with an empty address, which ends at the banner page below.
    const std::string url = item ? item->url() : std::string();
    const app::VXRUrlRouting routing = app::VXRUrlRouter::route(url);
    if (routing.route == app::VXRUrlRoute::System) {
        // A call, a mail or a message: the system's.
        orv::UIApplication::sharedApplication()->openURL(routing.url);
        return;
    }
    // Stays null in three cases: the route opens no screen, the URL centre has none for the
    // address, or what it returns is not a view controller.
    auto screen = !routing.opensScreen() ? nullptr
                                         : std::dynamic_pointer_cast<orv::UIViewController>(
                                               app::VXRUrlCenter::defaultCenter()->controllerForUrl(
                                                   app::VXRUrl::URLWithString(routing.url)));
    // A banner without an address still opens its page, which says it cannot load (a store
    // link's page shows the store page); one whose address may not open a page opens nothing.
    if (!screen && !url.empty() && routing.route != app::VXRUrlRoute::Browser &&
        routing.route != app::VXRUrlRoute::AppStore) {
        app::VXRUrlRouter::logNotOpened(routing, "VXRDiscoveryViewController");
        return;
    }
    if (screen) {
        // The conversion is recorded under the page name where the screen has one, and under its
        // class name otherwise.
        auto base = std::dynamic_pointer_cast<app::VXRBaseViewController>(screen);
        app::VXRClickHelper::event_convert2page_at_trigger(trigger, base ? base->pageName() : screen->className());
        home::pushFrom(*this, trigger, screen);
        return;
    }
    // Reached without a screen when the address is empty or the route is Browser or AppStore. The
    // item may be null here.
    home::pushFrom(*this, trigger, std::make_shared<VXRBannerBrowserController>()->initWithItem(item));
}

}  // namespace orv::discovery
