/*
 * Lays pages out side by side in a paging scroll view and makes or drops page views as the offset
 * moves. reloadData fixes the slot count and slot size that tilePages, slotX and pageOfSlot work
 * from, so a new page count, size or cycling setting reaches the row only with another reload.
 * Scroll events arrive through the forwarder: a move tiles first and then tells the delegate,
 * while the end of a deceleration tells the delegate first and then jumps off a copy.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/KSVCyclePagingView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::views {

// The scroll view's delegate: forwards every event with the pager in front. It holds the pager
// weakly (the pager owns it).
class KSVCyclePagingView::ScrollForwarder : public orv::UIScrollViewDelegate {
public:
    explicit ScrollForwarder(KSVCyclePagingView* pager) : pager_(pager) {}
    void detach() { pager_ = nullptr; }

    void scrollViewDidScroll(orv::UIScrollView&) override {
        if (pager_) pager_->tilePages();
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
    // Null once the pager has detached itself, so the callers dereference pager_ only while it is
    // set.
    std::shared_ptr<KSVCyclePagingViewDelegate> delegate() const {
        return pager_ ? pager_->delegate() : nullptr;
    }
    KSVCyclePagingView* pager_;
};

KSVCyclePagingView::KSVCyclePagingView(const orv::Rect& frame) : orv::UIView(frame) { setUp(); }

KSVCyclePagingView::~KSVCyclePagingView() {
    // The forwarder holds a bare pointer, and scrollView() hands out shared ownership of the
    // scroll view, so both links are cut before the pager goes.
    if (forwarder_) forwarder_->detach();
    if (scrollView_) scrollView_->setDelegate({});
}

void KSVCyclePagingView::awakeFromNib() {
    ORV_DCHECK_MAIN_THREAD();
    // The constructor has already run setUp, so its scroll view and forwarder are retired first;
    // otherwise two scroll views would lie on top of each other.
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
    pageViews_.clear();
    pages_ = 0;
    // While slots_ is 0 tilePages returns at once, so a scroll event set off by emptying the row
    // makes no pages.
    slots_ = 0;
    copies_ = false;
    auto source = dataSource();
    const int32_t n = source ? source->numberOfcyclePagingView(*this) : 0;
    if (n <= 0) {
        // Nothing to page through: no stale width to scroll into.
        scrollView_->setContentSize(orv::Size{0, 0});
        scrollView_->setContentOffset(orv::Point{0, 0});
        return;
    }
    const double w = frame().size.width, h = frame().size.height;
    pages_ = n;
    copies_ = cycleEnabled_ && n >= 2;
    // Three pages with cycling give five slots showing pages 2, 0, 1, 2, 0; a single page gets one
    // slot and no copies. The 64-bit sum cannot overflow even for the largest page count.
    slots_ = copies_ ? int64_t{n} + 2 : int64_t{n};
    slotWidth_ = w;
    slotHeight_ = h;
    scrollView_->setContentSize(orv::Size{w * static_cast<double>(slots_), h});
    // The scroll (when it moves) makes the pages around page 0; the call after it makes them
    // when it does not.
    if (cycleEnabled_) scrollView_->scrollRectToVisible(orv::makeRect(w, 0, w, h), false);
    tilePages();
}

uint32_t KSVCyclePagingView::pageOfSlot(int64_t slot) const {
    if (!copies_) return static_cast<uint32_t>(slot);
    if (slot == 0) return static_cast<uint32_t>(pages_ - 1);
    if (slot == slots_ - 1) return 0;
    return static_cast<uint32_t>(slot - 1);
}

double KSVCyclePagingView::slotX(int64_t slot) const {
    const double w = slotWidth_;
    // The copies sit at either end; the real pages from x0, each one w further, the sum
    // truncated to a whole point at every step (from the second page on, the step is w's
    // whole part).
    if (copies_ && slot == 0) return 0;
    if (copies_ && slot == slots_ - 1) return static_cast<double>(pages_ + 1) * w;
    const double x0 = copies_ ? w : 0;
    const int64_t i = copies_ ? slot - 1 : slot;
    // With w = 375.5 and copies, the real pages start at 375.5, then 751, then 1126.
    if (i <= 0) return x0;
    return std::trunc(x0 + w) + static_cast<double>(i - 1) * std::trunc(w);
}

void KSVCyclePagingView::tilePages() {
    if (slots_ <= 0 || slotWidth_ <= 0) return;
    const double w = slotWidth_;
    const double x = scrollView_->contentOffset().x;
    // Strictly less than two widths: with w = 320 and x = 320 the slots at 0, 320 and 640 are kept
    // and 960 is out; at x = 480, between slots, 960 is in as well.
    auto near = [&](int64_t slot) { return slot >= 0 && slot < slots_ && std::abs(slotX(slot) - x) < 2 * w; };
    for (auto it = pageViews_.begin(); it != pageViews_.end();) {
        if (near(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = pageViews_.erase(it);
    }
    auto source = dataSource();
    if (!source) return;
    // Copies first, then the real pages in order, as a full reload asks for them.
    std::vector<int64_t> wanted;
    auto want = [&](int64_t slot) {
        if (near(slot) && !pageViews_.count(slot) && std::find(wanted.begin(), wanted.end(), slot) == wanted.end())
            wanted.push_back(slot);
    };
    if (copies_) {
        want(0);
        want(slots_ - 1);
    }
    const auto shown = static_cast<int64_t>(std::floor(x / w));
    for (int64_t slot = shown - 1; slot <= shown + 2; ++slot) want(slot);
    for (int64_t slot : wanted) {
        auto view = source->cyclePagingView_pageAtPageIndex(*this, pageOfSlot(slot));
        // A page answered with null is not recorded, so the next pass asks for it again while its
        // slot is near.
        if (!view) continue;
        view->setFrame(orv::makeRect(slotX(slot), 0, w, slotHeight_));
        pageViews_[slot] = view;
        scrollView_->addSubview(view);
    }
}

void KSVCyclePagingView::scrollPageTo(uint32_t page, bool /*animated*/) {
    ORV_DCHECK_MAIN_THREAD();
    // The leading copy shifts the real pages by one slot: page 2 at width 320 goes to x = 960 with
    // copies, 640 without.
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
    // Rounds to the nearest slot, an exact half going down: x = 480 at width 320 gives 1.99999999,
    // so slot 1.
    const double s = std::trunc(scrollView_->contentOffset().x / width + 0.49999999);
    const int32_t slot = s < 0 ? 0 : static_cast<int32_t>(s);
    if (!cycleEnabled_) return static_cast<uint32_t>(slot);
    // With cycling on and a single page, slot 0 is the page itself and n - 1 is 0, so the answer
    // still holds.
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
    // For three pages of width 320, k is 5: resting at x = 0 (the copy of page 2) jumps to 960,
    // and resting at 1280 (the copy of page 0) jumps to 320. The match is exact, so a stop
    // anywhere else stays put.
    if (x == 0) scrollView_->scrollRectToVisible(orv::makeRect((k - 2) * w, 0, w, h), false);
    else if (x == (k - 1) * w) scrollView_->scrollRectToVisible(orv::makeRect(w, 0, w, h), false);
}

}  // namespace orv::views
