/*
 * Draws one month as week rows of day cells and shows on them which days are selected, past or
 * today. initWithMonth makes a cell for each day, places it and files it in a dictionary by its
 * date; the lookups and the selection update afterwards work from that dictionary. A cell keeps
 * its day, selection state and month flag, and its setters redraw it from these and the clock. The
 * free functions hold the column arithmetic, which the calendar's weekday header and its stacking
 * of months share, so that names, cells and months line up.
 */
#include "places/calendar/DSLCalendarMonthView.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"

namespace orv::places {

// ---- DSLCalendarDayView -----------------------------------------------------------------------

DSLCalendarDayView::DSLCalendarDayView(const orv::Rect& frame, DSLCalendarContext context)
    : orv::UIView(frame), context_(std::move(context)) {
    setBackgroundColor(orv::UIColor::whiteColor());
    selection_ = std::make_shared<orv::UIImageView>(orv::Rect{});
    selection_->setUserInteractionEnabled(false);
    addSubview(selection_);
    border_ = std::make_shared<orv::UIView>();
    border_->setBackgroundColor(orv::UIColor::colorWithWhite(227.0 / 255, 1));
    border_->setUserInteractionEnabled(false);
    addSubview(border_);
    number_ = std::make_shared<orv::UILabel>();
    number_->setBackgroundColor(orv::UIColor::clearColor());
    number_->setFont(orv::UIFont::boldSystemFontOfSize(17));
    number_->setUserInteractionEnabled(false);
    addSubview(number_);
    layoutSubviews();
}

void DSLCalendarDayView::setDay(const DSLDay& day) {
    ORV_DCHECK_MAIN_THREAD();
    // Turning the day into its date and back fills in the weekday and rolls over fields out of
    // range: 31 April becomes 1 May. The label and dayAsDate_ are then taken from the rolled day,
    // so the three agree.
    day_ = dslCalendarView_dayWithCalendar(dateOfDay(day, context_.calendar) , context_.calendar);
    dayAsDate_ = dateOfDay(day_, context_.calendar);
    labelText_ = std::to_string(day_.day);
    number_->setText(labelText_);
    redraw();
}

void DSLCalendarDayView::setSelectionState(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    selectionState_ = state;
    redraw();
}

void DSLCalendarDayView::setInCurrentMonth(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    inCurrentMonth_ = on;
    redraw();
}

bool DSLCalendarDayView::isCurrentDay() const {
    ORV_DCHECK_MAIN_THREAD();
    // Today is the day the clock reads on the calendar (a day of 23 or 25 hours included).
    return isSameDay(dslCalendarView_dayWithCalendar(context_.nowDate(), context_.calendar), day_);
}

bool DSLCalendarDayView::isBeforeCurrentDay() const {
    ORV_DCHECK_MAIN_THREAD();
    // Today's own 00:00 also lies before the clock's time, so today has to be excluded separately.
    return context_.nowDate() > dayAsDate_ && !isCurrentDay();
}

orv::UIColor DSLCalendarDayView::numberColor() const {
    ORV_DCHECK_MAIN_THREAD();
    // The order of the tests decides: a selected day is white whatever its month, and a day of a
    // neighbouring month stays pale even when it is today.
    if (selectionState_ >= 1 && selectionState_ <= 4) return orv::UIColor::whiteColor();
    if (!inCurrentMonth_) return orv::UIColor::colorWithWhite(227.0 / 255, 1);
    if (isCurrentDay()) return orv::UIColor::colorWithIntRed(251, 160, 37, 1);
    if (isBeforeCurrentDay()) return orv::UIColor::colorWithWhite(164.0 / 255, 1);
    return orv::UIColor::colorWithWhite(105.0 / 255, 1);
}

std::string DSLCalendarDayView::selectionImageName() const {
    ORV_DCHECK_MAIN_THREAD();
    switch (selectionState_) {
    case 1: return "DSLCalendarDaySelection";
    case 2: return "DSLCalendarDaySelection-left";
    case 3: return "DSLCalendarDaySelection-middle";
    case 4: return "DSLCalendarDaySelection-right";
    default: return "";
    }
}

// Ends each of the three setters. The clock is read here through numberColor, so a cell left alone
// over midnight keeps its colour until a setter runs again.
void DSLCalendarDayView::redraw() {
    const std::string image = selectionImageName();
    selection_->setImage(image.empty() ? nullptr : orv::UIImage::imageNamed(image));
    selection_->setHidden(image.empty());
    number_->setTextColor(numberColor());
    setNeedsLayout();
    setNeedsDisplay();
}

void DSLCalendarDayView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Rect b = bounds();
    selection_->setFrame(b);
    border_->setFrame(orv::makeRect(0, b.size.height - 1, b.size.width, 1));
    const orv::Size text = number_->sizeThatFits(orv::Size{0, 0});
    // Centres the number and rounds its origin up to whole points: text 19 wide in a cell of 46
    // gives 23 - 9.5 = 13.5, so x is 14.
    number_->setFrame(orv::makeRect(std::ceil(b.size.width / 2 - text.width / 2),
                                    std::ceil(b.size.height / 2 - text.height / 2), text.width, text.height));
}

