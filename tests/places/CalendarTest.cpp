// The hotel-date calendar: ranges counted in calendar days, month grids and columns, day
// states and colours, taps and drags with the minimum nights, paging, and the picker window.
#include <vector>

#include "PlacesTestSupport.h"
#include "places/VXRDatePickerWindow.h"
#include "places/calendar/DSLCalendarView.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/window/PointerInput.h"

using namespace orv::places;
using placestest::day;
using placestest::fixedContext;
using placestest::localDate;
using placestest::PlacesTest;

namespace {

// A zone with daylight saving: clocks go forward on 2015-03-08 and back on 2015-11-01.
orv::TimeZone eastern() { return *orv::TimeZone::withPosixRule("EST5EDT,M3.2.0,M11.1.0"); }

// Nights must come from calendar dates, not elapsed time. In the eastern zone 8 March 2015 lasts
// 23 hours, so whole 24-hour periods up to the next midnight would count 0 nights where the row
// demands 1.
TEST(CalendarDays, NightsAreCalendarDaysAcrossDaylightSaving) {
    const orv::Calendar utc8(orv::TimeZone::forSecondsFromGMT(8 * 3600));
    const orv::Calendar ny(eastern());
    struct Row {
        const char* name;
        // A reference, so the calendars declared above must outlive the rows.
        const orv::Calendar& calendar;
        orv::places::DSLDay start, end;
        int64_t nights;
    };
    const std::vector<Row> rows = {
        {"one night", utc8, day(2015, 3, 10), day(2015, 3, 11), 1},
        {"same day", utc8, day(2015, 3, 10), day(2015, 3, 10), 0},
        {"over the year", utc8, day(2014, 12, 29), day(2015, 1, 1), 3},
        {"spring forward (23 h)", ny, day(2015, 3, 8), day(2015, 3, 9), 1},
        {"fall back (25 h)", ny, day(2015, 11, 1), day(2015, 11, 2), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DSLCalendarRange range(row.start, row.end, row.calendar);
        EXPECT_EQ(range.days(), row.nights);
        EXPECT_TRUE(range.containsDay(row.start));
        EXPECT_TRUE(range.containsDay(row.end));
        // Both ends belong to the range: 10 to 11 March is one night yet contains two days, and
        // the 12th is the first day outside it.
        EXPECT_FALSE(range.containsDay(dayByAddingDays(row.end, 1, row.calendar)));
        // A stay of n nights from the start ends on the day n days later, never the day before.
        EXPECT_TRUE(isSameDay(dayByAddingDays(row.start, row.nights, row.calendar), row.end));
    }
}

// The row count is the blank cells before day 1 plus the days of the month, divided by 7 and
// rounded up. September 2012 begins on a Saturday: 6 + 30 = 36 cells, so 6 rows. November 2015
// begins on a Sunday: 30 cells and 5 rows, but with Monday first the Sunday moves to the last
// column, which again makes 36 cells and 6 rows.
TEST(CalendarGrid, MonthsTakeFourToSixRowsOverSharedColumns) {
    struct Row {
        const char* name;
        orv::places::DSLDay month;
        // Counts from 1 for Sunday, so 2 puts Monday in the first column.
        int firstWeekday;
        int32_t rows;
    };
    const std::vector<Row> rows = {
        {"February of 28 days from the first weekday", day(2015, 2, 1), 1, 4},
        {"30 days from the first weekday", day(2015, 11, 1), 1, 5},
        {"30 days from the last weekday", day(2012, 9, 1), 1, 6},
        {"the same month with Monday first", day(2015, 11, 1), 2, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto context = fixedContext(0, row.firstWeekday);
        DSLCalendarMonthView view(row.month, 320, {}, 44, context);
        EXPECT_EQ(view.rowCount(), row.rows);
        EXPECT_EQ(view.frame().size, (orv::Size{320, 44.0 * row.rows}));
        // A month view holds views for its own days alone; the blank cells before day 1 and after
        // the last day get none.
        EXPECT_EQ(view.dayViews().size(), static_cast<size_t>(orv::civil::daysInMonth(row.month.year, row.month.month)));
    }
    DSLCalendarMonthView narrow(day(2015, 3, 1), 320, {}, 44, fixedContext(0));
    // Widths are whole points that add up to the view's width: 320 is 7 * 45 + 5, and the 5 points
    // left over go one each to the first five columns.
    EXPECT_EQ(narrow.calculateColumnWidthsForColumnCount(7), (std::vector<double>{46, 46, 46, 46, 46, 45, 45}));
    DSLCalendarMonthView even(day(2015, 3, 1), 350, {}, 44, fixedContext(0));
    EXPECT_EQ(even.calculateColumnWidthsForColumnCount(7), std::vector<double>(7, 50));
    // 2015-03-01 is a Sunday: the first column; the 7th ends the first row at x 275.
    EXPECT_EQ(narrow.dayViewForDay(day(2015, 3, 1))->frame(), orv::makeRect(0, 0, 46, 44));
    // The sixth column is already a narrow one, so the seventh starts at 5 * 46 + 45 = 275 and
    // ends exactly at 320.
    EXPECT_EQ(narrow.dayViewForDay(day(2015, 3, 7))->frame(), orv::makeRect(275, 0, 45, 44));
}

// A day's colour is settled in order: a selected day is white, a day outside the current month is
// pale grey even if it is today, today is orange, and the remaining days are a lighter grey when
// past and a darker one when still to come.
TEST(CalendarGrid, DayStatesAndColours) {
    // Now: 2015-03-10 12:00 in UTC+8.
    auto context = placestest::marchTenthNoon();
    DSLCalendarMonthView march(day(2015, 3, 1), 320, {}, 44, context);
    // The colours checked below depend on this flag, so it is set before they are read.
    for (const auto& view : march.dayViews()) view->setInCurrentMonth(true);
    march.updateDaySelectionStatesForRange(DSLCalendarRange(day(2015, 3, 14), day(2015, 3, 16), context.calendar));
    struct Row {
        int d;
        // The selection state: 0 outside the range, 1 a range of a single day, 2 its first day, 3
        // a day between, 4 its last day.
        int32_t state;
    };
    for (const auto& row : std::vector<Row>{{13, 0}, {14, 2}, {15, 3}, {16, 4}, {17, 0}}) {
        SCOPED_TRACE(row.d);
        auto view = march.dayViewForDay(day(2015, 3, row.d));
        EXPECT_EQ(view->selectionState(), row.state);
        EXPECT_EQ(view->numberColor(), row.state ? orv::UIColor::whiteColor() : orv::UIColor::colorWithWhite(105.0 / 255, 1));
    }
    // When start and end fall on the same day, neither the start state 2 nor the end state 4
    // applies: the day gets state 1 and an image of its own.
    march.updateDaySelectionStatesForRange(DSLCalendarRange(day(2015, 3, 14), day(2015, 3, 14), context.calendar));
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 14))->selectionState(), 1);
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 14))->selectionImageName(), "DSLCalendarDaySelection");

    // No range clears the selection, so the 14th and its neighbours go back to their plain colours
    // and today's orange can be checked.
    march.updateDaySelectionStatesForRange(std::nullopt);
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 10))->numberColor(), orv::UIColor::colorWithIntRed(251, 160, 37, 1));
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 9))->numberColor(), orv::UIColor::colorWithWhite(164.0 / 255, 1));
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 11))->numberColor(), orv::UIColor::colorWithWhite(105.0 / 255, 1));
    // Leaving the current month outranks being today: the 10th turns from orange to pale grey but
    // keeps its number.
    march.dayViewForDay(day(2015, 3, 10))->setInCurrentMonth(false);
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 10))->numberColor(), orv::UIColor::colorWithWhite(227.0 / 255, 1));
    EXPECT_EQ(march.dayViewForDay(day(2015, 3, 10))->numberLabel()->text(), "10");
}

