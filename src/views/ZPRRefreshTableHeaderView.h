#pragma once
// The pull-to-refresh header that sits above a list's first row (a subview of the table,
// just above its content) and turns a pull into a refresh request.
//
// Its owner forwards three scroll events to it: each scroll (zprRefreshScrollViewDidScroll),
// the end of a drag (zprRefreshScrollViewDidEndDragging) and the end of loading
// (zprRefreshScrollViewDataSourceDidFinishedLoading). With the pull distance
// offset = content offset y + the idle inset's top (0 at rest, negative while pulled down):
//
//   - while dragging, four orange squares spread out between -38 and -55 and the text reads
//     "下拉刷新"; past -55 it reads "释放刷新" (state 0), back above -55 "下拉刷新" again;
//   - letting go at -55 or below, while the delegate loads nothing, tells the delegate to
//     refresh, shows the spinner in the squares' place with "加载中..." (state 2) and holds the
//     header in view with the table's top inset raised by 60;
//   - the end of loading puts the idle inset back, returns to state 1 and hides the header
//     0.3 s later (on the run loop's clock).
//
// The header is visible only while the table is pulled down. The delegate is held weakly;
// without one the idle inset is zero and nothing is ever loading.
//
// VXRFestivalRefreshHeaderView is the festive variant (lanterns and a time stamp, no squares,
// no spinner); LoadMoreTableFooterView is a companion footer for pulling up at the end of a
// list. No list of the application uses either at present.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "views/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace orv::views {

class VXRActivityIndicatorView;
class ZPRRefreshTableHeaderView;

class ZPRRefreshTableHeaderDelegate {
public:
    virtual ~ZPRRefreshTableHeaderDelegate() = default;
    // The inset the table has while the header is idle (the screen's bars).
    virtual orv::EdgeInsets zprRefreshTableHeaderContentInset(ZPRRefreshTableHeaderView& header) = 0;
    virtual void zprRefreshTableHeaderDidTriggerRefresh(ZPRRefreshTableHeaderView& header) = 0;
    virtual bool zprRefreshTableHeaderDataSourceIsLoading(ZPRRefreshTableHeaderView& header) = 0;
    // Never asked by the header.
    virtual std::optional<orv::Date> zprRefreshTableHeaderDataSourceLastUpdated(ZPRRefreshTableHeaderView&) {
        return std::nullopt;
    }
};

// The four squares (5 x 5 each) in a 15 x 15 view that spread from its middle into a 2 x 2
// block as the pull grows.
class ScrollScaleView : public orv::UIView {
    ORV_CLASS(ScrollScaleView, orv::UIView)
public:
    ScrollScaleView() : ScrollScaleView(orv::makeRect(0, 0, 15, 15)) {}
    explicit ScrollScaleView(const orv::Rect& frame);

    // All four squares centred on the middle of the view.
    void reset();
    // (d dx k + 7.5, d dy k + 7.5), k = 3.5 / 17.
    static orv::Point centerOfFactorDistance(double distance, int directionX, int directionY);
    // Each square at its corner's direction, `distance` along.
    void scaleRaletaiveDeltaDistance(double distance);

    const std::shared_ptr<orv::UIView>& viewLT() const { return viewLT_; }
    const std::shared_ptr<orv::UIView>& viewRT() const { return viewRT_; }
    const std::shared_ptr<orv::UIView>& viewLB() const { return viewLB_; }
    const std::shared_ptr<orv::UIView>& viewRB() const { return viewRB_; }

private:
    std::shared_ptr<orv::UIView> viewLT_, viewRT_, viewLB_, viewRB_;
};

class ZPRRefreshTableHeaderView : public orv::UIView {
    ORV_CLASS(ZPRRefreshTableHeaderView, orv::UIView)
public:
    enum State : int32_t { Pulling = 0, Normal = 1, Loading = 2 };

    // Made by the class registry (unbuilt), then built with initWithFrame.
    ZPRRefreshTableHeaderView() = default;
    ~ZPRRefreshTableHeaderView() override;
    // initWithFrame: built with "blueArrow.png" (no effect) and the grey #787878.
    virtual void initWithFrame(const orv::Rect& frame);
    virtual void initializeWithFrame(const orv::Rect& frame, const std::string& arrowImageName,
                                     const orv::UIColor& textColor);

    // The delegate's inset, or zero without a delegate.
    orv::EdgeInsets scrollViewInset();

    int32_t state() const { return state_; }
    virtual void setState(int32_t state);

    // For y > 0: min(14, 0.24 y) and max(0.5, 1 - (y - 33) x 0.01); else 0 and 1.
    static double scaleViewSizeOfOffsetY(double y);
    static double scaleViewAlphaOfOffsetY(double y);

