/*
 * Lets the user pick a range of days by touch on a calendar that slides from month to month. The
 * view stacks five month grids, two on each side of the visible month, in a content view and moves
 * it behind a clipping container. Touches are mapped to a day cell, turned into a proposed range
 * that the delegate may change, and stored by setSelectedRange, which passes the range to the
 * months and the night count. Month changes go through setVisibleMonth to positionViewsForMonth,
 * which makes, places and drops the months and resizes the whole view.
 */
#include "places/calendar/DSLCalendarView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "places/PlaceViews.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

// ---- DSLCalendarMonthSelectorView -------------------------------------------------------------

std::shared_ptr<DSLCalendarMonthSelectorView> DSLCalendarMonthSelectorView::view(const DSLCalendarContext& context) {
    return std::make_shared<DSLCalendarMonthSelectorView>(context);
}

// Gives only the frame, since a part made by the class registry gets no arguments; initWithContext
// must follow to fill it.
DSLCalendarMonthSelectorView::DSLCalendarMonthSelectorView() : orv::UIView(orv::makeRect(0, 0, 320, 80)) {}

DSLCalendarMonthSelectorView::DSLCalendarMonthSelectorView(const DSLCalendarContext& context)
    : DSLCalendarMonthSelectorView() {
    initWithContext(context);
}

void DSLCalendarMonthSelectorView::initWithContext(const DSLCalendarContext& context) {
    ORV_DCHECK_MAIN_THREAD();
    // The back button doubles as the sign that the header is filled, here and in layoutSubviews,
    // so a second call adds nothing.
    if (backButton_) return;
    setBackgroundColor(orv::UIColor::whiteColor());
    backButton_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 44, 44));
    backButton_->setTitle(std::string("‹"), orv::UIControlStateNormal);
    backButton_->setTitleColor(rgb(0xF39C11), orv::UIControlStateNormal);
    backButton_->setAccessibilityLabel("上个月");
    addSubview(backButton_);
    forwardButton_ = std::make_shared<orv::UIButton>(orv::makeRect(276, 0, 44, 44));
    forwardButton_->setTitle(std::string("›"), orv::UIControlStateNormal);
    forwardButton_->setTitleColor(rgb(0xF39C11), orv::UIControlStateNormal);
    forwardButton_->setAccessibilityLabel("下个月");
    addSubview(forwardButton_);
    titleLabel_ = clearLabel("", 17, 0x333333);
    titleLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    addSubview(titleLabel_);
    nightsBefore_ = clearLabel("共", 12, 0xA4A4A4);
    nightsAfter_ = clearLabel("晚", 12, 0xA4A4A4);
    countNightsLabel_ = clearLabel("0", 14, 0xF39C11);
    for (const auto& label : {nightsBefore_, countNightsLabel_, nightsAfter_}) addSubview(label);

    // Each column's name: seven days from today, each filed under its weekday's column.
    const orv::DateFormatter names("EEE", context.calendar.timeZone());
    std::vector<std::string> byColumn(7);
    const orv::Date now = context.nowDate();
    // Seven days in a row meet each weekday once, so each column gets one name. The column is
    // counted as in firstColumnOfMonth, which puts the names over the right cells.
    for (int i = 0; i < 7; ++i) {
        const orv::Date date = context.calendar.dateByAddingDays(now, i);
        int column = context.calendar.weekday(date) - context.calendar.firstWeekday();
        if (column < 0) column += 7;
        std::string name = names.stringFromDate(date);
        // Upper-cases ASCII letters only. Bytes from 0x80 up belong to multi-byte UTF-8
        // characters, and changing one of them could spoil the character.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c); });
        byColumn[static_cast<size_t>(column)] = name;
    }
    for (int tag = 0; tag < 7; ++tag) {
        auto label = clearLabel(byColumn[static_cast<size_t>(tag)], 12, 0x696969);
        label->setTextAlignment(orv::NSTextAlignment::Center);
        // The tag is the column's index; layoutSubviews uses it to look up the width.
        label->setTag(tag);
        dayLabels_.push_back(label);
        addSubview(label);
    }
    line_ = std::make_shared<orv::UIView>();
    line_->setBackgroundColor(orv::UIColor::colorWithWhite(205.0 / 255, 1));
    addSubview(line_);
    layoutSubviews();
}

