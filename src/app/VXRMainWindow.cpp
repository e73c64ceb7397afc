/*
 * Passes window events on to the platform while reporting some of them on Utils_EventBus. Touch
 * starts and ends are dispatched before orv::UIWindow gets the event, finished motions after it.
 */
#include "app/VXRMainWindow.h"

#include "platform/foundation/JsonValue.h"

#include "app/Utils_EventBus.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"

namespace orv::app {

VXRMainWindow::~VXRMainWindow() { Utils_EventBus::removeEventListenerWithTarget(this); }

void VXRMainWindow::sendEvent(const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    if (event.type() == orv::UIEventType::Touches && !event.allTouches().empty()) {
        // Any one touch speaks for the event.
        const auto& touch = event.allTouches().front();
        // Stays null for any phase other than Began or Ended, so a moving finger dispatches
        // nothing.
        const char* name = nullptr;
        if (touch->phase() == orv::UITouchPhase::Ended) name = kNotify_MainWindownTouchEnd_ParamCGPoiint;
        else if (touch->phase() == orv::UITouchPhase::Began) name = kNotify_MainWindownTouchBegin_ParamCGPoiint;
        if (name) {
            auto point = std::make_shared<orv::Json>(orv::dictionaryRepresentation(touch->locationInView(nullptr)));
            Utils_EventBus::dispatchEvent(name, point);
        }
    }
    // Runs for every event, reported or not; without it the platform's own delivery of the event
    // to the views would stop.
    orv::UIWindow::sendEvent(event);
}

void VXRMainWindow::motionEnded(orv::UIEventSubtype motion, const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIWindow::motionEnded(motion, event);
    Utils_EventBus::dispatchEvent(kNotify_UserMotioinEnd,
                                  std::make_shared<orv::Json>(static_cast<int32_t>(motion)));
}

}  // namespace orv::app