// ---- DSLCalendarMonthView ---------------------------------------------------------------------

int32_t firstColumnOfMonth(const DSLDay& month, const orv::Calendar& calendar) {
    DSLDay first = month;
    first.day = 1;
    // The difference is negative when the month starts on a weekday numbered below the calendar's
    // first one: weekday 1 with first weekday 2 gives -1, which wraps to column 6.
    int32_t column = calendar.weekday(dateOfDay(first, calendar)) - calendar.firstWeekday();
    if (column < 0) column += 7;
    return column;
}

int32_t rowsOfMonth(const DSLDay& month, const orv::Calendar& calendar) {
    // The empty cells before day 1 count towards the rows: column 6 and 31 days make 37 cells, and
    // (37 + 6) / 7 is 6 rows, while column 0 and 28 days make 4.
    const int32_t cells = firstColumnOfMonth(month, calendar) + orv::civil::daysInMonth(month.year, month.month);
    return (cells + 6) / 7;
}

std::vector<double> columnWidths(double width, int32_t count) {
    std::vector<double> widths;
    if (count <= 0) return widths;
    const double each = std::floor(width / count);
    double left = width - each * count;
    for (int32_t i = 0; i < count; ++i) {
        double w = each;
        // Only whole points are handed out. For 320 over 7 columns, 45 each leaves 5, so five
        // columns get 46; for 320.5 the last half point goes to no column.
        if (left >= 1) {
            w += 1;
            left -= 1;
        }
        widths.push_back(w);
    }
    return widths;
}

DSLCalendarMonthView::DSLCalendarMonthView() : context_(DSLCalendarContext::current()) {}

DSLCalendarMonthView::DSLCalendarMonthView(const DSLDay& month, double width, DSLDayViewFactory dayViewClass,
                                           double dayViewHeight, DSLCalendarContext context)
    : context_(context) {
    initWithMonth(month, width, std::move(dayViewClass), dayViewHeight, std::move(context));
}

