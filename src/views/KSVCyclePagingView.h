#pragma once
// KSVCyclePagingView: a horizontal row of full-width pages in a paging scroll view, one page on
// screen. With cycling on (and two pages or more) the row carries a copy of the last page
// before the first and a copy of the first after the last; when a swipe comes to rest on a
// copy, the view jumps without animation to the real page the copy stands for, so the user
// can swipe round and round. It keeps no page index: the current page is read from the
// offset. It has no timer; an owner that pages by itself calls setCurrentPage.
// Only the slots near the offset hold a page view (the one shown and one on each side, two
// while a scroll is between slots): a page is asked of the data source as its slot comes near
// and let go once it is past, so a pager of many pages costs what a pager of three does.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "views/Namespace.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class KSVCyclePagingView;

class KSVCyclePagingViewDataSource {
public:
    virtual ~KSVCyclePagingViewDataSource() = default;
    virtual int32_t numberOfcyclePagingView(KSVCyclePagingView& pager) = 0;
    virtual std::shared_ptr<orv::UIView> cyclePagingView_pageAtPageIndex(KSVCyclePagingView& pager,
                                                                         uint32_t pageIndex) = 0;
};

// Every method optional; the scroll view's events with the pager in front.
class KSVCyclePagingViewDelegate {
public:
    virtual ~KSVCyclePagingViewDelegate() = default;
    virtual void cyclePagingViewDidScroll(KSVCyclePagingView&) {}
    virtual void cyclePagingViewWillEndDragging(KSVCyclePagingView&, orv::Point /*velocity*/,
                                                orv::Point* /*targetContentOffset*/) {}
    virtual void cyclePagingViewDidEndDragging(KSVCyclePagingView&, bool /*decelerate*/) {}
    virtual void cyclePagingViewWillBeginDecelerating(KSVCyclePagingView&) {}
    virtual void cyclePagingViewDidEndDecelerating(KSVCyclePagingView&) {}
    virtual void cyclePagingViewDidEndScrollingAnimation(KSVCyclePagingView&) {}
    // Declared for owners; the pager never sends it.
    virtual void cyclePagingView_didSelectedAtPageIndex(KSVCyclePagingView&, uint32_t) {}
};

class KSVCyclePagingView : public orv::UIView {
    ORV_CLASS(KSVCyclePagingView, orv::UIView)
public:
    explicit KSVCyclePagingView(const orv::Rect& frame = orv::Rect{});
    ~KSVCyclePagingView() override;
    // The same set-up as the constructor (a pager made from a layout file).
    void awakeFromNib();

    // Lets every page view go and lays the row out again for the data source's page count,
    // asking for the pages of the slots near the offset (copies first, then the real pages in
    // order). With no pages the row is emptied and its content size made zero.
    void reloadData();
    // Scrolls to the page's slot; always animated, as every caller asks.
    void scrollPageTo(uint32_t page, bool animated);
    // The page on screen, from the offset; 0 while there are no pages.
    uint32_t currentPage() const;
    void setCurrentPage(uint32_t page) { scrollPageTo(page, true); }

    // The page views made and not yet let go, by slot.
    const std::map<int64_t, std::shared_ptr<orv::UIView>>& pageViews() const { return pageViews_; }

    const std::shared_ptr<orv::UIScrollView>& scrollView() const { return scrollView_; }
    bool cycleEnabled() const { return cycleEnabled_; }
    void setCycleEnabled(bool on) { cycleEnabled_ = on; }
    std::shared_ptr<KSVCyclePagingViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<KSVCyclePagingViewDataSource> s) { dataSource_ = std::move(s); }
    std::shared_ptr<KSVCyclePagingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KSVCyclePagingViewDelegate> d) { delegate_ = std::move(d); }

private:
    class ScrollForwarder;
    void setUp();
    int32_t pageCount() const;
    bool hasCopies() const;
    void scrollDidEndDecelerating();
    // The page a slot shows, and the slot's x in the row.
    uint32_t pageOfSlot(int64_t slot) const;
    double slotX(int64_t slot) const;
    // Makes the pages of the slots near the offset and lets the others go.
    void tilePages();

    std::shared_ptr<orv::UIScrollView> scrollView_;
    std::shared_ptr<ScrollForwarder> forwarder_;
    // The row as the last reload laid it out: its page count, slots, whether it has the copies,
    // the slot size.
    int64_t pages_ = 0;
    int64_t slots_ = 0;
    bool copies_ = false;
    double slotWidth_ = 0;
    double slotHeight_ = 0;
    std::map<int64_t, std::shared_ptr<orv::UIView>> pageViews_;
    bool cycleEnabled_ = true;
    std::weak_ptr<KSVCyclePagingViewDataSource> dataSource_;
    std::weak_ptr<KSVCyclePagingViewDelegate> delegate_;
};

}  // namespace orv::views
