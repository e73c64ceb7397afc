/*
 * Keeps up to three neighbouring page views and slides them through three slots as the owner turns
 * pages. loadIndex reads the page count from the data source and rebuilds the slots; pageDown then
 * shifts them and asks only for the page that comes into the window. The count is read in
 * loadIndex alone, so a changed sequence needs a new load before turns see it.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/KSVBufferScrollView.h"

namespace orv::views {

KSVBufferScrollView::KSVBufferScrollView(const orv::Rect& frame) : orv::UIView(frame) {}

void KSVBufferScrollView::load() {
    ORV_DCHECK_MAIN_THREAD();
    loadIndex(0);
}

void KSVBufferScrollView::drop(std::shared_ptr<orv::UIView>& slot) {
    if (slot) slot->removeFromSuperview();
    slot.reset();
}

void KSVBufferScrollView::refill(std::shared_ptr<orv::UIView>& slot, int32_t index) {
    drop(slot);
    auto source = datasource();
    if (!source || index < 0 || index >= pageCount_) return;
    slot = source->KSVBufferScrollView_pageAtIndex(*this, index);
    if (slot) addSubview(slot);
}

void KSVBufferScrollView::loadIndex(int32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto source = datasource()) pageCount_ = source->KSVBufferScorllViewNumberOfPage(*this);
    if (index >= 0 && index < pageCount_) curIndex_ = index;
    // The order the owner's pages are asked for and stacked in: current, next, previous.
    if (index >= 0 && index < pageCount_) refill(curPage_, index);
    else drop(curPage_);
    refill(nextPage_, index + 1);
    refill(prevPage_, index - 1);
}

void KSVBufferScrollView::pageDown(bool forward) {
    ORV_DCHECK_MAIN_THREAD();
    if (forward) {
        if (!canPageDown()) return;
        ++curIndex_;
        // The view leaves the tree before its slot is overwritten; overwriting alone would leave a
        // subview that no slot can remove.
        drop(prevPage_);
        prevPage_ = std::move(curPage_);
        curPage_ = std::move(nextPage_);
        nextPage_.reset();
        refill(nextPage_, curIndex_ + 1);
    } else {
        if (!canPageUp()) return;
        --curIndex_;
        drop(nextPage_);
        nextPage_ = std::move(curPage_);
        curPage_ = std::move(prevPage_);
        prevPage_.reset();
        refill(prevPage_, curIndex_ - 1);
    }
}

}  // namespace orv::views