void DSLCalendarMonthSelectorView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // A layout can come before initWithContext, when the subviews below are still null.
    if (!backButton_) return;
    const double W = bounds().size.width, H = bounds().size.height;
    fr::setFrameX(forwardButton_, W - 44);
    titleLabel_->setFrame(orv::makeRect(44, 0, W - 88, 34));
    fitToText(*nightsBefore_);
    fitToText(*countNightsLabel_);
    fitToText(*nightsAfter_);
    // The 8 is the two gaps of 4 between the three labels. With widths 12, 8 and 12 the total is
    // 40, so at a width of 320 they start at x 140, 156 and 168.
    const double total = fr::frameWidth(nightsBefore_) + fr::frameWidth(countNightsLabel_) + fr::frameWidth(nightsAfter_) + 8;
    double x = (W - total) / 2;
    for (const auto& label : {nightsBefore_, countNightsLabel_, nightsAfter_}) {
        fr::setFrameX(label, x);
        fr::setCenterY(label, 44);
        x += fr::frameWidth(label) + 4;
    }
    // The same split as the month grids use, so each name is exactly as wide as the column under
    // it.
    const std::vector<double> widths = columnWidths(W, 7);
    double left = 0;
    for (const auto& label : dayLabels_) {
        const double w = widths[static_cast<size_t>(label->tag())];
        label->setFrame(orv::makeRect(left, 58, w, 20));
        left += w;
    }
    line_->setFrame(orv::makeRect(0, H - 1, W, 1));
}

// ---- DSLCalendarDayCalloutView ----------------------------------------------------------------

std::shared_ptr<DSLCalendarDayCalloutView> DSLCalendarDayCalloutView::view() {
    return std::make_shared<DSLCalendarDayCalloutView>();
}

DSLCalendarDayCalloutView::DSLCalendarDayCalloutView() : orv::UIView(orv::makeRect(0, 0, 46, 88)) {
    setUserInteractionEnabled(false);
    titleLabel_ = clearLabel("", 24, 0xFFFFFF);
    titleLabel_->setFont(orv::UIFont::boldSystemFontOfSize(24));
    titleLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    titleLabel_->setFrame(orv::makeRect(0, 12, 46, 36));
    titleLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    addSubview(titleLabel_);
}

void DSLCalendarDayCalloutView::configureForDay(const DSLDay& day) {
    ORV_DCHECK_MAIN_THREAD();
    // The background is made at the first use and put at index 0, below the number. Its flexible
    // size lets it follow the larger frame set at the end.
    if (!imageView_) {
        imageView_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("DSLCalendarDayCallout"));
        imageView_->setFrame(bounds());
        imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
        insertSubview(imageView_, 0);
    }
    titleLabel_->setText(std::to_string(day.day));
    orv::Rect frame = this->frame();
    // Enlarges the frame the view has now, so the caller must set a fresh one before each call or
    // the callout grows by 30 every time. A frame of 46 x 88 at (100, 200) becomes 76 x 99 at (85,
    // 189): it widens evenly to both sides, and the bottom edge stays at 288.
    frame.origin.x -= 15;
    frame.size.width += 30;
    if (frame.size.height < 99) {
        frame.origin.y -= 99 - frame.size.height;
        frame.size.height = 99;
    }
    setFrame(frame);
}

// ---- DSLCalendarView --------------------------------------------------------------------------

