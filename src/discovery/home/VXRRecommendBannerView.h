#pragma once
// VXRRecommendBannerView: the advertisement carousel at the top of the discovery tab. It shows
// what the advertisement model already holds at once (cache first), refreshes on request, and
// adopts only the result of its own latest task, and only when that result has advertisements
// (a failed or empty refresh keeps the pages). With two pages or more it turns by itself every
// 4.0 s on the main run loop, skipping a turn while the pager is dragged; a touch on a page or a
// drag stops the turning, a touch's end or a deceleration's end starts it again.
//
// The turning timer holds the banner weakly and is cancelled when the banner goes, so that a
// banner whose screen went away is not kept alive by its own timer. It also pauses while the
// banner is out of its window (a screen pushed over it, another tab), where a turn would show
// nobody anything yet wake the process, and resumes on the page it left when it comes back.
//
// AdsCanvasView is one page (a button with the advertisement as its background picture), and
// BannerPageIndicatorView the grey strip with the orange cursor of the current page.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "discovery/Namespace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"
#include "sdk/engine/KSVDataObserver.h"
#include "store/items/BaseItem.h"
#include "views/KSVCyclePagingView.h"

namespace orv { class UIImageView; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::store { class AdsItem; class ListAdvertiseModel; }

namespace orv::discovery {

class AdsCanvasView;
class VXRRecommendBannerView;

class AdsCanvasViewDelegate {
public:
    virtual ~AdsCanvasViewDelegate() = default;
    // YES when a touch begins on the page, NO when it ends (a cancelled touch reports nothing).
    virtual void adsCanvasTouched(AdsCanvasView& canvas, bool touched) = 0;
};

class AdsCanvasView : public orv::UIButton {
    ORV_CLASS(AdsCanvasView, orv::UIButton)
public:
    static constexpr int32_t kTagBase = 100;
    AdsCanvasView() = default;
    explicit AdsCanvasView(const orv::Rect& frame) : orv::UIButton(frame) {}

    bool beginTracking(const orv::Point& point) override;
    void endTracking(const orv::Point& point) override;

    std::shared_ptr<AdsCanvasViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AdsCanvasViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<store::AdsItem>& adsData() const { return adsData_; }
    void setAdsData(std::shared_ptr<store::AdsItem> item) { adsData_ = std::move(item); }

private:
    std::weak_ptr<AdsCanvasViewDelegate> delegate_;
    std::shared_ptr<store::AdsItem> adsData_;
};

class BannerPageIndicatorView : public orv::UIView {
    ORV_CLASS(BannerPageIndicatorView, orv::UIView)
public:
    BannerPageIndicatorView() : BannerPageIndicatorView(orv::Rect{}) {}
    explicit BannerPageIndicatorView(const orv::Rect& frame);

    // A total of 0 hides the strip; otherwise the cursor is the strip's width / total wide.
    void resetInitialPage(uint32_t page, uint32_t totalPage);
    void setCurrentPage(uint32_t page) { setCurrentPage(page, true); }
    // Ignored for the current page or one past the end; the last page sits flush right.
    void setCurrentPage(uint32_t page, bool animated);
    uint32_t currentPage() const { return currentPage_; }
    uint32_t totalPage() const { return totalPage_; }
    uint32_t cursorWidth() const { return cursorWidth_; }
    const std::shared_ptr<orv::UIView>& cursorView() const { return cursorView_; }

private:
    // x = cursorWidth x page, flush right on the last page however the division was truncated.
    void moveCursor(bool animated);

    std::shared_ptr<orv::UIView> cursorView_;
    uint32_t currentPage_ = 0;
    uint32_t totalPage_ = 0;
    uint32_t cursorWidth_ = 0;
};

class VXRRecommendBannerViewDelegate {
public:
    virtual ~VXRRecommendBannerViewDelegate() = default;
    virtual void recommendBannerViewSelectedBannerData(VXRRecommendBannerView& banner,
                                                       const std::shared_ptr<store::AdsItem>& item,
                                                       uint32_t index) = 0;
};

class VXRRecommendBannerView : public orv::UIView,
                               public views::KSVCyclePagingViewDataSource,
                               public views::KSVCyclePagingViewDelegate,
                               public sdk::KSVDataObserver,
                               public AdsCanvasViewDelegate {
    ORV_CLASS(VXRRecommendBannerView, orv::UIView)
public:
    static constexpr double kPagingInterval = 4.0;
    // The array the advertisements came in: the same object given again changes nothing.
    using AdsArray = std::shared_ptr<const store::ItemArray>;

    VXRRecommendBannerView() : VXRRecommendBannerView(orv::Rect{}) {}
    explicit VXRRecommendBannerView(const orv::Rect& frame);
    ~VXRRecommendBannerView() override;
    // A banner set up and showing the cached advertisements (initWithFrame:).
    static std::shared_ptr<VXRRecommendBannerView> initWithFrame(const orv::Rect& frame);
    void _bannerInit();

    void refresh();
    void setAdsData(const AdsArray& ads);
    const std::vector<std::shared_ptr<store::AdsItem>>& adsData() const { return adsData_; }
    void bannerClicked(const std::shared_ptr<orv::UIControl>& sender);

    void startAutoPaging();
    void invalidateTimerPaging();
    void fireNextPage();
    bool timerCounting() const { return timerCounting_; }
    void willMoveToWindow(orv::UIView* newWindow) override;
    void didMoveToWindow() override;

    // Pager.
    int32_t numberOfcyclePagingView(views::KSVCyclePagingView& pager) override;
    std::shared_ptr<orv::UIView> cyclePagingView_pageAtPageIndex(views::KSVCyclePagingView& pager,
                                                                 uint32_t pageIndex) override;
    void cyclePagingViewDidScroll(views::KSVCyclePagingView& pager) override;
    void cyclePagingViewWillBeginDecelerating(views::KSVCyclePagingView& pager) override;
    void cyclePagingViewDidEndDecelerating(views::KSVCyclePagingView& pager) override;
    // A drag let go without deceleration ends there: the turning starts again as after one.
    void cyclePagingViewDidEndDragging(views::KSVCyclePagingView& pager, bool decelerate) override;
    void adsCanvasTouched(AdsCanvasView& canvas, bool touched) override;
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    std::shared_ptr<VXRRecommendBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRRecommendBannerViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<views::KSVCyclePagingView>& pageScrollView() const { return pageScrollView_; }
    const std::shared_ptr<BannerPageIndicatorView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<orv::UIImageView>& placeholderView() const { return placeholder_; }
    const std::shared_ptr<sdk::KSVHttpTask>& requestTask() const { return requestTask_; }

private:
    std::shared_ptr<VXRRecommendBannerView> self();

    std::shared_ptr<orv::UIImageView> placeholder_;
    std::shared_ptr<views::KSVCyclePagingView> pageScrollView_;
    std::shared_ptr<BannerPageIndicatorView> indicatorView_;
    AdsArray source_;
    std::vector<std::shared_ptr<store::AdsItem>> adsData_;
    std::weak_ptr<VXRRecommendBannerViewDelegate> delegate_;
    orv::RunLoop::TimerId pagingTimer_ = 0;
    bool timerCounting_ = false;
    // Out of the window it was in, and whether the turning resumes when it is back.
    bool offScreen_ = false;
    bool pagingPaused_ = false;
    std::shared_ptr<store::ListAdvertiseModel> adsModel_;
    std::shared_ptr<sdk::KSVHttpTask> requestTask_;
};

}  // namespace orv::discovery
