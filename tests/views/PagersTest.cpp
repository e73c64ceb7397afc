// The pagers: the three-page buffer, the cyclic pager with its copies, the infinite pager with
// its three reusable views, and the prism turner's wave of strips on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/CATransform3D.h"
#include "platform/ui/ScreenRenderer.h"
#include "views/KSVBufferScrollView.h"
#include "views/KSVCyclePagingView.h"
#include "views/KSVInfinitePaginglView.h"
#include "views/PivloScrollView.h"
#include "ViewsTestSupport.h"

using namespace orv;
using namespace orv::views;
using viewstest::VirtualClockTest;

namespace {

using Asked = std::vector<int64_t>;

// A book of pages: records which pages were asked for and keeps weak links to the views made.
struct Book : KSVBufferScrollViewDateSource {
    int32_t pages = 0;
    Asked asked;
    std::vector<std::weak_ptr<UIView>> made;
    int32_t KSVBufferScorllViewNumberOfPage(KSVBufferScrollView&) override { return pages; }
    std::shared_ptr<UIView> KSVBufferScrollView_pageAtIndex(KSVBufferScrollView&, int32_t index) override {
        asked.push_back(index);
        auto page = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
        page->setTag(index);
        made.push_back(page);
        return page;
    }
    size_t alive() const {
        size_t n = 0;
        for (const auto& w : made) n += !w.expired();
        return n;
    }
};

struct Slots {
    int32_t prev, cur, next;  // page tags, -9 for an empty slot
};
Slots slotsOf(const KSVBufferScrollView& pager) {
    auto tag = [](const std::shared_ptr<UIView>& v) { return v ? v->tag() : -9; };
    return Slots{tag(pager.prevPage()), tag(pager.curPage()), tag(pager.nextPage())};
}

}  // namespace