    void zprRefreshScrollViewDidScroll(orv::UIScrollView& scrollView);
    void zprRefreshScrollViewDidEndDragging(orv::UIScrollView& scrollView);
    void zprRefreshScrollViewDataSourceDidFinishedLoading(orv::UIScrollView& scrollView);

    std::shared_ptr<ZPRRefreshTableHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZPRRefreshTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<orv::Date>& lastRefreshDate() const { return lastRefreshDate_; }
    virtual void setLastRefreshDate(std::optional<orv::Date> date) { lastRefreshDate_ = date; }

    const std::shared_ptr<orv::UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<VXRActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<ScrollScaleView>& scrollScaleView() const { return scrollScaleView_; }

protected:
    bool delegateIsLoading();
    void setStatusLabel(std::shared_ptr<orv::UILabel> label) { statusLabel_ = std::move(label); }
    void storeState(int32_t state) { state_ = state; }

private:
    std::weak_ptr<ZPRRefreshTableHeaderDelegate> delegate_;
    int32_t state_ = Normal;
    std::shared_ptr<orv::UILabel> statusLabel_;
    std::shared_ptr<VXRActivityIndicatorView> activityView_;
    std::optional<orv::Date> lastRefreshDate_;
    std::shared_ptr<ScrollScaleView> scrollScaleView_;
    orv::RunLoop::TimerId hideTimer_ = 0;
};

class VXRFestivalRefreshHeaderView : public ZPRRefreshTableHeaderView {
    ORV_CLASS(VXRFestivalRefreshHeaderView, ZPRRefreshTableHeaderView)
public:
    VXRFestivalRefreshHeaderView() = default;
    void initializeWithFrame(const orv::Rect& frame, const std::string& arrowImageName,
                             const orv::UIColor& textColor) override;
    void setState(int32_t state) override;
    // The time stamp shows the date as "yyyy-MM-dd HH:mm:ss" in the local time zone, or
    // nothing for no date; the same date again changes nothing.
    void setLastRefreshDate(std::optional<orv::Date> date) override;
    void didMoveToWindow() override;
    static double topMarginOfDogsCats() { return 75; }
    // Moves the top picture to the idle inset's top + 75.
    void adjustLayout();

    const std::shared_ptr<orv::UILabel>& refreshTimeStampLabel() const { return refreshTimeStampLabel_; }
    const std::shared_ptr<orv::UIImageView>& refreshAnimationImageView() const { return refreshAnimationImageView_; }
    const std::shared_ptr<orv::UIImageView>& hideDogsCatsImageView() const { return hideDogsCatsImageView_; }
    const std::shared_ptr<orv::UIImageView>& refreshStubImageView() const { return refreshStubImageView_; }

private:
    std::shared_ptr<orv::UILabel> refreshTimeStampLabel_;
    std::shared_ptr<orv::UIImageView> refreshAnimationImageView_;
    std::shared_ptr<orv::UIImageView> hideDogsCatsImageView_;
    std::shared_ptr<orv::UIImageView> refreshStubImageView_;
};

class LoadMoreTableFooterView;

class LoadMoreTableFooterDelegate {
public:
    virtual ~LoadMoreTableFooterDelegate() = default;
    virtual bool loadMoreTableFooterDataSourceIsLoading(LoadMoreTableFooterView& footer) = 0;
    virtual void loadMoreTableFooterDidTriggerRefresh(LoadMoreTableFooterView& footer) = 0;
};

class LoadMoreTableFooterView : public orv::UIView {
    ORV_CLASS(LoadMoreTableFooterView, orv::UIView)
public:
    LoadMoreTableFooterView() : LoadMoreTableFooterView(orv::makeRect(0, 0, 320, 60)) {}
    explicit LoadMoreTableFooterView(const orv::Rect& frame);

    int32_t state() const { return state_; }
    void setState(int32_t state);
    void loadMoreScrollViewDidScroll(orv::UIScrollView& scrollView);
    void loadMoreScrollViewDidEndDragging(orv::UIScrollView& scrollView);
    void loadMoreScrollViewDataSourceDidFinishedLoading(orv::UIScrollView& scrollView);

    std::shared_ptr<LoadMoreTableFooterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LoadMoreTableFooterDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<orv::UILabel>& statusLabel() const { return statusLabel_; }

private:
    bool delegateIsLoading();
    std::weak_ptr<LoadMoreTableFooterDelegate> delegate_;
    int32_t state_ = 1;
    std::shared_ptr<orv::UILabel> statusLabel_;
    std::shared_ptr<orv::UIView> activityView_;
};

}  // namespace orv::views
