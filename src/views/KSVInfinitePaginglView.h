#pragma once
// KSVInfinitePaginglView (spelled so): a paging scroll view that pages without end through n
// pages with three reusable page views. After each swipe of a full page it puts the offset
// back on the middle view, without animation, and has the data source refill the three views
// with the pages before, at and after the new current page, wrapping at both ends. The
// content never grows beyond three page widths.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "views/Namespace.h"
#include "platform/ui/UIScrollView.h"

namespace orv::views {

class KSVInfinitePaginglView;

// InifinitePagingViewDataSource (spelled so).
class InifinitePagingViewDataSource {
public:
    virtual ~InifinitePagingViewDataSource() = default;
    virtual uint32_t pageNumberOfpagingScrollView(KSVInfinitePaginglView& view) = 0;
    // With a null view: a new page view. With a view: fill it with the page (the result is not
    // used).
    virtual std::shared_ptr<orv::UIView> pagingScrollView_pageView(KSVInfinitePaginglView& view,
                                                                   const std::shared_ptr<orv::UIView>& pageView,
                                                                   uint32_t pageIndex) = 0;
    // The page view is about to show another page.
    virtual void pagingScrollView_revokePageView(KSVInfinitePaginglView& view,
                                                 const std::shared_ptr<orv::UIView>& pageView) = 0;
};

// One step of wrapping: -1 gives n - 1, n gives 0, anything else stays.
int64_t computePosiztion(int64_t position, int64_t noOfViews);

class KSVInfinitePaginglView : public orv::UIScrollView {
    ORV_CLASS(KSVInfinitePaginglView, orv::UIScrollView)
public:
    explicit KSVInfinitePaginglView(const orv::Rect& frame = orv::Rect{});
    void awakeFromNib();

    // Builds the reusable views for pages n - 1, 0, 1 (at most three); the offset stays.
    void reloadData();
    // Recentres after a swipe of a full page and refills the views around the new page.
    void layoutSubviews() override;
    uint32_t totalPage() const;
    uint32_t currentPage() const;
    // One bounds width further right, animated.
    void scrollNextPage();

    const std::vector<std::shared_ptr<orv::UIView>>& visibleViews() const { return visibleViews_; }
    const std::shared_ptr<orv::UIView>& containerView() const { return containerView_; }
    uint32_t numOfReusableViews() const { return numOfReusableViews_; }
    uint32_t currentPosition() const { return currentPosition_; }
    std::shared_ptr<InifinitePagingViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<InifinitePagingViewDataSource> s) { dataSource_ = std::move(s); }

private:
    void setUp();

    std::vector<std::shared_ptr<orv::UIView>> visibleViews_;
    std::shared_ptr<orv::UIView> containerView_;
    uint32_t numOfReusableViews_ = 3;
    uint32_t currentPosition_ = 0;
    std::weak_ptr<InifinitePagingViewDataSource> dataSource_;
};

}  // namespace orv::views
