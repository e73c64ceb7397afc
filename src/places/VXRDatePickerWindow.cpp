/*
 * Slides a calendar over a dimmed window, checks what it reports against today, and hands the
 * outcome to one callback. show stores the callback, builds both views the first time and slides
 * the calendar in. The calendar then calls back through its delegate: drags and selections pass
 * the checks, and its buttons lead to hide. hide reads the selection and answers only when the
 * slide has ended. The begin and end dates are read only while the calendar is built, so they have
 * to be set before the first show.
 */
#include "places/VXRDatePickerWindow.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

VXRDatePickerWindow::VXRDatePickerWindow(const orv::Rect& frame, DSLCalendarContext context)
    : orv::UIWindow(frame), context_(std::move(context)) {}

void VXRDatePickerWindow::show(Completion completion) {
    ORV_DCHECK_MAIN_THREAD();
    completion_ = std::move(completion);
    // hide leaves this set, so without the reset a window shown a second time could not be closed.
    hiding_ = false;
    const double H = bounds().size.height;
    if (!bgView_) {
        bgView_ = std::make_shared<orv::UIView>(bounds());
        bgView_->setBackgroundColor(orv::UIColor::blackColor().colorWithAlphaComponent(0.5));
        bgView_->setAlpha(0);
        addSubview(bgView_);
    }
    if (!calView_) {
        calView_ = std::make_shared<DSLCalendarView>(bounds(), context_);
        calView_->setMinNightsCount(1);
        if (beginDate_ && endDate_) {
            // A stay that has begun (the host kept it since an earlier day) starts today.
            const DSLStay stay = dslStayFromToday(*beginDate_, *endDate_, context_, calView_->minNightsCount());
            calView_->setSelectedRange(DSLCalendarRange(dslCalendarView_dayWithCalendar(stay.checkIn, context_.calendar),
                                                        dslCalendarView_dayWithCalendar(stay.checkOut, context_.calendar),
                                                        context_.calendar));
        }
        // Taken before the delegate is attached, so that a first tap on a past day already has a
        // range to go back to.
        kept_ = calView_->selectedRange();
        // Parked just under the bottom edge: in a window 568 high, a calendar 300 high slides from
        // y 568 to 268.
        fr::setFrameOrigin(calView_, orv::makePoint(0, H));
        calView_->setDelegate(std::dynamic_pointer_cast<VXRDatePickerWindow>(shared_from_this()));
        addSubview(calView_);
    }
    auto application = orv::UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    orv::UIView::animateWithDuration(
        0.3, 0, 0,
        [&] {
            bgView_->setAlpha(1);
            fr::setFrameY(calView_, H - fr::frameHeight(calView_));
        },
        [application](bool) { application->endIgnoringInteractionEvents(); });
}

// With today the 10th, 12 to 14 comes back unchanged, 8 to 12 becomes 10 to 12, and 5 to 9 gives
// none.
std::optional<DSLCalendarRange> VXRDatePickerWindow::fromToday(const DSLCalendarRange& range) const {
    const DSLDay today = dslCalendarView_dayWithCalendar(context_.nowDate(), context_.calendar);
    if (daysBetween(today, range.startDay()) >= 0) return range;
    if (daysBetween(today, range.endDay()) < 0) return std::nullopt;
    return DSLCalendarRange(today, range.endDay(), context_.calendar);
}

std::optional<DSLCalendarRange> VXRDatePickerWindow::calendarViewDidDragToDay(
    DSLCalendarView& calendar, const DSLDay&, const std::optional<DSLCalendarRange>& proposed) {
    ORV_DCHECK_MAIN_THREAD();
    if (!proposed) return proposed;
    if (auto stay = fromToday(*proposed)) return stay;
    return calendar.selectedRange();
}

void VXRDatePickerWindow::calendarViewDidSelectRange(DSLCalendarView& calendar,
                                                     const std::optional<DSLCalendarRange>& range) {
    ORV_DCHECK_MAIN_THREAD();
    // Drags arrive here from today on; a tap selects the tapped day without asking, and a past
    // one is taken back.
    const std::optional<DSLCalendarRange> picked = range;
    const DSLDay today = dslCalendarView_dayWithCalendar(context_.nowDate(), context_.calendar);
    if (!picked || daysBetween(today, picked->startDay()) >= 0) {
        kept_ = picked;
        return;
    }
    // kept_ changes only when a range is accepted, so with 12 to 14 kept and today the 10th, a tap
    // on the 8th restores 12 to 14.
    calendar.setSelectedRange(kept_);
}

void VXRDatePickerWindow::hide(bool cancelled) {
    ORV_DCHECK_MAIN_THREAD();
    // A second tap while the calendar slides away must not answer twice.
    if (hiding_) return;
    hiding_ = true;
    auto application = orv::UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    const double H = bounds().size.height;
    // A weak reference lets the host release the window during the slide: the answer is then
    // dropped, but touches are still given back.
    std::weak_ptr<VXRDatePickerWindow> weak = std::dynamic_pointer_cast<VXRDatePickerWindow>(shared_from_this());
    orv::UIView::animateWithDuration(
        0.3, 0, 0,
        [&] {
            if (bgView_) bgView_->setAlpha(0);
            if (calView_) fr::setFrameY(calView_, H);
        },
        [weak, application, cancelled](bool) {
            auto self = weak.lock();
            if (self) {
                // Taken out of the window before it is called, so a callback that shows the window
                // again does not have its new completion cleared; self keeps the window alive
                // until the call returns.
                Completion completion = std::move(self->completion_);
                self->completion_ = nullptr;
                const auto& range = self->calView_ ? self->calView_->selectedRange() : std::nullopt;
                if (completion) {
                    // Confirming with nothing selected answers like a cancel.
                    if (!cancelled && range)
                        completion(range->startDate(), range->endDate());
                    else
                        completion(std::nullopt, std::nullopt);
                }
            }
            application->endIgnoringInteractionEvents();
        });
}

}  // namespace orv::places
