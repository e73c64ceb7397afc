#include "platform/foundation/ThreadCheck.h"
#include "views/KSVCyclePagingView.h"

#include <cmath>

namespace orv::views {

// The scroll view's delegate: forwards every event with the pager in front. It holds the pager
// weakly (the pager owns it).
class KSVCyclePagingView::ScrollForwarder : public orv::UIScrollViewDelegate {
public:
    explicit ScrollForwarder(KSVCyclePagingView* pager) : pager_(pager) {}
    void detach() { pager_ = nullptr; }

    void scrollViewDidScroll(orv::UIScrollView&) override {
        if (auto d = delegate()) d->cyclePagingViewDidScroll(*pager_);
    }
    void scrollViewWillEndDragging(orv::UIScrollView&, orv::Point velocity, orv::Point* target) override {
        if (auto d = delegate()) d->cyclePagingViewWillEndDragging(*pager_, velocity, target);
    }
    void scrollViewDidEndDragging(orv::UIScrollView&, bool decelerate) override {
        if (auto d = delegate()) d->cyclePagingViewDidEndDragging(*pager_, decelerate);
    }
    void scrollViewWillBeginDecelerating(orv::UIScrollView&) override {
        if (auto d = delegate()) d->cyclePagingViewWillBeginDecelerating(*pager_);
    }
    void scrollViewDidEndDecelerating(orv::UIScrollView&) override {
        if (pager_) pager_->scrollDidEndDecelerating();
    }
    void scrollViewDidEndScrollingAnimation(orv::UIScrollView&) override {
        if (auto d = delegate()) d->cyclePagingViewDidEndScrollingAnimation(*pager_);
    }

private:
    std::shared_ptr<KSVCyclePagingViewDelegate> delegate() const {
        return pager_ ? pager_->delegate() : nullptr;
    }
    KSVCyclePagingView* pager_;
};

KSVCyclePagingView::KSVCyclePagingView(const orv::Rect& frame) : orv::UIView(frame) { setUp(); }

KSVCyclePagingView::~KSVCyclePagingView() {
    if (forwarder_) forwarder_->detach();
    if (scrollView_) scrollView_->setDelegate({});
}

void KSVCyclePagingView::awakeFromNib() {
    ORV_DCHECK_MAIN_THREAD();
    if (forwarder_) forwarder_->detach();
    if (scrollView_) scrollView_->removeFromSuperview();
    setUp();
}

void KSVCyclePagingView::setUp() {
    scrollView_ = std::make_shared<orv::UIScrollView>(orv::makeRect(0, 0, bounds().size.width, bounds().size.height));
    scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    scrollView_->setPagingEnabled(true);
    scrollView_->setBounces(false);
    scrollView_->setAlwaysBounceHorizontal(false);
    scrollView_->setAlwaysBounceVertical(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    forwarder_ = std::make_shared<ScrollForwarder>(this);
    scrollView_->setDelegate(forwarder_);
    addSubview(scrollView_);
    cycleEnabled_ = true;
}

int32_t KSVCyclePagingView::pageCount() const {
    auto source = dataSource();
    return source ? source->numberOfcyclePagingView(const_cast<KSVCyclePagingView&>(*this)) : 0;
}

bool KSVCyclePagingView::hasCopies() const { return cycleEnabled_ && pageCount() >= 2; }

void KSVCyclePagingView::reloadData() {
    ORV_DCHECK_MAIN_THREAD();
    auto subviews = scrollView_->subviews();
    for (const auto& view : subviews) view->removeFromSuperview();
    auto source = dataSource();
    const int32_t n = source ? source->numberOfcyclePagingView(*this) : 0;
    if (n <= 0) {
        // Nothing to page through: no stale width to scroll into.
        scrollView_->setContentSize(orv::Size{0, 0});
        scrollView_->setContentOffset(orv::Point{0, 0});
        return;
    }
    const double w = frame().size.width, h = frame().size.height;
    auto place = [&](uint32_t page, double x) {
        auto view = source->cyclePagingView_pageAtPageIndex(*this, page);
        if (!view) return;
        view->setFrame(orv::makeRect(x, 0, w, h));
        scrollView_->addSubview(view);
    };
    double x = 0;
    int32_t slots = n;
    if (cycleEnabled_ && n >= 2) {
        place(static_cast<uint32_t>(n - 1), 0);
        place(0, (n + 1) * w);
        x = w;
        slots = n + 2;
    }
    for (int32_t i = 0; i < n; ++i) {
        place(static_cast<uint32_t>(i), x);
        x = std::trunc(x + w);
    }
    scrollView_->setContentSize(orv::Size{w * slots, h});
    if (cycleEnabled_) scrollView_->scrollRectToVisible(orv::makeRect(w, 0, w, h), false);
}

void KSVCyclePagingView::scrollPageTo(uint32_t page, bool /*animated*/) {
    ORV_DCHECK_MAIN_THREAD();
    const uint32_t slot = hasCopies() ? page + 1 : page;
    scrollView_->setContentOffset(orv::Point{slot * frame().size.width, 0}, true);
}

uint32_t KSVCyclePagingView::currentPage() const {
    ORV_DCHECK_MAIN_THREAD();
    const int32_t n = pageCount();
    // With no pages there is no page n - 1 to answer (an unsigned -1 would be a huge index).
    if (n <= 0) return 0;
    const double width = scrollView_->bounds().size.width;
    if (width <= 0) return 0;
    const double s = std::trunc(scrollView_->contentOffset().x / width + 0.49999999);
    const int32_t slot = s < 0 ? 0 : static_cast<int32_t>(s);
    if (!cycleEnabled_) return static_cast<uint32_t>(slot);
    if (slot == 0) return static_cast<uint32_t>(n - 1);
    if (slot == n + 1) return 0;
    return static_cast<uint32_t>(slot - 1);
}

void KSVCyclePagingView::scrollDidEndDecelerating() {
    if (auto d = delegate()) d->cyclePagingViewDidEndDecelerating(*this);
    if (!cycleEnabled_) return;
    const double w = scrollView_->bounds().size.width, h = scrollView_->bounds().size.height;
    if (w <= 0) return;
    const double k = std::trunc(scrollView_->contentSize().width / w);
    if (k < 4) return;  // no copies in the row (fewer than two pages)
    const double x = scrollView_->contentOffset().x;
    if (x == 0) scrollView_->scrollRectToVisible(orv::makeRect((k - 2) * w, 0, w, h), false);
    else if (x == (k - 1) * w) scrollView_->scrollRectToVisible(orv::makeRect(w, 0, w, h), false);
}

}  // namespace orv::views
