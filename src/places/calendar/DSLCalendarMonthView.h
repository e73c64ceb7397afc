#pragma once
// The grid of one month and the cell of one day.
//
// DSLCalendarMonthView lays its days out in week rows of seven columns, starting in the column
// of the first day's weekday counted from the calendar's first weekday; a month takes 4 to 6
// rows. Cells before day 1 and after the last day stay empty. The columns share the width as
// evenly as whole points allow (320 / 7: 46 x 5 then 45 x 2).
//
// DSLCalendarDayView shows its number and its selection shape through subviews (a selection
// image, a bottom border line and the number label), so that screenshots show them; the
// number's colour tells selected (white), another month (white 227), today (RGB 251,160,37),
// before today (white 164) and later (white 105), first match wins.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/calendar/DSLCalendarRange.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::places {

class DSLCalendarDayView : public orv::UIView {
    ORV_CLASS(DSLCalendarDayView, orv::UIView)
public:
    // 0 not selected, 1 the only day of the range, 2 first day, 3 inner day, 4 last day.
    enum SelectionState : int32_t { NotSelected = 0, WholeSelection = 1, StartOfSelection = 2, WithinSelection = 3, EndOfSelection = 4 };

    DSLCalendarDayView(const orv::Rect& frame, DSLCalendarContext context);

    void setDay(const DSLDay& day);
    const DSLDay& day() const { return day_; }
    orv::Date dayAsDate() const { return dayAsDate_; }
    const std::string& labelText() const { return labelText_; }
    int32_t selectionState() const { return selectionState_; }
    void setSelectionState(int32_t state);
    bool inCurrentMonth() const { return inCurrentMonth_; }
    void setInCurrentMonth(bool on);
    bool isCurrentDay() const;
    bool isBeforeCurrentDay() const;

    // The colour the number is drawn in now.
    orv::UIColor numberColor() const;
    // The selection image shown ("" for none).
    std::string selectionImageName() const;
    const std::shared_ptr<orv::UILabel>& numberLabel() const { return number_; }

    void layoutSubviews() override;

private:
    void redraw();
    DSLCalendarContext context_;
    DSLDay day_;
    orv::Date dayAsDate_ = 0;
    std::string labelText_;
    int32_t selectionState_ = 0;
    bool inCurrentMonth_ = false;
    std::shared_ptr<orv::UIImageView> selection_;
    std::shared_ptr<orv::UIView> border_;
    std::shared_ptr<orv::UILabel> number_;
};

using DSLDayViewFactory = std::function<std::shared_ptr<DSLCalendarDayView>(const orv::Rect& frame, const DSLCalendarContext&)>;

class DSLCalendarMonthView : public orv::UIView {
    ORV_CLASS(DSLCalendarMonthView, orv::UIView)
public:
    DSLCalendarMonthView(const DSLDay& month, double width, DSLDayViewFactory dayViewClass, double dayViewHeight,
                         DSLCalendarContext context);
    // An empty month, as the class registry makes it; initWithMonth lays out its days.
    DSLCalendarMonthView();
    // Makes the month's day views, rows of `dayViewHeight` over `width` (once).
    void initWithMonth(const DSLDay& month, double width, DSLDayViewFactory dayViewClass, double dayViewHeight,
                       DSLCalendarContext context);

    const DSLDay& month() const { return month_; }
    void updateDaySelectionStatesForRange(const std::optional<DSLCalendarRange>& range);
    std::vector<std::shared_ptr<DSLCalendarDayView>> dayViews() const;
    std::shared_ptr<DSLCalendarDayView> dayViewForDay(const DSLDay& day) const;
    static std::string dayViewKeyForDay(const DSLDay& day);
    // Widths of `count` columns over this view's width, kept per width and count for the
    // process.
    std::vector<double> calculateColumnWidthsForColumnCount(int32_t count) const;
    int32_t rowCount() const { return rows_; }

private:
    DSLDay month_;
    double width_ = 0;
    double rowHeight_ = 0;
    DSLCalendarContext context_;
    int32_t rows_ = 0;
    std::map<std::string, std::shared_ptr<DSLCalendarDayView>> dayViewsDictionary_;
};

// The first column of a month: its first day's weekday counted from the first weekday.
int32_t firstColumnOfMonth(const DSLDay& month, const orv::Calendar& calendar);
// Week rows a month takes.
int32_t rowsOfMonth(const DSLDay& month, const orv::Calendar& calendar);
// floor(width / count) each, the points left over one each to the first columns.
std::vector<double> columnWidths(double width, int32_t count);

}  // namespace orv::places
