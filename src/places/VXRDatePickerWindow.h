#pragma once
// VXRDatePickerWindow: the full-screen window in which a traveller picks the nights of a hotel
// stay. It dims the screen, slides the hotel-date calendar up from the bottom edge with the
// current check-in and check-out days selected (at least one night), and hands back the
// chosen days at 00:00 when 确定 is tapped, or none and none when 取消 is tapped. The whole
// application ignores touches while the calendar slides in or out, and takes them again when
// the slide ends (the lock is always balanced). The completion is called once; the host
// releases the window in it.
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

    void didClickButtonCancel(DSLCalendarView& calendar) override { hide(true); }
    void didClickButtonConfirm(DSLCalendarView& calendar) override { hide(false); }

private:
    DSLCalendarContext context_;
    std::optional<orv::Date> beginDate_, endDate_;
    std::shared_ptr<orv::UIView> bgView_;
    std::shared_ptr<DSLCalendarView> calView_;
    Completion completion_;
    bool hiding_ = false;
};

}  // namespace orv::places
