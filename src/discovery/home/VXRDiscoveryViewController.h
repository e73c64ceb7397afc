#pragma once
// The discovery tab's root screen, the application's front page. Its table's header holds the
// advertisement banner and four entry buttons (daily travel notes, topics, sales, and a
// disabled fourth); each row below is one recommendation group of the service (370 points,
// no "more" row). A pull refreshes the groups and the banner together. The navigation bar
// carries the word mark on the left and the search button on the right, which opens the
// destination search over the screen: its bar waits behind the table, which steps aside while
// the search is active (the navigation bar hidden meanwhile). A picked destination opens
// its screen, a picked travel note its page.
//
// A banner tap records the banner event; when the URL centre knows a screen for the
// advertisement's URL it also records the page conversion and pushes that screen, else it
// pushes the banner page.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/VXRTabRootViewController.h"
#include "app/search/VXRSearchDisplayAdapter.h"
#include "discovery/Namespace.h"
#include "discovery/home/VXRDiscoveryCell.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIButton; class UILabel; class UIScrollView; class UISearchBar; class UITableView; }

namespace orv::discovery {

class VXRDiscoveryTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRDiscoveryTableAdapter, views::VXRModel2TableViewAdapter)
public:
    bool supportPullRefreshHeader() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return VXRDiscoveryCell::kHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
};

class VXRDiscoveryViewController : public app::VXRTabRootViewController,
                                   public views::VXRMode2TableViewAdapterDelegate,
                                   public VXRDiscovryCellDelegate,
                                   public VXRRecommendBannerViewDelegate,
                                   public app::VXRSearchDisplayDelegate {
    ORV_CLASS(VXRDiscoveryViewController, app::VXRTabRootViewController)
public:
    static constexpr double kHeaderHeight = 236;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Opens the search at once; cancelling it closes it at once too.
    void searchClicked();
    void recommendEntryClick(const std::shared_ptr<orv::UIControl>& sender);
    void adapterDidRefresh(views::VXRModel2TableViewAdapter& adapter) override;
    void discoveryCellDidSelectGroupItem(VXRDiscoveryCell& cell,
                                         const std::shared_ptr<store::RecommendGroupItem>& item) override;
    void discoveryCellDidSelectTargetItem(VXRDiscoveryCell& cell, const std::shared_ptr<store::RecommendItem>& item,
                                          int32_t index) override;
    void recommendBannerViewSelectedBannerData(VXRRecommendBannerView& banner,
                                               const std::shared_ptr<store::AdsItem>& item,
                                               uint32_t index) override;
    void searchDisplayControllerDidSelectedMddItem(app::VXRSearchDisplayAdapter& adapter,
                                                   const std::shared_ptr<store::MddItem>& item) override;
    void searchDisplayControllerDidSelectedNoteItem(app::VXRSearchDisplayAdapter& adapter,
                                                    const std::shared_ptr<store::TravelNoteItem>& item) override;
    std::optional<bool> shouldSearchDisplayControllerCancelAnimated(app::VXRSearchDisplayAdapter&) override {
        return false;
    }
    void searchDisplayControllerWillBeginSearch(app::VXRSearchDisplayAdapter& adapter) override;
    void searchDisplayControllerDidEndSearch(app::VXRSearchDisplayAdapter& adapter) override;

    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<app::VXRSearchDisplayAdapter>& mySearchDisplayController() const {
        return searchDisplayController_;
    }
    const std::shared_ptr<orv::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<VXRDiscoveryTableAdapter>& tableAdapter() const { return tableAdapter_; }
    std::shared_ptr<VXRRecommendBannerView> bannerView() const { return bannerView_.lock(); }
    const std::vector<std::shared_ptr<orv::UIButton>>& entryButtons() const { return entries_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    std::shared_ptr<VXRDiscoveryViewController> self();
    std::shared_ptr<orv::UIView> makeHeader();
    void makeWordMark();
    void makeSearch();

    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    std::shared_ptr<VXRDiscoveryTableAdapter> tableAdapter_;
    std::shared_ptr<orv::UITableView> tableView_;
    // The search's own scroll view holds its bar, behind the table until a search is active.
    std::shared_ptr<orv::UIScrollView> searchScrollView_;
    std::shared_ptr<orv::UISearchBar> searchBar_;
    std::shared_ptr<app::VXRSearchDisplayAdapter> searchDisplayController_;
    std::weak_ptr<VXRRecommendBannerView> bannerView_;
    std::vector<std::shared_ptr<orv::UIButton>> entries_;
};

}  // namespace orv::discovery
