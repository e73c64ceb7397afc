/*
 * Pages by rewriting the contents of three fixed views. reloadData gets the views from the data
 * source, lays them side by side in containerView_ and asks for a layout; after that
 * layoutSubviews does the paging by comparing the content offset with the middle view's frame.
 * visibleViews_ runs left to right and currentPosition_ is the page meant for its middle view, so
 * the two must change together. The data source is held weakly and locked again by each method
 * that needs it.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/KSVInfinitePaginglView.h"

#include <algorithm>
#include <cmath>

namespace orv::views {

// Callers step at most one page past an end, so no modulo is needed, but the position must be
// signed to hold -1. With no pages, position 0 equals noOfViews and still gives 0.
int64_t computePosiztion(int64_t position, int64_t noOfViews) {
    if (position == -1) return noOfViews - 1;
    if (position == noOfViews) return 0;
    return position;
}

KSVInfinitePaginglView::KSVInfinitePaginglView(const orv::Rect& frame) : orv::UIScrollView(frame) { setUp(); }

void KSVInfinitePaginglView::awakeFromNib() {
    ORV_DCHECK_MAIN_THREAD();
    // The constructor has already run setUp, so its container must go before setUp adds another.
    if (containerView_) containerView_->removeFromSuperview();
    setUp();
}

void KSVInfinitePaginglView::setUp() {
    visibleViews_.clear();
    containerView_ = std::make_shared<orv::UIView>();
    addSubview(containerView_);
    setShowsHorizontalScrollIndicator(false);
    numOfReusableViews_ = 3;
    setPagingEnabled(true);
}

uint32_t KSVInfinitePaginglView::totalPage() const {
    ORV_DCHECK_MAIN_THREAD();
    auto source = dataSource();
    return source ? source->pageNumberOfpagingScrollView(const_cast<KSVInfinitePaginglView&>(*this)) : 0;
}

uint32_t KSVInfinitePaginglView::currentPage() const {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<uint32_t>(computePosiztion(currentPosition_, totalPage()));
}

void KSVInfinitePaginglView::scrollNextPage() {
    ORV_DCHECK_MAIN_THREAD();
    setContentOffset(orv::Point{contentOffset().x + bounds().size.width, contentOffset().y}, true);
}

void KSVInfinitePaginglView::reloadData() {
    ORV_DCHECK_MAIN_THREAD();
    // This copy keeps the loop valid while the removals change the container's own list.
    auto subviews = containerView_->subviews();
    for (const auto& view : subviews) view->removeFromSuperview();
    visibleViews_.clear();
    auto source = dataSource();
    if (!source) return;
    currentPosition_ = 0;
    const int64_t n = source->pageNumberOfpagingScrollView(*this);
    const int64_t k = std::min<int64_t>(numOfReusableViews_, n);
    const double fw = frame().size.width, fh = frame().size.height;
    containerView_->setFrame(orv::makeRect(0, 0, k * fw, fh));
    setContentSize(orv::Size{k * fw, fh});
    const double w = bounds().size.width, h = bounds().size.height;
    for (int64_t i = 0; i < k; ++i) {
        auto view = source->pagingScrollView_pageView(*this, nullptr,
                                                      static_cast<uint32_t>(computePosiztion(i - 1, n)));
        if (!view) continue;
        view->setFrame(orv::makeRect(i * w, 0, w, h));
        containerView_->addSubview(view);
        visibleViews_.push_back(view);
    }
    // The next layout pass centres the views on the page in view.
    setNeedsLayout();
}

void KSVInfinitePaginglView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIScrollView::layoutSubviews();
    auto source = dataSource();
    if (!source) return;
    const int64_t n = source->pageNumberOfpagingScrollView(*this);
    // Up to three pages each have a view of their own, so nothing is refilled and the offset is
    // left alone.
    if (n <= numOfReusableViews_) return;
    if (visibleViews_.empty()) {
        reloadData();
        return;
    }
    const auto middle = visibleViews_[visibleViews_.size() / 2];
    const orv::Rect m = middle->frame();
    // With views 320 wide the middle one starts at 320: an offset of 640 gives d = 320, one page
    // forward, and 0 gives -320, one page back. Anything smaller is a swipe still under way.
    const double d = contentOffset().x - m.origin.x;
    if (std::fabs(d) < m.size.width) return;
    const int64_t moved = computePosiztion(static_cast<int64_t>(currentPosition_) + (d < 0 ? -1 : 1), n);
    currentPosition_ = static_cast<uint32_t>(moved);
    // This makes d zero, so a further layout pass stops at the width test instead of moving
    // another page.
    setContentOffset(orv::Point{m.origin.x, contentOffset().y});
    auto fill = [&](const std::shared_ptr<orv::UIView>& view, int64_t page) {
        source->pagingScrollView_revokePageView(*this, view);
        source->pagingScrollView_pageView(*this, view, static_cast<uint32_t>(computePosiztion(page, n)));
    };
    const int64_t mid = static_cast<int64_t>(visibleViews_.size() / 2);
    fill(middle, currentPosition_);
    // step is a signed 64-bit value, so page 0 minus 1 gives -1, which fill wraps to the last
    // page.
    for (int64_t i = mid - 1, step = 1; i >= 0; --i, ++step) fill(visibleViews_[i], currentPosition_ - step);
    for (int64_t i = mid + 1, step = 1; i < static_cast<int64_t>(visibleViews_.size()); ++i, ++step)
        fill(visibleViews_[i], currentPosition_ + step);
}

}  // namespace orv::views