DSLCalendarView::DSLCalendarView(const orv::Rect& frame, DSLCalendarContext context, DSLCalendarViewClasses classes)
    : orv::UIView(frame), context_(std::move(context)), classes_(std::move(classes)) {
    const double W = frame.size.width, H = frame.size.height;
    visibleMonth_ = dslCalendarView_monthWithCalendar(context_.nowDate(), context_.calendar);

    monthSelectorView_ = makeMonthSelectorView();
    fr::setFrameWidth(monthSelectorView_, W);
    monthSelectorView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleBottomMargin);
    addSubview(monthSelectorView_);
    onTouchUpInside(monthSelectorView_->backButton(), this, [this] { didTapMonthBack(); });
    onTouchUpInside(monthSelectorView_->forwardButton(), this, [this] { didTapMonthForward(); });

    const double top = fr::frameYAndHeight(monthSelectorView_);
    monthContainerView_ = std::make_shared<orv::UIView>(orv::makeRect(0, top, W, H - top));
    // The content view is as tall as five months, so clipping is what limits the display to the
    // visible month and its edge weeks.
    monthContainerView_->setClipsToBounds(true);
    addSubview(monthContainerView_);
    monthContainerViewContentView_ = std::make_shared<orv::UIView>(monthContainerView_->bounds());
    monthContainerView_->addSubview(monthContainerViewContentView_);

    // The y is provisional; positionViewsForMonth moves the bar below the grid once the height is
    // known.
    bottomView_ = std::make_shared<orv::UIView>(orv::makeRect(0, fr::frameY(monthContainerView_), W, kBottomBarHeight));
    bottomView_->setBackgroundColor(orv::UIColor::whiteColor());
    auto makeButton = [&](double x, const char* title, orv::UIColor color, const char* image) {
        auto button = std::make_shared<orv::UIButton>(orv::makeRect(x, 7.5, 148, 35));
        button->setTitle(std::string(title), orv::UIControlStateNormal);
        button->setTitleColor(color, orv::UIControlStateNormal);
        button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(19));
        button->setBackgroundImage(orv::UIImage::imageNamed(image), orv::UIControlStateNormal);
        bottomView_->addSubview(button);
        return button;
    };
    // Two buttons of 148 take 296, and a quarter of what is left goes on each side of each button.
    // At a width of 320 that quarter is 6: the first button starts at 6 and the second at 166,
    // ending at 314.
    cancelButton_ = makeButton((W - 296) / 4, "取消", orv::UIColor::colorWithIntRed(251, 160, 37, 1),
                               "DSLCalendarButtonCancelBackground");
    confirmButton_ = makeButton(3 * (W - 296) / 4 + 148, "确定", orv::UIColor::whiteColor(),
                                "DSLCalendarButtonConfirmBackground");
    onTouchUpInside(cancelButton_, this, [this] { buttonCancelClicked(); });
    onTouchUpInside(confirmButton_, this, [this] { buttonConfirmClicked(); });
    addSubview(bottomView_);

    updateMonthLabelMonth(visibleMonth_);
    // Before the first positioning there are no months to update, so this sets the night count to
    // 0. The months made next take the stored range themselves.
    setSelectedRange(std::nullopt);
    // The same month twice means no direction: the layout is done without a slide, and the
    // delegate hears nothing of a month change.
    positionViewsForMonth(visibleMonth_, visibleMonth_, false);
}

// The completion of a slide may run after the view is gone; it holds its own share of this flag
// and checks it before touching the view.
DSLCalendarView::~DSLCalendarView() { *alive_ = false; }

namespace {

// A part of the class named, made by the registry; the default class when the name is not a
// registered subclass of it (logged: a misspelt name should not cost the calendar its part).
template <class Part>
std::shared_ptr<Part> makePart(const std::string& name) {
    // The default class needs no registry. For another name, a failed creation also ends in the
    // log line and the default part, so the result is not null.
    if (name != Part::staticClassName()) {
        if (orv::ClassRegistry::isSubclassOf(name, Part::staticClassName()))
            if (auto part = orv::ClassRegistry::create<Part>(name)) return part;
        orv::logError("DSLCalendarView", "no class " + name + " of " + Part::staticClassName() + " to make");
    }
    return std::make_shared<Part>();
}

}  // namespace

std::shared_ptr<DSLCalendarMonthSelectorView> DSLCalendarView::makeMonthSelectorView() const {
    auto view = makePart<DSLCalendarMonthSelectorView>(classes_.monthSelectorViewClass);
    // The part arrives empty from its default constructor; the buttons and labels that the
    // constructor asks for next exist only after this call.
    view->initWithContext(context_);
    return view;
}

