// The pull-to-refresh header driven through a real table's drag driver, on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "ViewsTestSupport.h"
#include "platform/foundation/Date.h"
#include "platform/ui/UITableView.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/ZPRRefreshTableHeaderView.h"

using namespace orv::views;

namespace {

// A delegate that forwards the table's scroll events to the header, as the adapter does.
class Owner : public ZPRRefreshTableHeaderDelegate, public orv::UITableViewDelegate {
public:
    // The idle inset: SetUp installs it on the table and the header reads it back through the
    // delegate. Its top of 64 puts the list's resting offset at -64.
    orv::EdgeInsets inset{64, 0, 49, 0};
    // The answer to the header's question whether a load is under way; when true, letting go at
    // the trigger point must not start another.
    bool loading = false;
    int triggered = 0;
    std::shared_ptr<ZPRRefreshTableHeaderView> header;

    orv::EdgeInsets zprRefreshTableHeaderContentInset(ZPRRefreshTableHeaderView&) override { return inset; }
    void zprRefreshTableHeaderDidTriggerRefresh(ZPRRefreshTableHeaderView&) override { ++triggered; }
    bool zprRefreshTableHeaderDataSourceIsLoading(ZPRRefreshTableHeaderView&) override { return loading; }
    // The header learns of pulls only through these two forwards, so a header must be in place
    // before the table gets this object as its delegate.
    void scrollViewDidScroll(orv::UIScrollView& s) override { header->zprRefreshScrollViewDidScroll(s); }
    void scrollViewDidEndDragging(orv::UIScrollView& s, bool) override { header->zprRefreshScrollViewDidEndDragging(s); }
};

class RefreshHeader : public viewstest::VirtualClockTest {
protected:
    // The table's delegate is set last, because the owner's scroll callbacks dereference the
    // header, which is still null while the inset and offset are being set.
    void SetUp() override {
        VirtualClockTest::SetUp();
        table = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 568), orv::UITableViewStyle::Plain);
        table->setContentSize(orv::Size{320, 2000});
        table->setContentInset(owner->inset);
        table->setContentOffset(orv::Point{0, -64});
        owner->header = std::make_shared<ZPRRefreshTableHeaderView>();
        // As tall as the table and ending at y 0, so the header sits directly above the content
        // and a pull uncovers it from its bottom edge upwards.
        owner->header->initWithFrame(orv::makeRect(0, -568, 320, 568));
        owner->header->setDelegate(owner);
        table->addSubview(owner->header);
        table->setDelegate(owner);
    }

    // A finger pulls the list down to the pull distance `offset`, then stays.
    void pullTo(double offset) {
        // The drag is left open on purpose: the caller can move the finger further or let go where
        // it likes.
        table->beginDragging();
        // Offset plus top inset is the pull so far, 0 at rest. From rest, pullTo(-50) moves the
        // finger down by 50 and takes the offset from -64 to -114.
        table->dragBy(orv::Point{0, -(offset - (table->contentOffset().y + owner->inset.top))});
    }

    // Created with the fixture, since SetUp already reads its inset before the header exists.
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<orv::UITableView> table;
};