// Records what the calendar reports, so that a test can check how often a selection was announced
// as well as whether it was.
class Selections : public DSLCalendarViewDelegate {
public:
    void calendarViewDidSelectRange(DSLCalendarView&, const std::optional<DSLCalendarRange>& range) override {
        selected.push_back(range);
    }
    // One entry per report, in order. It stays empty when a drag is abandoned.
    std::vector<std::optional<DSLCalendarRange>> selected;
};

// Puts a calendar with a minimum stay of one night in a window, with the clock at noon on 10 March
// 2015. Touches go through the simulated device, so they take the same route to the day views as a
// finger's.
class CalendarTouchTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        context = placestest::marchTenthNoon();
        calendar = std::make_shared<DSLCalendarView>(orv::makeRect(0, 0, 320, 568), context);
        // The fixture keeps its own pointer to the delegate, because the tests read the recorded
        // ranges from it after the touch has ended.
        delegate = std::make_shared<Selections>();
        calendar->setDelegate(delegate);
        calendar->setMinNightsCount(1);
        showInWindow(calendar);
        advance(0.3);  // the first placing ends and the calendar takes touches
    }
    // Gives the day's centre in window coordinates, which is what touchMove takes. The day is
    // looked up in its own month's view, under the first of that month, so that month must be
    // among those the calendar holds: the result is used without a null check.
    orv::Point centreOf(const orv::places::DSLDay& d) const {
        DSLDay month = d;
        month.day = 1;
        auto view = calendar->monthViewForMonth(month)->dayViewForDay(d);
        return view->convertPointToView(orv::makePoint(view->bounds().size.width / 2, view->bounds().size.height / 2), nullptr);
    }
    // Starts a touch on the day's centre, given here in the day view's own coordinates, unlike the
    // window points of centreOf(). The returned touch must be passed on to touchMove and touchUp,
    // and is null when the press is not accepted.
    std::shared_ptr<orv::UITouch> press(const orv::places::DSLDay& d) {
        DSLDay month = d;
        month.day = 1;
        auto view = calendar->monthViewForMonth(month)->dayViewForDay(d);
        return orv::DeviceInput::touchDown(view, orv::makePoint(view->bounds().size.width / 2, view->bounds().size.height / 2));
    }
    // Returns the label's text, so the tests compare what the user reads and not a computed
    // number.
    std::string nights() const { return calendar->monthSelectorView()->countNightsLabel()->text(); }
    // Takes days of March 2015 and is false when nothing is selected. It compares days alone, so
    // the month and year must match too.
    bool rangeIs(int from, int to) const {
        const auto& r = calendar->selectedRange();
        return r && isSameDay(r->startDay(), day(2015, 3, from)) && isSameDay(r->endDay(), day(2015, 3, to));
    }

    // A placeholder value, replaced in SetUp() before the calendar is built from it.
    DSLCalendarContext context{fixedContext(0)};
    std::shared_ptr<DSLCalendarView> calendar;
    std::shared_ptr<Selections> delegate;
};

