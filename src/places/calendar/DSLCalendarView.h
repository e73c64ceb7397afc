#pragma once
// DSLCalendarView: the hotel-date calendar. A month selector (title, back and forward, the
// night count, the weekday names), a month grid that slides from month to month with
// neighbouring months sharing their boundary week rows, and a bar with 取消 and 确定. Days are
// chosen by tapping or dragging; a callout with the day number floats over the finger; when
// the finger lifts on a day the minimum number of nights is applied and the delegate hears
// the range. A touch that leaves the grid ends the drag and keeps the range as it was.
//
// The calendar, its time zone, its first weekday and the clock come from the context given
// at creation (the device's by default).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/calendar/DSLCalendarMonthView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEvent.h"

namespace orv::places {

class DSLCalendarView;

// Every operation is optional: the defaults are what the calendar does without an answer.
class DSLCalendarViewDelegate {
public:
    virtual ~DSLCalendarViewDelegate() = default;
    virtual void calendarViewDidSelectRange(DSLCalendarView& calendar, const std::optional<DSLCalendarRange>& range) {}
    // Answers the range to select in place of the proposed one.
    virtual std::optional<DSLCalendarRange> calendarViewDidDragToDay(DSLCalendarView& calendar, const DSLDay& day,
                                                                     const std::optional<DSLCalendarRange>& proposed) {
        return proposed;
    }
    virtual bool calendarViewShouldAnimateDragToMonth(DSLCalendarView& calendar, const DSLDay& month) { return true; }
    virtual void calendarViewWillChangeToVisibleMonth(DSLCalendarView& calendar, const DSLDay& month, double duration) {}
    virtual void calendarViewDidChangeToVisibleMonth(DSLCalendarView& calendar, const DSLDay& month) {}
    virtual void didClickButtonCancel(DSLCalendarView& calendar) {}
    virtual void didClickButtonConfirm(DSLCalendarView& calendar) {}
};

class DSLCalendarMonthSelectorView : public orv::UIView {
    ORV_CLASS(DSLCalendarMonthSelectorView, orv::UIView)
public:
    // The selector as its layout file would make it, 320 x 80 (its owner stretches the width).
    static std::shared_ptr<DSLCalendarMonthSelectorView> view(const DSLCalendarContext& context);
    // An empty selector, as the class registry makes it; initWithContext makes its parts.
    DSLCalendarMonthSelectorView();
    explicit DSLCalendarMonthSelectorView(const DSLCalendarContext& context);
    // Makes the buttons, labels and weekday names (once; a second call changes nothing).
    void initWithContext(const DSLCalendarContext& context);

    const std::shared_ptr<orv::UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<orv::UIButton>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UILabel>& countNightsLabel() const { return countNightsLabel_; }
    const std::vector<std::shared_ptr<orv::UILabel>>& dayLabels() const { return dayLabels_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<orv::UIButton> backButton_, forwardButton_;
    std::shared_ptr<orv::UILabel> titleLabel_, countNightsLabel_, nightsBefore_, nightsAfter_;
    std::vector<std::shared_ptr<orv::UILabel>> dayLabels_;
    std::shared_ptr<orv::UIView> line_;
};

class DSLCalendarDayCalloutView : public orv::UIView {
    ORV_CLASS(DSLCalendarDayCalloutView, orv::UIView)
public:
    static std::shared_ptr<DSLCalendarDayCalloutView> view();
    DSLCalendarDayCalloutView();
    void configureForDay(const DSLDay& day);
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<orv::UILabel> titleLabel_;
    std::shared_ptr<orv::UIImageView> imageView_;
};

// The classes a calendar makes its parts of. The month selector and the month views are made
// by the class registry from these names (a registered subclass of the default each); the
// day views by the factory. The calendar takes them at creation, because it makes its first
// months while it is being made.
struct DSLCalendarViewClasses {
    std::string monthSelectorViewClass = "DSLCalendarMonthSelectorView";
    std::string monthViewClass = "DSLCalendarMonthView";
    DSLDayViewFactory dayViewClass;  // empty: DSLCalendarDayView
};

class DSLCalendarView : public orv::UIView, public orv::UITouchHandler {
    ORV_CLASS(DSLCalendarView, orv::UIView)
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kBottomBarHeight = 50;

    explicit DSLCalendarView(const orv::Rect& frame = orv::makeRect(0, 0, 320, 200),
                             DSLCalendarContext context = DSLCalendarContext::current(),
                             DSLCalendarViewClasses classes = {});
    ~DSLCalendarView() override;