void DSLCalendarMonthView::initWithMonth(const DSLDay& month, double width, DSLDayViewFactory dayViewClass,
                                         double dayViewHeight, DSLCalendarContext context) {
    ORV_DCHECK_MAIN_THREAD();
    // A month is laid out once; a second pass would add a second set of cells over the first.
    if (!dayViewsDictionary_.empty()) return;
    month_ = month;
    width_ = width;
    rowHeight_ = dayViewHeight;
    context_ = std::move(context);
    setFrame(orv::makeRect(0, 0, width, dayViewHeight));
    month_.day = 1;
    const int32_t days = orv::civil::daysInMonth(month_.year, month_.month);
    // Reads width_, so the assignment above has to come first.
    const std::vector<double> widths = calculateColumnWidthsForColumnCount(7);
    int32_t column = firstColumnOfMonth(month_, context_.calendar);
    double x = 0;
    // Skips the empty cells before day 1; later rows start again at x 0 and column 0.
    for (int32_t i = 0; i < column; ++i) x += widths[static_cast<size_t>(i)];
    double y = 0;
    int32_t number = 1;
    while (number <= days) {
        // One pass fills one week row and stops at column 7 or after the last day. With 31 days
        // from column 6, the first row holds day 1 alone, four full rows take days 2 to 29 and the
        // sixth holds 30 and 31.
        for (; column < 7 && number <= days; ++column, ++number) {
            const double w = widths[static_cast<size_t>(column)];
            const orv::Rect frame = orv::makeRect(x, y, w, rowHeight_);
            auto view = dayViewClass ? dayViewClass(frame, context_) : std::make_shared<DSLCalendarDayView>(frame, context_);
            DSLDay day = month_;
            day.day = number;
            view->setDay(day);
            // The key comes from the day the view reports after setDay, so a lookup by view->day()
            // finds this same view.
            dayViewsDictionary_[dayViewKeyForDay(view->day())] = view;
            addSubview(view);
            x += w;
        }
        y += rowHeight_;
        x = 0;
        column = 0;
        ++rows_;
    }
    double total = 0;
    for (double w : widths) total += w;
    // Replaces the one-row frame set at the start: the height is all the rows, and the width is
    // the sum of the columns, which can be a fraction of a point less than the width asked for.
    setFrame(orv::makeRect(0, 0, total, y));
}

std::vector<double> DSLCalendarMonthView::calculateColumnWidthsForColumnCount(int32_t count) const {
    ORV_DCHECK_MAIN_THREAD();
    // Kept per width as well as per count: a calendar of another width must not get the
    // columns of the first one made.
    static std::mutex lock;
    static std::map<std::pair<double, int32_t>, std::vector<double>> cache;
    std::lock_guard guard(lock);
    // An empty entry means not worked out yet. A count of 0 or less gives an empty list, so it is
    // simply worked out again at each call. The caller gets a copy and holds no reference into the
    // shared map.
    auto& widths = cache[{width_, count}];
    if (widths.empty()) widths = columnWidths(width_, count);
    return widths;
}

std::string DSLCalendarMonthView::dayViewKeyForDay(const DSLDay& day) {
    char key[40];
    // The two-digit day makes the text order of the map's keys the order of the days, so dayViews
    // returns them from day 1 on; unpadded, "10" would come before "9".
    std::snprintf(key, sizeof key, "%lld-%02d-%02d", static_cast<long long>(day.year), day.month, day.day);
    return key;
}

std::vector<std::shared_ptr<DSLCalendarDayView>> DSLCalendarMonthView::dayViews() const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<DSLCalendarDayView>> views;
    for (const auto& [key, view] : dayViewsDictionary_) views.push_back(view);
    return views;
}

std::shared_ptr<DSLCalendarDayView> DSLCalendarMonthView::dayViewForDay(const DSLDay& day) const {
    ORV_DCHECK_MAIN_THREAD();
    auto it = dayViewsDictionary_.find(dayViewKeyForDay(day));
    return it == dayViewsDictionary_.end() ? nullptr : it->second;
}

void DSLCalendarMonthView::updateDaySelectionStatesForRange(const std::optional<DSLCalendarRange>& range) {
    ORV_DCHECK_MAIN_THREAD();
    for (const auto& [key, view] : dayViewsDictionary_) {
        const DSLDay& day = view->day();
        int32_t state = 0;
        // Without a range the states all go back to 0. For 10 to 12 the cells get 2, 3 and 4, for
        // 10 to 10 the one cell gets 1. A range that runs on into the next month leaves 3 on this
        // month's last day, since only the true ends get an end shape.
        if (range && range->containsDay(day)) {
            const bool first = isSameDay(range->startDay(), day), last = isSameDay(range->endDay(), day);
            state = first && last ? 1 : first ? 2 : last ? 4 : 3;
        }
        view->setSelectionState(state);
    }
}

}  // namespace orv::places
