#pragma once
// KSVBufferScrollView: a window of at most three page views of a long sequence (the page
// before the current one, the current one and the one after), made one at a time by a data
// source. A plain container: it never positions, sizes or moves its pages; its owner gives
// each page its frame when it makes it, moves the three views and calls pageDown or pageUp
// when a turn is committed. A turn keeps the two views that stay (the same objects) and asks
// for at most one new page, so turning through a long book keeps at most three pages alive.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>

#include "views/Namespace.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class KSVBufferScrollView;

// KSVBufferScrollViewDateSource (spelled so).
class KSVBufferScrollViewDateSource {
public:
    virtual ~KSVBufferScrollViewDateSource() = default;
    virtual int32_t KSVBufferScorllViewNumberOfPage(KSVBufferScrollView& pager) = 0;
    // A new view for the page, its frame already set; null leaves the slot empty.
    virtual std::shared_ptr<orv::UIView> KSVBufferScrollView_pageAtIndex(KSVBufferScrollView& pager,
                                                                          int32_t index) = 0;
};

// Declared for owners; the pager sends it nothing.
class KSVBufferScrollViewDelegate {
public:
    virtual ~KSVBufferScrollViewDelegate() = default;
};

class KSVBufferScrollView : public orv::UIView {
    ORV_CLASS(KSVBufferScrollView, orv::UIView)
public:
    explicit KSVBufferScrollView(const orv::Rect& frame = orv::Rect{});

    // loadIndex(0).
    void load();
    // Rebuilds the whole window around the index: asks for i, i + 1, i - 1 (each in range).
    // An index outside the pages leaves the current slot empty and curIndex as it was.
    void loadIndex(int32_t index);
    // One page forward (YES) or back (NO); nothing at the ends.
    void pageDown(bool forward);
    void pageDown() { pageDown(true); }
    void pageUp() { pageDown(false); }
    bool canPageUp() const { return curIndex_ != 0; }
    bool canPageDown() const { return curIndex_ < pageCount_ - 1; }

    int32_t curIndex() const { return curIndex_; }
    int32_t pageCount() const { return pageCount_; }
    const std::shared_ptr<orv::UIView>& prevPage() const { return prevPage_; }
    const std::shared_ptr<orv::UIView>& curPage() const { return curPage_; }
    const std::shared_ptr<orv::UIView>& nextPage() const { return nextPage_; }

    std::shared_ptr<KSVBufferScrollViewDateSource> datasource() const { return datasource_.lock(); }
    void setDatasource(std::weak_ptr<KSVBufferScrollViewDateSource> source) { datasource_ = std::move(source); }
    std::shared_ptr<KSVBufferScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KSVBufferScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    // Drops the slot's view from the tree and, when the index is a page, fills it anew.
    void refill(std::shared_ptr<orv::UIView>& slot, int32_t index);
    static void drop(std::shared_ptr<orv::UIView>& slot);

    int32_t pageCount_ = 0;
    int32_t curIndex_ = 0;
    std::weak_ptr<KSVBufferScrollViewDateSource> datasource_;
    std::weak_ptr<KSVBufferScrollViewDelegate> delegate_;
    std::shared_ptr<orv::UIView> prevPage_, curPage_, nextPage_;
};

}  // namespace orv::views