    const DSLCalendarContext& context() const { return context_; }
    std::shared_ptr<DSLCalendarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DSLCalendarViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const DSLDay& visibleMonth() const { return visibleMonth_; }
    void setVisibleMonth(const DSLDay& month) { setVisibleMonth(month, false); }
    void setVisibleMonth(const DSLDay& month, bool animated);
    const std::optional<DSLCalendarRange>& selectedRange() const { return selectedRange_; }
    void setSelectedRange(const std::optional<DSLCalendarRange>& range);
    int64_t minNightsCount() const { return minNightsCount_; }
    void setMinNightsCount(int64_t count) { minNightsCount_ = count; }
    bool showDayCalloutView() const { return showDayCalloutView_; }
    void setShowDayCalloutView(bool on) { showDayCalloutView_ = on; }
    bool disableKeepingPositionAtBottom() const { return disableKeepingPositionAtBottom_; }
    void setDisableKeepingPositionAtBottom(bool on) { disableKeepingPositionAtBottom_ = on; }

    void didTapMonthBack();
    void didTapMonthForward();
    void buttonCancelClicked();
    void buttonConfirmClicked();

    // The month views kept, by "year.month", and the parts of the view.
    const std::map<std::string, std::shared_ptr<DSLCalendarMonthView>>& monthViews() const { return monthViews_; }
    std::shared_ptr<DSLCalendarMonthView> monthViewForMonth(const DSLDay& month) const;
    const std::shared_ptr<DSLCalendarMonthSelectorView>& monthSelectorView() const { return monthSelectorView_; }
    const std::shared_ptr<orv::UIView>& monthContainerView() const { return monthContainerView_; }
    const std::shared_ptr<orv::UIView>& monthContainerViewContentView() const { return monthContainerViewContentView_; }
    const std::shared_ptr<orv::UIView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<orv::UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<orv::UIButton>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<DSLCalendarDayCalloutView>& dayCalloutView() const { return dayCalloutView_; }
    bool isDragging() const { return draggingStartDay_.has_value(); }
    // The day view of a day of the visible month (its own month view first), or none.
    std::shared_ptr<DSLCalendarDayView> dayViewForDay(const DSLDay& day) const;

    // The classes of the parts (see DSLCalendarViewClasses).
    const std::string& monthSelectorViewClass() const { return classes_.monthSelectorViewClass; }
    const std::string& monthViewClass() const { return classes_.monthViewClass; }
    const DSLDayViewFactory& dayViewClass() const { return classes_.dayViewClass; }

    void touchesBegan(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesMoved(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesEnded(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesCancelled(const orv::UITouchSet& touches, const orv::UIEvent& event) override;

private:
    static std::string monthKey(const DSLDay& month);
    std::shared_ptr<DSLCalendarMonthSelectorView> makeMonthSelectorView() const;
    std::shared_ptr<DSLCalendarMonthView> makeMonthView(const DSLDay& month, double rowHeight) const;
    void updateMonthLabelMonth(const DSLDay& month);
    void positionViewsForMonth(const DSLDay& month, const DSLDay& fromMonth, bool animated);
    std::shared_ptr<DSLCalendarDayView> dayViewForTouches(const orv::UITouchSet& touches, const orv::UIEvent& event) const;
    void positionCalloutViewForDayView(const std::shared_ptr<DSLCalendarDayView>& dayView);
    void endDrag();
    // The day under a drag's touch; none (the drag ended) when no drag runs or it left the grid.
    std::shared_ptr<DSLCalendarDayView> dayViewOfDrag(const orv::UITouchSet& touches, const orv::UIEvent& event);
    std::optional<DSLCalendarRange> proposeToDelegate(const DSLDay& day, const std::optional<DSLCalendarRange>& proposed);

    DSLCalendarContext context_;
    DSLCalendarViewClasses classes_;
    std::weak_ptr<DSLCalendarViewDelegate> delegate_;
    DSLDay visibleMonth_;
    std::optional<DSLCalendarRange> selectedRange_;
    int64_t minNightsCount_ = 0;
    bool showDayCalloutView_ = true;
    bool disableKeepingPositionAtBottom_ = false;
    std::optional<DSLDay> draggingStartDay_, draggingFixedDay_;
    bool draggedOffStartDay_ = false;
    std::map<std::string, std::shared_ptr<DSLCalendarMonthView>> monthViews_;
    std::shared_ptr<DSLCalendarMonthSelectorView> monthSelectorView_;
    std::shared_ptr<orv::UIView> monthContainerView_, monthContainerViewContentView_, bottomView_;
    std::shared_ptr<orv::UIButton> cancelButton_, confirmButton_;
    std::shared_ptr<DSLCalendarDayCalloutView> dayCalloutView_;
    // Shared with the animations' completions, which may outlive the view.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv::places