std::shared_ptr<DSLCalendarMonthView> DSLCalendarView::makeMonthView(const DSLDay& month, double rowHeight) const {
    auto view = makePart<DSLCalendarMonthView>(classes_.monthViewClass);
    view->initWithMonth(month, bounds().size.width, classes_.dayViewClass, rowHeight, context_);
    return view;
}

// Serves for lookup only. As text the keys do not sort by date: "2024.10" comes before "2024.2".
std::string DSLCalendarView::monthKey(const DSLDay& month) {
    return std::to_string(month.year) + "." + std::to_string(month.month);
}

std::shared_ptr<DSLCalendarMonthView> DSLCalendarView::monthViewForMonth(const DSLDay& month) const {
    ORV_DCHECK_MAIN_THREAD();
    auto it = monthViews_.find(monthKey(month));
    return it == monthViews_.end() ? nullptr : it->second;
}

std::shared_ptr<DSLCalendarDayView> DSLCalendarView::dayViewForDay(const DSLDay& day) const {
    ORV_DCHECK_MAIN_THREAD();
    // Null also for a day whose month is not among those kept, which are the five around the
    // visible month.
    if (auto own = monthViewForMonth(day))
        if (auto view = own->dayViewForDay(day)) return view;
    return nullptr;
}

void DSLCalendarView::updateMonthLabelMonth(const DSLDay& month) {
    const orv::DateFormatter title("yyyy'年'MM'月'", context_.calendar.timeZone());
    monthSelectorView_->titleLabel()->setText(title.stringFromDate(dateOfDay(month, context_.calendar)));
}

void DSLCalendarView::setSelectedRange(const std::optional<DSLCalendarRange>& range) {
    ORV_DCHECK_MAIN_THREAD();
    selectedRange_ = range;
    // Reaches only the months that exist now; positionViewsForMonth gives the stored range to
    // those it makes later. The delegate is not told here, so it can be asked first and informed
    // at the end of a touch.
    for (const auto& [key, view] : monthViews_) view->updateDaySelectionStatesForRange(range);
    monthSelectorView_->countNightsLabel()->setText(std::to_string(range ? range->days() : 0));
    // The count is sized to its text and centred with its two neighbours, so going from 9 to 10
    // nights moves all three labels.
    monthSelectorView_->setNeedsLayout();
    monthSelectorView_->setNeedsDisplay();
}

void DSLCalendarView::setVisibleMonth(const DSLDay& month, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Has to be read before visibleMonth_ changes, because the direction of the slide comes from
    // comparing the two.
    const DSLDay fromMonth = visibleMonth_;
    // Through the month's date, so that month 0 or 13 rolls into the neighbouring year.
    visibleMonth_ = dslCalendarView_monthWithCalendar(dateOfDay(monthByAddingMonths(month, 0, context_.calendar), context_.calendar),
                                                      context_.calendar);
    updateMonthLabelMonth(visibleMonth_);
    positionViewsForMonth(visibleMonth_, fromMonth, animated);
}

void DSLCalendarView::didTapMonthBack() {
    ORV_DCHECK_MAIN_THREAD();
    DSLDay month = visibleMonth_;
    // May give month 0, which setVisibleMonth turns into December of the year before.
    month.month -= 1;
    setVisibleMonth(month, true);
}

void DSLCalendarView::didTapMonthForward() {
    ORV_DCHECK_MAIN_THREAD();
    DSLDay month = visibleMonth_;
    month.month += 1;
    setVisibleMonth(month, true);
}

void DSLCalendarView::buttonCancelClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->didClickButtonCancel(*this);
}

void DSLCalendarView::buttonConfirmClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->didClickButtonConfirm(*this);
}