TEST_F(VirtualClockTest, BufferPagerAsksCurrentNextPreviousAndKeepsViewsAcrossTurns) {
    auto book = std::make_shared<Book>();
    book->pages = 3;
    KSVBufferScrollView pager(makeRect(0, 0, 320, 480));
    pager.setDatasource(book);
    EXPECT_FALSE(pager.canPageUp());
    EXPECT_FALSE(pager.canPageDown());

    pager.loadIndex(1);
    EXPECT_EQ(book->asked, (Asked{1, 2, 0}));
    // Stacked in the order asked: the previous page on top.
    ASSERT_EQ(pager.subviews().size(), 3u);
    EXPECT_EQ(pager.subviews().back(), pager.prevPage());

    book->asked.clear();
    pager.load();
    EXPECT_EQ(book->asked, (Asked{0, 1}));
    EXPECT_EQ(pager.prevPage(), nullptr);

    // A turn keeps the two views that stay (the same objects) and asks for one page.
    auto page0 = pager.curPage(), page1 = pager.nextPage();
    book->asked.clear();
    pager.pageDown();
    EXPECT_EQ(pager.prevPage(), page0);
    EXPECT_EQ(pager.curPage(), page1);
    EXPECT_EQ(book->asked, (Asked{2}));
    pager.pageDown();
    EXPECT_EQ(book->asked, (Asked{2}));  // no page 3
    EXPECT_EQ(page0->superview(), nullptr);
    EXPECT_FALSE(pager.canPageDown());
    pager.pageDown();  // at the end: nothing
    EXPECT_EQ(pager.curIndex(), 2);
    pager.pageUp();
    EXPECT_EQ(book->asked, (Asked{2, 0}));
    EXPECT_EQ(pager.curIndex(), 1);

    // An index past the book: the current slot empties, curIndex stays, neighbours in range fill.
    struct Row {
        int32_t index;
        Asked asked;
        int32_t prev, cur, next;
    } rows[] = {
        {5, {}, -9, -9, -9},
        {3, {2}, 2, -9, -9},
        {-1, {0}, -9, -9, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        book->asked.clear();
        pager.loadIndex(row.index);
        EXPECT_EQ(book->asked, row.asked);
        const Slots s = slotsOf(pager);
        EXPECT_EQ(s.prev, row.prev);
        EXPECT_EQ(s.cur, row.cur);
        EXPECT_EQ(s.next, row.next);
        EXPECT_EQ(pager.curIndex(), 1);
    }
}

TEST_F(VirtualClockTest, BufferPagerKeepsAtMostThreePagesThroughALongBook) {
    auto book = std::make_shared<Book>();
    book->pages = 1001;
    KSVBufferScrollView pager;
    pager.setDatasource(book);
    pager.load();
    for (int i = 0; i < 1000; ++i) {
        pager.pageDown();
        ASSERT_LE(book->alive(), 3u) << "after turn " << i;
    }
    EXPECT_EQ(pager.curIndex(), 1000);
    EXPECT_EQ(book->asked.size(), 1001u);  // one page per turn, none past the end

    // An empty book or a lost data source asks nothing.
    auto empty = std::make_shared<Book>();
    KSVBufferScrollView emptyPager;
    emptyPager.setDatasource(empty);
    emptyPager.load();
    EXPECT_TRUE(empty->asked.empty());
    EXPECT_EQ(emptyPager.subviews().size(), 0u);
}

namespace {

struct Strip : KSVCyclePagingViewDataSource, KSVCyclePagingViewDelegate {
    int32_t pages = 3;
    Asked asked;
    std::vector<std::string> events;
    int32_t numberOfcyclePagingView(KSVCyclePagingView&) override { return pages; }
    std::shared_ptr<UIView> cyclePagingView_pageAtPageIndex(KSVCyclePagingView&, uint32_t index) override {
        asked.push_back(index);
        auto v = std::make_shared<UIView>();
        v->setTag(static_cast<int32_t>(index));
        return v;
    }
    void cyclePagingViewDidEndDecelerating(KSVCyclePagingView& pager) override {
        events.push_back("decelerated at " + std::to_string(pager.currentPage()));
    }
    void cyclePagingViewDidEndScrollingAnimation(KSVCyclePagingView&) override { events.push_back("animation"); }
};

// The pages the pager holds, by slot: the page each shows (its tag) and where it sits.
struct Held {
    int64_t slot;
    int32_t page;
    double x;
    bool operator==(const Held&) const = default;
};
std::vector<Held> heldOf(const KSVCyclePagingView& pager) {
    std::vector<Held> held;
    for (const auto& [slot, view] : pager.pageViews()) {
        EXPECT_EQ(view->superview().get(), pager.scrollView().get());
        held.push_back({slot, view->tag(), view->frame().origin.x});
    }
    return held;
}

}  // namespace

TEST_F(VirtualClockTest, CyclicPagerCarriesCopiesAndJumpsFromThemToTheRealPage) {
    auto strip = std::make_shared<Strip>();
    auto pager = std::make_shared<KSVCyclePagingView>(makeRect(0, 0, 320, 160));
    pager->setDataSource(strip);
    pager->setDelegate(strip);
    pager->reloadData();
    // Five slots (copy of 2, pages 0 1 2, copy of 0); page 0 shows, with its neighbours made.
    EXPECT_EQ(strip->asked, (Asked{2, 0, 1}));
    EXPECT_EQ(heldOf(*pager), (std::vector<Held>{{0, 2, 0}, {1, 0, 320}, {2, 1, 640}}));
    auto& scroll = *pager->scrollView();
    EXPECT_EQ(scroll.contentSize(), (Size{1600, 160}));
    EXPECT_EQ(scroll.contentOffset().x, 320);
    EXPECT_EQ(pager->currentPage(), 0u);

    // A swipe right from page 0 rests on the copy of page 2 and jumps to the real page 2.
    scroll.drag(Point{250, 0}, Point{-0.5, 0});
    advance(1);
    EXPECT_EQ(scroll.contentOffset().x, 960);  // slot 3, the real page 2
    EXPECT_EQ(pager->currentPage(), 2u);
    EXPECT_EQ(heldOf(*pager), (std::vector<Held>{{2, 1, 640}, {3, 2, 960}, {4, 0, 1280}}));
    ASSERT_FALSE(strip->events.empty());
    EXPECT_EQ(strip->events.front(), "decelerated at 2");  // read on the copy, before the jump

    // A swipe left from page 2 rests on the copy of page 0 and jumps to slot 1.
    scroll.drag(Point{-250, 0}, Point{0.5, 0});
    advance(1);
    EXPECT_EQ(scroll.contentOffset().x, 320);
    EXPECT_EQ(pager->currentPage(), 0u);

    // setCurrentPage animates, and the end of an animated scroll only forwards the event.
    strip->events.clear();
    pager->setCurrentPage(2);
    EXPECT_EQ(scroll.contentOffset().x, 320);
    advance(1);
    EXPECT_EQ(pager->currentPage(), 2u);
    EXPECT_EQ(strip->events, (std::vector<std::string>{"animation"}));
}

TEST_F(VirtualClockTest, CyclicPagerWithOnePageNoCyclingOrNoPages) {
    auto strip = std::make_shared<Strip>();
    auto pager = std::make_shared<KSVCyclePagingView>(makeRect(0, 0, 320, 160));
    pager->setDataSource(strip);

    strip->pages = 1;
    pager->reloadData();
    EXPECT_EQ(strip->asked, (Asked{0}));
    EXPECT_EQ(heldOf(*pager), (std::vector<Held>{{0, 0, 0}}));
    EXPECT_EQ(pager->scrollView()->contentSize().width, 320);
    pager->setCurrentPage(0);
    advance(1);
    EXPECT_EQ(pager->currentPage(), 0u);

    // Cycling off: slots are pages, and a page scrolled just under half way is still the one before.
    strip->pages = 3;
    pager->setCycleEnabled(false);
    pager->reloadData();
    EXPECT_EQ(pager->scrollView()->contentSize().width, 960);
    pager->scrollView()->setContentOffset(Point{159, 0});
    EXPECT_EQ(pager->currentPage(), 0u);
    pager->scrollView()->setContentOffset(Point{161, 0});
    EXPECT_EQ(pager->currentPage(), 1u);

    // No pages: page 0, not an unsigned -1, and no stale content to scroll into.
    strip->pages = 0;
    pager->setCycleEnabled(true);
    pager->reloadData();
    EXPECT_EQ(pager->currentPage(), 0u);
    EXPECT_EQ(pager->scrollView()->contentSize(), (Size{0, 0}));
    EXPECT_TRUE(pager->scrollView()->subviews().empty());
    EXPECT_TRUE(pager->pageViews().empty());
}

// A long row holds the pages around the one shown only, whichever way it gets there: a reload,
// the owner's turns, a swipe onto a copy and its jump, a turn from the last page back to the
// first; every page shown is the right one in the right place.
TEST_F(VirtualClockTest, CyclicPagerOfManyPagesMakesOnlyThePagesNearTheOneShown) {
    constexpr int32_t kPages = 10000;
    auto strip = std::make_shared<Strip>();
    strip->pages = kPages;
    auto pager = std::make_shared<KSVCyclePagingView>(makeRect(0, 0, 320, 160));
    pager->setDataSource(strip);
    pager->setDelegate(strip);
    pager->reloadData();
    EXPECT_EQ(strip->asked, (Asked{kPages - 1, 0, 1}));
    auto& scroll = *pager->scrollView();
    EXPECT_EQ(scroll.contentSize().width, 320.0 * (kPages + 2));
    auto showsPage = [&](int32_t page) {
        for (const auto& held : heldOf(*pager))
            if (held.x == scroll.contentOffset().x) return held.page == page && pager->currentPage() == uint32_t(page);
        return false;
    };
    EXPECT_TRUE(showsPage(0));

    for (int32_t page = 1; page <= 5; ++page) {
        pager->setCurrentPage(static_cast<uint32_t>(page));
        advance(1);
        EXPECT_TRUE(showsPage(page)) << page;
        EXPECT_LE(pager->pageViews().size(), 3u);
        EXPECT_LE(scroll.subviews().size(), 3u);
    }
    // Each turn asked for the one page that came near.
    EXPECT_EQ(strip->asked, (Asked{kPages - 1, 0, 1, 2, 3, 4, 5, 6}));
    pager->setCurrentPage(kPages - 1);
    advance(1);
    EXPECT_TRUE(showsPage(kPages - 1));
    EXPECT_EQ(heldOf(*pager), (std::vector<Held>{{kPages - 1, kPages - 2, 320.0 * (kPages - 1)},
                                                  {kPages, kPages - 1, 320.0 * kPages},
                                                  {kPages + 1, 0, 320.0 * (kPages + 1)}}));
    // A swipe left rests on the copy of page 0 and jumps to the real one.
    scroll.drag(Point{-250, 0}, Point{0.5, 0});
    advance(1);
    EXPECT_TRUE(showsPage(0));
    EXPECT_EQ(heldOf(*pager), (std::vector<Held>{{0, kPages - 1, 0}, {1, 0, 320}, {2, 1, 640}}));
    EXPECT_LE(scroll.subviews().size(), 3u);
}

namespace {

struct Reel : InifinitePagingViewDataSource {
    uint32_t pages = 5;
    Asked asked;     // new views
    Asked refilled;  // reused views, in the order refilled
    int32_t revoked = 0;
    uint32_t pageNumberOfpagingScrollView(KSVInfinitePaginglView&) override { return pages; }
    std::shared_ptr<UIView> pagingScrollView_pageView(KSVInfinitePaginglView&, const std::shared_ptr<UIView>& view,
                                                      uint32_t index) override {
        if (view) {
            refilled.push_back(index);
            view->setTag(static_cast<int32_t>(index));
            return view;
        }
        asked.push_back(index);
        auto v = std::make_shared<UIView>();
        v->setTag(static_cast<int32_t>(index));
        return v;
    }
    void pagingScrollView_revokePageView(KSVInfinitePaginglView&, const std::shared_ptr<UIView>&) override {
        ++revoked;
    }
};

Asked tagsOf(const KSVInfinitePaginglView& view) {
    Asked tags;
    for (const auto& v : view.visibleViews()) tags.push_back(v->tag());
    return tags;
}

}  // namespace

TEST_F(VirtualClockTest, InfinitePagerRefillsThreeViewsAroundTheCurrentPage) {
    EXPECT_EQ(computePosiztion(-1, 5), 4);
    EXPECT_EQ(computePosiztion(5, 5), 0);
    EXPECT_EQ(computePosiztion(3, 5), 3);

    auto reel = std::make_shared<Reel>();
    auto view = std::make_shared<KSVInfinitePaginglView>(makeRect(0, 0, 320, 200));
    view->setDataSource(reel);
    view->reloadData();
    EXPECT_EQ(reel->asked, (Asked{4, 0, 1}));
    EXPECT_EQ(view->contentSize(), (Size{960, 200}));

    // The first layout pass finds the offset a page left of the middle view.
    view->layoutIfNeeded();
    EXPECT_EQ(reel->refilled, (Asked{4, 3, 0}));  // middle, then left, then right
    EXPECT_EQ(tagsOf(*view), (Asked{3, 4, 0}));
    EXPECT_EQ(view->currentPage(), 4u);
    EXPECT_EQ(view->contentOffset().x, 320);

    // Less than a page refills nothing; a full page forward refills 4, 0, 1 and recentres.
    reel->refilled.clear();
    view->setContentOffset(Point{500, 0});
    view->layoutIfNeeded();
    EXPECT_TRUE(reel->refilled.empty());
    view->setContentOffset(Point{640, 0});
    view->layoutIfNeeded();
    EXPECT_EQ(tagsOf(*view), (Asked{4, 0, 1}));
    EXPECT_EQ(view->currentPage(), 0u);
    EXPECT_EQ(view->contentOffset().x, 320);
    EXPECT_EQ(reel->revoked, 6);
}

TEST_F(VirtualClockTest, PrismStripsTurnInAWaveThatEndsAfter32TicksPlusATurn) {
    std::vector<std::shared_ptr<UIView>> pages;
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        auto page = std::make_shared<UIView>();
        page->setBackgroundColor(UIColor::colorWithRGB(rgb));
        pages.push_back(page);
    }
    auto prism = PivloScrollView::make(makeRect(0, 0, 320, 100), pages);
    ASSERT_EQ(prism->animationViews().size(), 32u);
    EXPECT_EQ(prism->animationViews()[1]->frame(), makeRect(10, 0, 10, 100));
    // Before the first pan the strips show their yellow current faces.
    auto before = renderView(*prism, 1);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->rgbAt(160, 50), 0xFFFF00u);

    // A pan to the right that ends while still moving right turns every strip to the previous
    // page (the first page's previous page is the last), left to right.
    using State = UIGestureRecognizerState;
    prism->panGestWithState(State::Began, 0, 100);
    EXPECT_TRUE(prism->trunList().empty());  // no strip lies left of x 0
    prism->panGestWithState(State::Ended, 0, 50);
    EXPECT_EQ(prism->curIndex(), 2u);
    ASSERT_EQ(prism->trunList().size(), 32u);
    EXPECT_EQ(prism->trunList().front(), prism->animationViews().front());

    advance(0.02 * 16);
    EXPECT_EQ(prism->trunList().size(), 16u);
    // Mid-wave the turned strips on the left show the last page (blue) coming round, the waiting
    // ones on the right still show page 0 (red).
    advance(0.3);
    auto mid = renderView(*prism, 1);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->rgbAt(5, 50), 0x0000FFu);
    EXPECT_EQ(mid->rgbAt(315, 50), 0xFF0000u);

    advance(0.64 - 0.02 * 16 - 0.3);  // the 32nd tick
    EXPECT_TRUE(prism->trunList().empty());
    EXPECT_FALSE(prism->isTurning());
    EXPECT_TRUE(prism->animationViews().back()->layer()->hasAnimations() ||
                prism->animationViews().back()->curImageView()->layer()->hasAnimations());
    advance(0.3);  // the last strip's turn
    for (const auto& strip : prism->animationViews()) {
        EXPECT_EQ(strip->state(), 1u);
        EXPECT_FALSE(strip->leftImageView()->layer()->hasAnimations());
    }
    auto after = renderView(*prism, 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rgbAt(315, 50), 0x0000FFu);
}

TEST_F(VirtualClockTest, PrismPanThatReversesTurnsEveryStripBack) {
    auto prism = PivloScrollView::make(makeRect(0, 0, 320, 100), {std::make_shared<UIView>(), std::make_shared<UIView>()});
    using State = UIGestureRecognizerState;
    prism->panGestWithState(State::Began, 200, -100);  // moving left: strips right of 200 turn to the next page
    EXPECT_EQ(prism->trunList().size(), 12u);
    EXPECT_EQ(prism->trunList().front(), prism->animationViews().back());  // right to left
    advance(0.1);
    prism->panGestWithState(State::Ended, 150, 80);  // ends moving right: undone
    EXPECT_EQ(prism->curIndex(), 0u);
    advance(2);
    for (const auto& strip : prism->animationViews()) EXPECT_EQ(strip->state(), 2u);
    EXPECT_FALSE(prism->isTurning());
}
