#include "places/VXRDatePickerWindow.h"

#include "platform/ui/UIApplication.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

VXRDatePickerWindow::VXRDatePickerWindow(const orv::Rect& frame, DSLCalendarContext context)
    : orv::UIWindow(frame), context_(std::move(context)) {}

void VXRDatePickerWindow::show(Completion completion) {
    completion_ = std::move(completion);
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
        if (beginDate_ && endDate_)
            calView_->setSelectedRange(DSLCalendarRange(dslCalendarView_dayWithCalendar(*beginDate_, context_.calendar),
                                                        dslCalendarView_dayWithCalendar(*endDate_, context_.calendar),
                                                        context_.calendar));
        calView_->setMinNightsCount(1);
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

void VXRDatePickerWindow::hide(bool cancelled) {
    // A second tap while the calendar slides away must not answer twice.
    if (hiding_) return;
    hiding_ = true;
    auto application = orv::UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    const double H = bounds().size.height;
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
                Completion completion = std::move(self->completion_);
                self->completion_ = nullptr;
                const auto& range = self->calView_ ? self->calView_->selectedRange() : std::nullopt;
                if (completion) {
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