// Stacks the five months around `month`, drops the others, then slides from the old month's place
// to the new one and fits the heights. With weeks from Monday and June 2024 as the month, the tops
// from April on are 0, 4, 8, 13 and 17 rows. June rests at 8 rows down and shows 6: its own 5 and
// the first week of July, which begins on a Monday.
void DSLCalendarView::positionViewsForMonth(const DSLDay& month, const DSLDay& fromMonth, bool animated) {
    const orv::Calendar& calendar = context_.calendar;
    const double R = kRowHeight;
    const orv::Date target = dateOfDay(month, calendar), old = dateOfDay(fromMonth, calendar);
    const int c = target < old ? -1 : target > old ? 1 : 0;
    const double duration = c != 0 && animated ? 0.3 : 0;

    double y = 0, rest = 0, restHeight = 0, start = 0;
    std::vector<std::shared_ptr<DSLCalendarMonthView>> active;
    for (int offset = -2; offset <= 2; ++offset) {
        const DSLDay m = monthByAddingMonths(month, offset, calendar);
        const bool beginsOnFirstWeekday = firstColumnOfMonth(m, calendar) == 0;
        // A month that starts in mid-week shares that week's row with the month before, so it
        // moves up one row and its cells fill the columns the other left empty.
        if (!beginsOnFirstWeekday) y -= R;
        auto view = monthViewForMonth(m);
        if (!view) {
            // A new month needs the stored range at once, since setSelectedRange reached only the
            // months made before it.
            view = makeMonthView(m, R);
            view->updateDaySelectionStatesForRange(selectedRange_);
            monthViews_[monthKey(m)] = view;
            monthContainerViewContentView_->addSubview(view);
        }
        active.push_back(view);
        // Done for kept and new months alike, so the stacking order follows the dates and not the
        // order in which the views were made.
        monthContainerViewContentView_->bringSubviewToFront(view.get());
        view->setFrame(orv::makeRect(0, y, fr::frameWidth(view), fr::frameHeight(view)));
        y += fr::frameHeight(view);
        if (offset == 0) {
            rest = fr::frameY(view);
            restHeight = fr::frameHeight(view);
            // When the visible month starts a fresh row, no day of the month before would show;
            // one more row above brings in its last week.
            if (beginsOnFirstWeekday) {
                restHeight += R;
                rest -= R;
            }
        }
        // The same at the lower edge: a next month that starts a fresh row shares no week with the
        // visible one, so its first week is added.
        if (offset == 1 && beginsOnFirstWeekday) restHeight += R;
        // Finds where the old month rested: the next one when going back, the previous one when
        // going forward. From May to June in the example, start is 4 rows and rest is 8. A jump
        // over several months also starts from the direct neighbour.
        if ((offset == 1 && c == -1) || (offset == -1 && c == 1))
            start = fr::frameY(view) - (beginsOnFirstWeekday ? R : 0);
    }

    fr::setFrameHeight(monthContainerViewContentView_, fr::frameYAndHeight(active.back()));
    // Runs after all five are placed, so views still in use are kept. erase returns the next
    // position, which is why the loop advances only in the other branch.
    for (auto it = monthViews_.begin(); it != monthViews_.end();) {
        if (std::find(active.begin(), active.end(), it->second) == active.end()) {
            it->second->removeFromSuperview();
            it = monthViews_.erase(it);
        } else {
            ++it;
        }
    }
    // The five months were stacked anew, so the old offset no longer fits. Moving to start without
    // animation puts the old month where the user last saw it.
    if (c != 0) fr::setFrameY(monthContainerViewContentView_, -start);

    // Blocks touches during the slide, so that no drag or second month change starts on moving
    // cells. The completion turns them on again even when the animation was cut short.
    setUserInteractionEnabled(false);
    const DSLDay targetCopy = month;
    orv::UIView::animateWithDuration(
        duration, 0, 0,
        [&] {
            // Index 2 is offset 0, the visible month; the days of the other four get the pale
            // colour.
            for (size_t i = 0; i < active.size(); ++i)
                for (const auto& day : active[i]->dayViews()) day->setInCurrentMonth(i == 2);
            fr::setFrameY(monthContainerViewContentView_, -rest);
            fr::setFrameHeight(monthContainerView_, restHeight);
            const double height = fr::frameYAndHeight(monthContainerView_) + fr::frameHeight(bottomView_);
            fr::setFrameHeight(this, height);
            if (!disableKeepingPositionAtBottom_) {
                // Keeps the view's bottom edge on the parent's, so a month with more rows grows
                // upward. Without a parent, as during construction, the position is left alone.
                if (auto parent = superview()) fr::setFrameY(this, parent->bounds().size.height - height);
                setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
            }
            fr::setFrameY(bottomView_, height - fr::frameHeight(bottomView_));
            // Told inside the animation block, after the new frame is set and with the duration,
            // so the delegate can read the final size and move its own views in step.
            if (c != 0)
                if (auto d = delegate()) d->calendarViewWillChangeToVisibleMonth(*this, targetCopy, duration);
        },
        [this, alive = alive_, c, targetCopy](bool finished) {
            if (!*alive) return;
            setUserInteractionEnabled(true);
            if (finished && c != 0)
                if (auto d = delegate()) d->calendarViewDidChangeToVisibleMonth(*this, targetCopy);
        });
}