TEST_F(CalendarTouchTest, RestsOnTheCurrentMonthWithItsNeighboursSharedRows) {
    EXPECT_EQ(calendar->visibleMonth().year, 2015);
    EXPECT_EQ(calendar->visibleMonth().month, 3);
    EXPECT_EQ(calendar->monthSelectorView()->titleLabel()->text(), "2015年03月");
    EXPECT_EQ(calendar->monthViews().size(), 5u);
    // March 2015 begins on Sunday (5 rows) and keeps February's last row above; April begins
    // on Wednesday and shares March's last row: 6 rows show.
    EXPECT_EQ(calendar->monthContainerView()->frame().size.height, 6 * 44);
    // The calendar's height follows the rows shown: selector, 6 * 44 = 264 points of grid, and the
    // bottom bar.
    EXPECT_EQ(calendar->frame().size.height,
              calendar->monthSelectorView()->frame().size.height + 6 * 44 + DSLCalendarView::kBottomBarHeight);
    // The buttons split the 320 points evenly: 6 of margin, 148 of button, 12 between, 148 of
    // button and 6 of margin.
    EXPECT_EQ(calendar->cancelButton()->frame(), orv::makeRect(6, 7.5, 148, 35));
    EXPECT_EQ(calendar->confirmButton()->frame(), orv::makeRect(166, 7.5, 148, 35));
    // 28 February is on show in the row above March, yet does not count as a day of the current
    // month.
    EXPECT_FALSE(calendar->monthViewForMonth(day(2015, 2, 1))->dayViewForDay(day(2015, 2, 28))->inCurrentMonth());
    EXPECT_TRUE(calendar->dayViewForDay(day(2015, 3, 31))->inCurrentMonth());
}