TEST_F(RefreshHeader, PullingPastTheTriggerAndLettingGoThereLoads) {
    const auto& header = *owner->header;
    // Built: squares and spinner 34 points above the bottom, the text 22 above it.
    EXPECT_EQ(header.scrollScaleView()->center(), (orv::Point{160, 568 - 34}));
    EXPECT_EQ(header.activityView()->center(), (orv::Point{160, 568 - 34}));
    EXPECT_EQ(header.statusLabel()->frame(), orv::makeRect(0, 546, 320, 12));
    EXPECT_EQ(header.statusLabel()->text(), "下拉刷新");

    pullTo(-50);
    EXPECT_FALSE(header.isHidden());
    EXPECT_EQ(header.statusLabel()->text(), "下拉刷新");
    // Spread by 12: each centre 12 x 3.5 / 17 from the middle on both axes.
    const double k = 12 * 3.5 / 17;
    // The spread of 12 fits the 0.24 per point that the scale formula gives at 10: 50 x 0.24. Here
    // k is about 2.47, so the left square's centre is near 5.03 and the right one's near 9.97.
    EXPECT_NEAR(header.scrollScaleView()->viewLT()->center().x, 7.5 - k, 1e-9);
    EXPECT_NEAR(header.scrollScaleView()->viewRB()->center().y, 7.5 + k, 1e-9);
    table->dragBy(orv::Point{0, 6});  // to -56
    EXPECT_EQ(header.state(), ZPRRefreshTableHeaderView::Pulling);
    EXPECT_EQ(header.statusLabel()->text(), "释放刷新");
    table->dragBy(orv::Point{0, 14});  // to -70
    table->endDragging();
    // Crossing the trigger only changes the state and the text; the refresh is asked for on
    // release, and once.
    EXPECT_EQ(owner->triggered, 1);
    EXPECT_EQ(header.state(), ZPRRefreshTableHeaderView::Loading);
    EXPECT_EQ(header.statusLabel()->text(), "加载中...");
    EXPECT_TRUE(header.activityView()->isAnimating() || !header.activityView()->isHidden());
    EXPECT_TRUE(header.scrollScaleView()->isHidden());
    // The added 60 moves the resting offset from -64 to -124. With the idle inset the list would
    // settle at -64 and leave the header out of sight.
    EXPECT_EQ(table->contentInset().top, 64 + 60);
    advance(1);  // the list settles with the header's lower 60 points in view
    EXPECT_EQ(table->contentOffset().y, -124);
    EXPECT_FALSE(header.isHidden());

    // The end of loading while a finger holds the list: the idle inset again, and the header
    // hides 0.3 s later.
    table->beginDragging();
    owner->header->zprRefreshScrollViewDataSourceDidFinishedLoading(*table);
    EXPECT_EQ(table->contentInset(), owner->inset);
    EXPECT_EQ(header.statusLabel()->text(), "下拉刷新");
    // Two steps bracket the 0.3 s: still shown at 0.29, hidden by 0.31.
    advance(0.29);
    EXPECT_FALSE(header.isHidden());
    advance(0.02);
    EXPECT_TRUE(header.isHidden());
    // The finger moves up 60, from -124 back to the resting -64, so letting go there is no new
    // pull and the count stays at 1.
    table->dragBy(orv::Point{0, -60});
    table->endDragging();
    EXPECT_EQ(owner->triggered, 1);
    EXPECT_EQ(table->contentOffset().y, -64);
}

TEST_F(RefreshHeader, AListAtRestReturnsToItsTopWhenLoadingEnds) {
    pullTo(-80);
    table->endDragging();
    advance(1);
    // Fatal if it fails: the return to -64 below means something only if the list was first held
    // open at -124.
    ASSERT_EQ(table->contentOffset().y, -124);
    owner->header->zprRefreshScrollViewDataSourceDidFinishedLoading(*table);
    // No finger holds the list this time, so it must travel back by itself, within the same 0.3 s
    // after which the header hides.
    advance(0.31);
    EXPECT_EQ(table->contentOffset().y, -64);
    EXPECT_TRUE(owner->header->isHidden());
    EXPECT_EQ(owner->header->state(), ZPRRefreshTableHeaderView::Normal);
}

TEST_F(RefreshHeader, LettingGoShortOfTheTriggerOrWhileLoadingChangesNothingAndAtItLoads) {
    // Together with the pull to -56 below, this pins the trigger between 54 and 56 points.
    pullTo(-54);
    table->endDragging();
    EXPECT_EQ(owner->triggered, 0);
    EXPECT_EQ(owner->header->state(), ZPRRefreshTableHeaderView::Normal);
    advance(1);

    pullTo(-56);
    EXPECT_EQ(owner->header->state(), ZPRRefreshTableHeaderView::Pulling);
    // Back up while still pulled: "下拉刷新" again.
    table->dragBy(orv::Point{0, -10});
    EXPECT_EQ(owner->header->statusLabel()->text(), "下拉刷新");
    // Back at -56, where a release would normally load, so the loading flag is the only thing left
    // to prevent it.
    table->dragBy(orv::Point{0, 10});
    owner->loading = true;
    table->endDragging();
    EXPECT_EQ(owner->triggered, 0);
    // No extra 60 points either: a refused refresh must not hold the list open.
    EXPECT_EQ(table->contentInset(), owner->inset);
    advance(1);
    EXPECT_TRUE(owner->header->isHidden());  // back at rest

    // The trigger point itself loads.
    owner->loading = false;
    // The same pull distance as before with only the flag changed, so the load that follows comes
    // from the flag and not from the distance.
    pullTo(-56);
    table->endDragging();
    EXPECT_EQ(owner->triggered, 1);
    EXPECT_EQ(owner->header->state(), ZPRRefreshTableHeaderView::Loading);
}

