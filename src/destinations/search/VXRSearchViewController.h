#pragma once
// The root screen of the search tab ("查找"): under a search bar, "热门目的地" with up to three
// lines of hot-destination buttons (the service's hot list, or nine built-in names while the
// service has none), and a grid of the eight continent areas with the number of countries or
// provinces known for each. The search bar belongs to a search display adapter, which shows
// history, suggestions and results over the screen; the screen opens what is picked.
//
// A hot destination opens its destination screen; an area opens the sub-destination list of
// its destination, except 南极洲, which opens its destination screen. Only the screen's own
// hot-list task lays the buttons out again; other destination results (searches, other
// screens' lists) leave them alone.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRTabRootViewController.h"
#include "destinations/Namespace.h"
#include "app/search/VXRSearchDisplayAdapter.h"
#include "platform/ui/UIButton.h"

namespace orv {
class UILabel;
class UIScrollView;
class UISearchBar;
}  // namespace orv
namespace orv::sdk {
class KSVHttpRequest;
class KSVHttpTask;
}  // namespace orv::sdk
namespace orv::store {
class ListMddModel;
class MddItem;
}  // namespace orv::store

namespace orv::destinations {

// One area of the grid, 159 x 60 points.
class VXRAreaView : public orv::UIButton {
    ORV_CLASS(VXRAreaView, orv::UIButton)
public:
    static constexpr double kWidth = 159;
    static constexpr double kHeight = 60;
    VXRAreaView() : VXRAreaView(0) {}
    explicit VXRAreaView(int32_t type);
    // 0 shows nothing; the first count moves the name up to y 15 over 0.4 s.
    void setMddCount(int32_t count);
    int32_t mddCount() const { return mddCount_; }
    int32_t type() const { return type_; }
    std::string nameStr() const;
    const std::shared_ptr<orv::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<orv::UILabel>& numberLabel() const { return numberLabel_; }
    const std::shared_ptr<orv::UILabel>& descLabel() const { return descLabel_; }

private:
    std::shared_ptr<orv::UILabel> nameLabel_;
    int32_t type_ = 0;
    std::shared_ptr<orv::UILabel> numberLabel_;
    std::shared_ptr<orv::UILabel> descLabel_;
    int32_t mddCount_ = 0;
};

// One hot destination: its name on a round-cornered picture, at most 258 points wide.
class VXRHotMddButton : public orv::UIButton {
    ORV_CLASS(VXRHotMddButton, orv::UIButton)
public:
    static constexpr double kMaxWidth = 258;
    static constexpr double kHeight = 25;
    VXRHotMddButton() = default;
    static std::shared_ptr<VXRHotMddButton> initWithMddModelItem(const std::shared_ptr<store::MddItem>& item);
    const std::shared_ptr<store::MddItem>& mddItem() const { return mddItem_; }
    static double padingLeftOrRight() { return 20; }

private:
    std::shared_ptr<store::MddItem> mddItem_;
};

// Where each hot button goes (in the hot block): lines from x 42, y 52, 20 points between
// buttons and 10 between lines, wrapped before x `endX`; at most three lines. The first width
// that would open a fourth line ends the list (later widths get no place).
std::vector<orv::Point> hotButtonOrigins(const std::vector<orv::Size>& sizes, double endX);

class VXRSearchViewController : public app::VXRTabRootViewController,
                                public VXRSearchDisplayDelegate,
                                public sdk::KSVDataObserver {
    ORV_CLASS(VXRSearchViewController, app::VXRTabRootViewController)
public:
    VXRSearchViewController();
    ~VXRSearchViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<orv::UIView> buildAreaMddContentView();
    void fillRecmdHotMddsWithAnimation(bool animated);
    static std::vector<orv::Json> defaultHotMddData();
    static double endXOfSigleLine() { return 310; }
    static const std::map<std::string, int32_t>& areaMddTypeDic();
    static int32_t areaTypeOfMddId(const std::string& mddId);
    static std::optional<std::string> mddIdForAreaType(int32_t type);
    void fetchHotMdds();
    void fetchAreaMdds();
    void fillAreaMddInfo(const std::vector<std::shared_ptr<store::MddItem>>& items);
    void hotBtnClick(const std::shared_ptr<orv::UIControl>& sender);
    void areaMddBtnClick(const std::shared_ptr<orv::UIControl>& sender);

    // ---- The search adapter's delegate ---------------------------------------------------------
    void searchDisplayControllerDidSelectedMddItem(VXRSearchDisplayAdapter& adapter,
                                                   const std::shared_ptr<store::MddItem>& item) override;
    void searchDisplayControllerDidSelectedNoteItem(VXRSearchDisplayAdapter& adapter,
                                                    const std::shared_ptr<store::TravelNoteItem>& item) override;

    // ---- Results of the destination model (the short form) ------------------------------------
    bool respondsToRequestFinishedWithModel() const override { return false; }
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task, bool success,
                                const orv::ErrorPtr& error) override;

    const std::shared_ptr<VXRSearchDisplayAdapter>& mySearchDisplayController() const { return searchAdapter_; }
    const std::shared_ptr<orv::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<orv::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<orv::UIView>& recmdMddContentView() const { return recmdMddContentView_; }
    const std::shared_ptr<orv::UIView>& areaContentView() const { return areaContentView_; }
    const std::vector<std::shared_ptr<VXRHotMddButton>>& hotMddViewCollection() const { return hotMddViewCollection_; }
    const std::shared_ptr<sdk::KSVHttpTask>& refreshHotMddTask() const { return refreshHotMddTask_; }

private:
    using KSVDataObserver::requestFinishedForTask;
    void observeModel();

    std::shared_ptr<store::ListMddModel> mddListModel_;
    std::shared_ptr<VXRSearchDisplayAdapter> searchAdapter_;
    std::shared_ptr<orv::UISearchBar> searchBar_;
    std::shared_ptr<orv::UIScrollView> scrollView_;
    std::shared_ptr<orv::UIView> recmdMddContentView_;
    std::shared_ptr<orv::UIView> areaContentView_;
    std::shared_ptr<sdk::KSVHttpTask> refreshHotMddTask_;
    std::shared_ptr<sdk::KSVHttpRequest> refreshAreaRequset_;
    std::vector<std::shared_ptr<VXRHotMddButton>> hotMddViewCollection_;
    bool observing_ = false;
};

}  // namespace orv::destinations