// A tap works in two steps: the press selects the day alone, and the lift stretches the stay to
// the minimum. With one night, 12 to 12 becomes 12 to 13.
TEST_F(CalendarTouchTest, ATapSelectsTheDayAndTheMinimumNights) {
    auto touch = press(day(2015, 3, 12));
    ASSERT_TRUE(touch);
    EXPECT_TRUE(rangeIs(12, 12));
    EXPECT_EQ(nights(), "0");  // the minimum applies when the finger lifts
    ASSERT_TRUE(calendar->dayCalloutView());
    EXPECT_EQ(calendar->dayCalloutView()->titleLabel()->text(), "12");
    EXPECT_EQ(calendar->dayCalloutView()->frame().size, (orv::Size{76, 99}));
    orv::DeviceInput::touchUp(touch);
    EXPECT_TRUE(rangeIs(12, 13));
    EXPECT_EQ(nights(), "1");
    // The press and the lift both change the range, but the tap as a whole is reported once.
    ASSERT_EQ(delegate->selected.size(), 1u);
    // After the lift the callout is taken off the screen, though the calendar still holds the
    // object.
    EXPECT_FALSE(calendar->dayCalloutView()->superview());
}

// The pressed day stays fixed and the other end follows the finger. If the finger crosses the
// fixed day the ends swap, so the range stays in order: from the 10th, going to the 14th gives 10
// to 14, and going back to the 8th gives 8 to 10.
TEST_F(CalendarTouchTest, ADragMovesTheFreeEndAroundTheDayItBeganOn) {
    auto touch = press(day(2015, 3, 10));
    orv::DeviceInput::touchMove(touch, centreOf(day(2015, 3, 14)));
    EXPECT_TRUE(rangeIs(10, 14));
    EXPECT_EQ(nights(), "4");
    orv::DeviceInput::touchMove(touch, centreOf(day(2015, 3, 8)));
    EXPECT_TRUE(rangeIs(8, 10));
    orv::DeviceInput::touchUp(touch);
    // Two nights already satisfy the minimum of one, so the lift changes nothing.
    EXPECT_TRUE(rangeIs(8, 10));
    ASSERT_EQ(delegate->selected.size(), 1u);

    // Pressing the range's end moves only that end.
    touch = press(day(2015, 3, 10));
    // The range is 8 to 10, so a press on its end makes the 8th the fixed day. Without that rule
    // the press would start a new range at the 10th.
    orv::DeviceInput::touchMove(touch, centreOf(day(2015, 3, 17)));
    orv::DeviceInput::touchUp(touch);
    EXPECT_TRUE(rangeIs(8, 17));
}

TEST_F(CalendarTouchTest, AFingerLeavingTheGridKeepsTheRangeAndSelectsNothing) {
    auto touch = press(day(2015, 3, 10));
    orv::DeviceInput::touchMove(touch, centreOf(day(2015, 3, 14)));
    // A point on the month selector, which is outside the grid of days.
    const orv::Point title = calendar->monthSelectorView()->convertPointToView(orv::makePoint(160, 20), nullptr);
    orv::DeviceInput::touchMove(touch, title);
    EXPECT_FALSE(calendar->isDragging());
    // The finger is back over the grid, but the drag ended when it left: the 20th must not extend
    // the range, and lifting there reports nothing.
    orv::DeviceInput::touchMove(touch, centreOf(day(2015, 3, 20)));
    orv::DeviceInput::touchUp(touch);
    EXPECT_TRUE(rangeIs(10, 14));
    EXPECT_TRUE(delegate->selected.empty());
}