std::shared_ptr<DSLCalendarDayView> DSLCalendarView::dayViewForTouches(const orv::UITouchSet& touches,
                                                                       const orv::UIEvent& event) const {
    // Only a single finger selects; a second one anywhere in the event makes the result null,
    // which the callers treat as leaving the grid.
    if (touches.size() != 1 || event.allTouches().size() > 1) return nullptr;
    const orv::Point location = touches.front()->locationInView(this);
    const orv::Rect container = monthContainerView_->frame();
    // The month grids reach beyond the clipped container, so without this test a touch on the
    // header or the bottom bar could hit a hidden day.
    if (!orv::rectContainsPoint(container, location)) return nullptr;
    for (const auto& [key, monthView] : monthViews_) {
        const orv::Point inMonth = convertPointToView(location, monthView.get());
        // The hit may be a subview inside a cell, so the search climbs to the cell and stops at
        // the month. In a shared week row the month without a cell at that place yields nothing,
        // and the loop goes on to the other.
        for (auto view = monthView->hitTest(inMonth); view && view.get() != monthView.get(); view = view->superview())
            if (auto day = std::dynamic_pointer_cast<DSLCalendarDayView>(view)) return day;
    }
    return nullptr;
}

std::optional<DSLCalendarRange> DSLCalendarView::proposeToDelegate(const DSLDay& day,
                                                                   const std::optional<DSLCalendarRange>& proposed) {
    // The answer replaces the proposal: the delegate can shorten or shift the range, or clear it
    // by returning none. Without a delegate the proposal stands.
    if (auto d = delegate()) return d->calendarViewDidDragToDay(*this, day, proposed);
    return proposed;
}

void DSLCalendarView::endDrag() {
    // The start day marks a drag in progress. The fixed day may keep its old value, because it is
    // read only while the start day is set.
    draggingStartDay_.reset();
    positionCalloutViewForDayView(nullptr);
}

void DSLCalendarView::touchesBegan(const orv::UITouchSet& touches, const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    auto dayView = dayViewForTouches(touches, event);
    if (!dayView) {
        endDrag();
        return;
    }
    const DSLDay day = dayView->day();
    draggingStartDay_ = day;
    draggingFixedDay_ = day;
    draggedOffStartDay_ = false;
    std::optional<DSLCalendarRange> proposed = selectedRange_;
    // With 10 to 14 selected, a touch on 10 holds 14 fixed and leaves the range as it is, so
    // moving to 12 gives 12 to 14. A touch on 12 starts a new range of 12 to 12, with 12 as the
    // fixed day.
    if (selectedRange_ && (isSameDay(day, selectedRange_->startDay()) || isSameDay(day, selectedRange_->endDay()))) {
        // A touch on an end of the range moves that end; the other one stays.
        draggingFixedDay_ = isSameDay(day, selectedRange_->startDay()) ? selectedRange_->endDay() : selectedRange_->startDay();
    } else {
        proposed = DSLCalendarRange(day, day, context_.calendar);
    }
    setSelectedRange(proposeToDelegate(day, proposed));
    positionCalloutViewForDayView(dayView);
}

std::shared_ptr<DSLCalendarDayView> DSLCalendarView::dayViewOfDrag(const orv::UITouchSet& touches,
                                                                   const orv::UIEvent& event) {
    // No drag has begun, or an earlier move already ended it, so later events of the same touch do
    // nothing.
    if (!draggingStartDay_) return nullptr;
    auto dayView = dayViewForTouches(touches, event);
    // A finger off the grid ends the drag; the range stays as it was.
    if (!dayView) endDrag();
    return dayView;
}

