#pragma once
// VXRDatePickerWindow: the full-screen window in which a traveller picks the nights of a hotel
// stay. It dims the screen, slides the hotel-date calendar up from the bottom edge with the
// current check-in and check-out days selected (at least one night), and hands back the
// chosen days at 00:00 when 确定 is tapped, or none and none when 取消 is tapped. The whole
// application ignores touches while the calendar slides in or out, and takes them again when
// the slide ends (the lock is always balanced). The completion is called once; the host
// releases the window in it.
//
// A stay begins today at the earliest: the calendar shows past days and lets them be picked,
// but the window answers its drags with the part from today on (a drag over past days only
// keeps the stay as it was), takes back a tap on a past day, and moves a preselected stay that
// has begun to start today.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "places/calendar/DSLCalendarView.h"
#include "platform/ui/UIWindow.h"

namespace orv::places {

class VXRDatePickerWindow : public orv::UIWindow, public DSLCalendarViewDelegate {
    ORV_CLASS(VXRDatePickerWindow, orv::UIWindow)
public:
    using Completion = std::function<void(std::optional<orv::Date> checkIn, std::optional<orv::Date> checkOut)>;

    explicit VXRDatePickerWindow(const orv::Rect& frame, DSLCalendarContext context = DSLCalendarContext::current());

    std::optional<orv::Date> beginDate() const { return beginDate_; }
    void setBeginDate(std::optional<orv::Date> date) { beginDate_ = date; }
    std::optional<orv::Date> endDate() const { return endDate_; }
    void setEndDate(std::optional<orv::Date> date) { endDate_ = date; }

    void show(Completion completion);
    void hide(bool cancelled);

    const std::shared_ptr<orv::UIView>& bgView() const { return bgView_; }
    const std::shared_ptr<DSLCalendarView>& calView() const { return calView_; }

    std::optional<DSLCalendarRange> calendarViewDidDragToDay(DSLCalendarView& calendar, const DSLDay& day,
                                                             const std::optional<DSLCalendarRange>& proposed) override;
    void calendarViewDidSelectRange(DSLCalendarView& calendar, const std::optional<DSLCalendarRange>& range) override;
    void didClickButtonCancel(DSLCalendarView& calendar) override { hide(true); }
    void didClickButtonConfirm(DSLCalendarView& calendar) override { hide(false); }

private:
    // The range from today on, or none when it lies wholly before today.
    std::optional<DSLCalendarRange> fromToday(const DSLCalendarRange& range) const;

    DSLCalendarContext context_;
    std::optional<orv::Date> beginDate_, endDate_;
    std::shared_ptr<orv::UIView> bgView_;
    std::shared_ptr<DSLCalendarView> calView_;
    Completion completion_;
    // The last stay the window let stand: a tap on a past day goes back to it.
    std::optional<DSLCalendarRange> kept_;
    bool hiding_ = false;
};

}  // namespace orv::places