// 2 April 2015 is a Thursday and sits in March's last row, so it can be pressed while March is
// showing. The new month and title are in place as soon as the finger lifts, before the slide has
// ended, and the minimum night makes the stay 2 to 3 April.
TEST_F(CalendarTouchTest, AGreyDayOfTheNextMonthPagesTheGridAndIsSelected) {
    auto touch = press(day(2015, 4, 2));
    ASSERT_TRUE(touch);
    orv::DeviceInput::touchUp(touch);
    EXPECT_EQ(calendar->visibleMonth().month, 4);
    EXPECT_EQ(calendar->monthSelectorView()->titleLabel()->text(), "2015年04月");
    ASSERT_TRUE(calendar->selectedRange());
    EXPECT_TRUE(isSameDay(calendar->selectedRange()->startDay(), day(2015, 4, 2)));
    EXPECT_TRUE(isSameDay(calendar->selectedRange()->endDay(), day(2015, 4, 3)));
    EXPECT_FALSE(calendar->isUserInteractionEnabled());  // while the grid slides
    advance(0.3);
    EXPECT_TRUE(calendar->isUserInteractionEnabled());
    EXPECT_TRUE(calendar->dayViewForDay(day(2015, 4, 2))->inCurrentMonth());
}

TEST_F(CalendarTouchTest, DecemberPagesToJanuaryOfTheNextYear) {
    calendar->setVisibleMonth(day(2015, 12, 1));
    // Lets the slide to December finish before paging on.
    advance(0.3);
    calendar->didTapMonthForward();
    advance(0.3);
    EXPECT_EQ(calendar->visibleMonth().year, 2016);
    EXPECT_EQ(calendar->visibleMonth().month, 1);
    EXPECT_EQ(calendar->monthSelectorView()->titleLabel()->text(), "2016年01月");
    // Two steps back with no time between them must both count: January 2016 to December to
    // November 2015. Calling the handler directly is not held up by the calendar ignoring touches
    // during a slide.
    calendar->didTapMonthBack();
    calendar->didTapMonthBack();
    advance(0.3);
    // Whatever its height, the calendar keeps its bottom edge on its window's.
    EXPECT_EQ(calendar->frame().origin.y + calendar->frame().size.height, 568);
    EXPECT_EQ(calendar->monthSelectorView()->titleLabel()->text(), "2015年11月");
    EXPECT_EQ(calendar->monthViews().size(), 5u);
}

// Parts of a caller's own classes: the calendar makes them by name through the class registry.
class TintedSelector : public DSLCalendarMonthSelectorView {
    // Gives the class the name by which the registry finds it, and names its superclass.
    ORV_CLASS(TintedSelector, DSLCalendarMonthSelectorView)
};
class TallMonth : public DSLCalendarMonthView {
    ORV_CLASS(TallMonth, DSLCalendarMonthView)
};