TEST_F(RefreshHeader, ScaleFormulasAndNoDelegate) {
    // Clamped at both ends: a push the other way gives 0, and 100 points give 14 where 0.24 per
    // point would give 24.
    EXPECT_EQ(ZPRRefreshTableHeaderView::scaleViewSizeOfOffsetY(-3), 0);
    EXPECT_DOUBLE_EQ(ZPRRefreshTableHeaderView::scaleViewSizeOfOffsetY(10), 2.4);
    EXPECT_EQ(ZPRRefreshTableHeaderView::scaleViewSizeOfOffsetY(100), 14);
    EXPECT_EQ(ZPRRefreshTableHeaderView::scaleViewAlphaOfOffsetY(0), 1);
    EXPECT_DOUBLE_EQ(ZPRRefreshTableHeaderView::scaleViewAlphaOfOffsetY(43), 0.9);
    // However long the pull, the squares stay half visible.
    EXPECT_EQ(ZPRRefreshTableHeaderView::scaleViewAlphaOfOffsetY(500), 0.5);
    // The full distance of 17 moves a centre 3.5 from the middle at 7.5, by the sign on each axis:
    // 11 and 4.
    EXPECT_EQ(ScrollScaleView::centerOfFactorDistance(17, 1, -1), (orv::Point{11, 4}));

    auto lone = std::make_shared<ZPRRefreshTableHeaderView>();
    lone->initWithFrame(orv::makeRect(0, -100, 320, 100));
    // Without a delegate to ask, the header falls back to zero insets.
    EXPECT_EQ(lone->scrollViewInset(), orv::EdgeInsets{});
}

TEST_F(RefreshHeader, TheFestiveHeaderShowsItsTimeStamp) {
    // The default zone is shared by the whole process and the stamp is formatted in it. It is put
    // back at the end, so keep the checks between non-fatal: a failed ASSERT would return before
    // the reset.
    orv::TimeZone::setDefaultTimeZone(orv::TimeZone::forSecondsFromGMT(8 * 3600));
    auto festive = std::make_shared<VXRFestivalRefreshHeaderView>();
    festive->initWithFrame(orv::makeRect(0, -300, 320, 300));
    // This variant has no squares, so the state change to Loading below has to work with that view
    // null.
    EXPECT_FALSE(festive->scrollScaleView());
    EXPECT_EQ(festive->statusLabel()->frame(), orv::makeRect(85, 251, 235, 14));
    // 1 May 2014, 8.30 in the morning in the local zone (UTC+8).
    festive->setLastRefreshDate(1398904200.0);
    // The instant is 00:30 UTC; eight hours on gives 08:30 the same day.
    EXPECT_EQ(festive->refreshTimeStampLabel()->text(), "2014-05-01 08:30:00");
    // No date must clear the label, not leave the previous stamp standing.
    festive->setLastRefreshDate(std::nullopt);
    EXPECT_EQ(festive->refreshTimeStampLabel()->text(), "");
    festive->setState(ZPRRefreshTableHeaderView::Loading);
    EXPECT_EQ(festive->statusLabel()->text(), "加载中...");
    EXPECT_TRUE(festive->refreshStubImageView()->isHidden());
    orv::TimeZone::setDefaultTimeZone(std::nullopt);
}

}  // namespace