void DSLCalendarView::touchesMoved(const orv::UITouchSet& touches, const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    auto dayView = dayViewOfDrag(touches, event);
    if (!dayView) return;
    const DSLDay day = dayView->day();
    const DSLDay fixed = *draggingFixedDay_;
    // Puts the two days in date order, since containsDate needs the start first. With 14 fixed,
    // moving to 12 gives 12 to 14, and crossing over to 16 gives 14 to 16.
    const bool before = dayView->dayAsDate() < dateOfDay(fixed, context_.calendar);
    std::optional<DSLCalendarRange> proposed =
        before ? DSLCalendarRange(day, fixed, context_.calendar) : DSLCalendarRange(fixed, day, context_.calendar);
    setSelectedRange(proposeToDelegate(day, proposed));
    // Stays true when the finger comes back, so dragging from 10 to 12 and back to 10 is not taken
    // for a tap.
    if (!isSameDay(day, *draggingStartDay_)) draggedOffStartDay_ = true;
    positionCalloutViewForDayView(dayView);
}

void DSLCalendarView::touchesEnded(const orv::UITouchSet& touches, const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    auto dayView = dayViewOfDrag(touches, event);
    if (!dayView) return;
    const DSLDay day = dayView->day();
    // A tap selects that one day, also on an end of a longer range, which touchesBegan had left
    // whole: tapping 10 in 10 to 14 leaves 10 to 10. It is set without asking the delegate.
    if (!draggedOffStartDay_ && isSameDay(*draggingStartDay_, day))
        setSelectedRange(DSLCalendarRange(day, day, context_.calendar));
    // Takes the callout away before a month change moves the cell it points to.
    endDrag();

    // Releasing on a neighbouring month's day turns one month towards it, unless the delegate
    // declines; with no delegate it turns.
    if (day.year != visibleMonth_.year || day.month != visibleMonth_.month) {
        DSLDay dayMonth = day;
        dayMonth.day = 1;
        auto d = delegate();
        if (!d || d->calendarViewShouldAnimateDragToMonth(*this, dayMonth)) {
            if (dayView->dayAsDate() < dateOfDay(visibleMonth_, context_.calendar))
                didTapMonthBack();
            else
                didTapMonthForward();
        }
    }

    // Keeps the start and moves the end: with a minimum of 1 night, 10 to 10 becomes 10 to 11. It
    // comes last among the range changes, so the delegate below gets the final range, or none if
    // the selection was cleared.
    if (selectedRange_ && selectedRange_->days() < minNightsCount_) {
        const DSLDay start = selectedRange_->startDay();
        setSelectedRange(DSLCalendarRange(start, dayByAddingDays(start, minNightsCount_, context_.calendar), context_.calendar));
    }
    if (auto d = delegate()) d->calendarViewDidSelectRange(*this, selectedRange_);
}

void DSLCalendarView::touchesCancelled(const orv::UITouchSet&, const orv::UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    // A touch the system took away is a finger that left: the range stays as it was.
    if (draggingStartDay_) endDrag();
}

void DSLCalendarView::positionCalloutViewForDayView(const std::shared_ptr<DSLCalendarDayView>& dayView) {
    if (!dayView) {
        // Only taken off the screen; the object is kept for the next drag.
        if (dayCalloutView_) dayCalloutView_->removeFromSuperview();
        return;
    }
    if (!showDayCalloutView_) return;
    orv::Rect frame = dayView->convertRectToView(dayView->bounds(), this);
    // Covers the cell and the space of one cell above it, where the number shows clear of the
    // finger: a cell at y 200 and 44 high gives y 156 and height 88. The frame is set afresh
    // before configureForDay, which enlarges it.
    frame.origin.y -= frame.size.height;
    frame.size.height *= 2;
    if (!dayCalloutView_) dayCalloutView_ = DSLCalendarDayCalloutView::view();
    dayCalloutView_->setFrame(frame);
    dayCalloutView_->configureForDay(dayView->day());
    addSubview(dayCalloutView_);  // already here: brought to the front
}

}  // namespace orv::places