// Both classes must be registered before the calendar is constructed, because it builds its
// selector and months from these names during construction.
TEST_F(PlacesTest, TheCallersMonthSelectorAndMonthClassesAreMadeByName) {
    orv::registerClass<TintedSelector>();
    orv::registerClass<TallMonth>();
    DSLCalendarViewClasses classes;
    classes.monthSelectorViewClass = "TintedSelector";
    classes.monthViewClass = "TallMonth";
    auto calendar = std::make_shared<DSLCalendarView>(orv::makeRect(0, 0, 320, 568), placestest::marchTenthNoon(), classes);
    showInWindow(calendar);
    advance(0.3);
    EXPECT_EQ(calendar->monthSelectorView()->className(), "TintedSelector");
    EXPECT_EQ(calendar->monthSelectorView()->titleLabel()->text(), "2015年03月") << "its parts are made as usual";
    ASSERT_FALSE(calendar->monthViews().empty());
    for (const auto& [key, month] : calendar->monthViews()) EXPECT_EQ(month->className(), "TallMonth") << key;
    EXPECT_EQ(calendar->monthViewForMonth(day(2015, 3, 1))->dayViews().size(), 31u);
    calendar->didTapMonthForward();
    advance(0.3);
    // June is two months past the visible April, so it checks a month beyond the March view the
    // calendar opened with.
    EXPECT_EQ(calendar->monthViewForMonth(day(2015, 6, 1))->className(), "TallMonth") << "months made later too";

    // A name that is no subclass of the part (or no class at all) gets the default part.
    for (const char* name : {"UIView", "NoSuchClass"}) {
        SCOPED_TRACE(name);
        DSLCalendarViewClasses odd;
        odd.monthSelectorViewClass = name;
        odd.monthViewClass = name;
        // Checked straight after construction, with no window and no time passing. An unusable
        // name must still leave a working part.
        auto plain = std::make_shared<DSLCalendarView>(orv::makeRect(0, 0, 320, 568), placestest::marchTenthNoon(), odd);
        EXPECT_EQ(plain->monthSelectorView()->className(), "DSLCalendarMonthSelectorView");
        EXPECT_EQ(plain->monthViewForMonth(day(2015, 3, 1))->className(), "DSLCalendarMonthView");
    }
}

// Shows the picker with 15 to 16 March preselected and stores what its callback delivers. SetUp()
// returns while the calendar is still sliding in, so a test that needs touches must first advance
// the clock by 0.3 seconds.
class PickerTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        context = placestest::marchTenthNoon();
        window = std::make_shared<VXRDatePickerWindow>(orv::makeRect(0, 0, 320, 568), context);
        // The half past twelve is deliberate input: the dates handed back must be at midnight,
        // which shows that the time of day is dropped.
        window->setBeginDate(localDate(context, 2015, 3, 15, 12, 30));
        window->setEndDate(localDate(context, 2015, 3, 16, 12, 30));
        window->setWindowLevel(orv::UIWindowLevelAlert);
        window->makeKeyAndVisible();
        // Counts the calls as well as keeping the dates, so a callback that runs twice is noticed
        // even if it delivers the same days.
        window->show([this](std::optional<orv::Date> in, std::optional<orv::Date> out) {
            ++calls;
            checkIn = in;
            checkOut = out;
        });
    }
    void TearDown() override {
        // The window is hidden while the base fixture is still set up.
        window->setHidden(true);
        PlacesTest::TearDown();
    }
    // The application's count of requests to ignore touches: 1 during a slide and 0 after it.
    // Being a count, it also shows whether each request was matched by its release.
    int64_t lock() const { return orv::UIApplication::sharedApplication()->ignoringInteractionEventsCount(); }

    DSLCalendarContext context{fixedContext(0)};
    std::shared_ptr<VXRDatePickerWindow> window;
    int calls = 0;
    std::optional<orv::Date> checkIn, checkOut;
};

TEST_F(PickerTest, ConfirmHandsBackThePreselectedDaysAtMidnight) {
    EXPECT_EQ(lock(), 1);
    // The frame already has its final value while the slide is running: the calendar's bottom edge
    // rests on the window's, at 568.
    EXPECT_EQ(window->calView()->frame().origin.y, 568 - window->calView()->frame().size.height);
    advance(0.3);
    EXPECT_EQ(lock(), 0);
    window->calView()->buttonConfirmClicked();
    EXPECT_EQ(lock(), 1);
    // This direct call gets past the ignored touches, so the picker itself must discard it: the
    // count returns to 0 and the callback runs once.
    window->calView()->buttonConfirmClicked();  // a second tap while it slides away
    advance(0.3);
    EXPECT_EQ(lock(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(checkIn, localDate(context, 2015, 3, 15));
    EXPECT_EQ(checkOut, localDate(context, 2015, 3, 16));
    // Now the calendar's top edge is at the window's bottom, so it is wholly out of view.
    EXPECT_EQ(window->calView()->frame().origin.y, 568);
}

TEST_F(PickerTest, ATappedDayComesBackWithTheNextAndCancelWithNothing) {
    advance(0.3);
    auto view = window->calView()->dayViewForDay(day(2015, 3, 20));
    auto touch = orv::DeviceInput::touchDown(view, orv::makePoint(20, 20));
    ASSERT_TRUE(touch);
    orv::DeviceInput::touchUp(touch);
    window->calView()->buttonConfirmClicked();
    advance(0.3);
    EXPECT_EQ(checkIn, localDate(context, 2015, 3, 20));
    // The tap sets the 20th alone, and the minimum of one night adds the 21st as check-out.
    EXPECT_EQ(checkOut, localDate(context, 2015, 3, 21));

    // The same window can be shown again. The dates of the first round are still stored, so
    // finding them empty afterwards proves that cancelling called back with no dates.
    window->show([this](std::optional<orv::Date> in, std::optional<orv::Date> out) {
        ++calls;
        checkIn = in;
        checkOut = out;
    });
    advance(0.3);
    window->calView()->buttonCancelClicked();
    advance(0.3);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(checkIn);
    EXPECT_FALSE(checkOut);
    EXPECT_EQ(lock(), 0);
}

// With the desktop's pointer held down, the selection and the night count follow the drag
// before the button is let go, and the screen drawn shows them.
TEST_F(PickerTest, TheNightCountFollowsAPointerDragBeforeRelease) {
    advance(0.3);
    const auto& calendar = window->calView();
    auto centre = [&](int d) {
        auto view = calendar->dayViewForDay(day(2015, 3, d));
        const orv::Rect b = view->bounds();
        return view->convertPointToView(orv::makePoint(b.size.width / 2, b.size.height / 2), nullptr);
    };
    auto nights = [&] { return calendar->monthSelectorView()->countNightsLabel()->text(); };
    orv::ScreenCompositor compositor(2.0);
    // Draws the first full frame, so that the next update() reports just what has changed since.
    compositor.update();
    orv::PointerInput pointer;
    pointer.press(centre(10), 1.0);
    // Passes through the days one by one, with times running from 1.22 to 1.28 seconds, between
    // the press at 1.0 and the release at 1.5.
    for (int d = 11; d <= 14; ++d) pointer.move(centre(d), 1.0 + d * 0.02);
    // The drag must go to the day selection and not be taken over as scrolling.
    EXPECT_FALSE(pointer.isDraggingScrollView());
    ASSERT_TRUE(calendar->selectedRange());
    EXPECT_TRUE(isSameDay(calendar->selectedRange()->startDay(), day(2015, 3, 10)));
    EXPECT_TRUE(isSameDay(calendar->selectedRange()->endDay(), day(2015, 3, 14)));
    EXPECT_EQ(nights(), "4");
    // The frame drawn now differs where the count stands.
    const orv::Rect count = calendar->monthSelectorView()->countNightsLabel()->convertRectToView(
        calendar->monthSelectorView()->countNightsLabel()->bounds(), nullptr);
    bool countRedrawn = false;
    // Looks for a redrawn rectangle that overlaps the label. The label is in points and the
    // rectangles in pixels, hence the factor 2, the compositor's scale.
    for (const orv::PixelRect& r : compositor.update())
        countRedrawn = countRedrawn || (r.x <= count.origin.x * 2 + count.size.width * 2 && r.x + r.width >= count.origin.x * 2 &&
                                        r.y <= count.origin.y * 2 + count.size.height * 2 && r.y + r.height >= count.origin.y * 2);
    EXPECT_TRUE(countRedrawn);
    pointer.release(centre(14), 1.5);
    EXPECT_EQ(nights(), "4");
    // Letting go ends the drag but not the picking: the host hears nothing until a button is
    // clicked.
    EXPECT_EQ(calls, 0);
}

// The calendar lets past days be picked; the picker keeps the stay from today (10 March) on,
// whatever the finger does and whatever the host preselected.
TEST_F(PickerTest, AStayNeverBeginsBeforeToday) {
    struct Case {
        const char* name;
        // The preselected check-in and check-out, as days of March 2015.
        int preIn, preOut;
        std::vector<int> path;  // the days the finger passes, from press to lift; none: 确定 at once
        // The check-in and check-out expected after confirming.
        int in, out;
    };
    // A start before the 10th is raised to the 10th if the stay reaches beyond it: 8 to 12 becomes
    // 10 to 12. A touch that stays on past days leaves the preselected 15 to 16 alone. A
    // preselected 6 to 8 lies wholly in the past, so it becomes today plus the minimum night, 10
    // to 11. Pressing the 15th of 15 to 18 moves the start and keeps the 18th, which gives 10 to
    // 18.
    const Case cases[] = {
        {"tap on a past day", 15, 16, {5}, 15, 16},
        {"drag from the future into the past", 15, 16, {12, 11, 10, 9, 8}, 10, 12},
        {"drag over past days only", 15, 16, {8, 7, 6}, 15, 16},
        {"drag from the past into the future", 15, 16, {8, 9, 10, 11, 13}, 10, 13},
        {"the start dragged into the past", 15, 18, {15, 12, 9}, 10, 18},
        {"a preselected stay that has begun", 8, 12, {}, 10, 12},
        {"a preselected stay that has passed", 6, 8, {}, 10, 11},
    };
    // Takes the fixture's own window off the screen, as each case brings its own picker.
    window->setHidden(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = std::make_shared<VXRDatePickerWindow>(orv::makeRect(0, 0, 320, 568), context);
        picker->setBeginDate(localDate(context, 2015, 3, c.preIn, 9));
        picker->setEndDate(localDate(context, 2015, 3, c.preOut, 9));
        picker->setWindowLevel(orv::UIWindowLevelAlert);
        picker->makeKeyAndVisible();
        std::optional<orv::Date> in, out;
        picker->show([&](std::optional<orv::Date> a, std::optional<orv::Date> b) {
            in = a;
            out = b;
        });
        advance(0.3);
        const auto& calendar = picker->calView();
        auto centre = [&](int d) {
            auto view = calendar->dayViewForDay(day(2015, 3, d));
            return view->convertPointToView(orv::makePoint(view->bounds().size.width / 2, view->bounds().size.height / 2),
                                            nullptr);
        };
        if (!c.path.empty()) {
            auto first = calendar->dayViewForDay(day(2015, 3, c.path.front()));
            auto touch = orv::DeviceInput::touchDown(first, orv::makePoint(20, 20));
            ASSERT_TRUE(touch);
            // Starts at 1 because the first day was the press. A path of one day is therefore a
            // plain tap.
            for (size_t i = 1; i < c.path.size(); ++i) {
                orv::DeviceInput::touchMove(touch, centre(c.path[i]));
                const auto& during = calendar->selectedRange();
                ASSERT_TRUE(during);
                // The limit holds during the drag and not just at the lift: with the finger on the
                // 8th, the range shown must still begin on the 10th or later.
                EXPECT_GE(daysBetween(day(2015, 3, 10), during->startDay()), 0) << "over day " << c.path[i];
            }
            orv::DeviceInput::touchUp(touch);
        }
        calendar->buttonConfirmClicked();
        advance(0.3);
        // The stay was preselected at nine in the morning but comes back at midnight, as from any
        // confirmation.
        EXPECT_EQ(in, localDate(context, 2015, 3, c.in));
        EXPECT_EQ(out, localDate(context, 2015, 3, c.out));
        picker->setHidden(true);
    }
}

// The same press on the same day is refused during the slide and accepted once it has ended, so
// the refusal comes from the timing and not from the day or the point.
TEST_F(PickerTest, TouchesAreIgnoredWhileTheCalendarSlides) {
    auto view = window->calView()->dayViewForDay(day(2015, 3, 20));
    EXPECT_FALSE(orv::DeviceInput::touchDown(view, orv::makePoint(20, 20)));
    advance(0.3);
    EXPECT_TRUE(orv::DeviceInput::touchDown(view, orv::makePoint(20, 20)));
}

}  // namespace
