/*
 * Forwards named events to the default notification centre, which holds the subscriptions. The
 * static operations fetch the shared bus and call its method of the same name with a leading
 * underscore; subscribing and unsubscribing assert the main thread there. Posting takes one more
 * step, because an event raised on another thread must first be queued to the main thread.
 */
#include "app/Utils_EventBus.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::app {

std::shared_ptr<Utils_EventBus> Utils_EventBus::sharedBus() {
    return orv::sharedSingleton<Utils_EventBus>();
}

void Utils_EventBus::addEventListener(const std::string& eventName,
                                      const orv::WeakReference& target, CallBack callBack) {
    sharedBus()->_addEventListener(eventName, target, std::move(callBack));
}

void Utils_EventBus::removeEventListener(const std::string& eventName, const void* target,
                                         const CallBack& callBack) {
    sharedBus()->_removeEventListener(eventName, target, callBack);
}

void Utils_EventBus::removeEventListenerWithTarget(const void* target) {
    sharedBus()->_removeEventListenerWithTarget(target);
}

void Utils_EventBus::dispatchEvent(const std::string& eventName, std::shared_ptr<void> params) {
    sharedBus()->_dispatchEvent(eventName, std::move(params));
}

void Utils_EventBus::_addEventListener(const std::string& eventName,
                                       const orv::WeakReference& target, CallBack callBack) {
    ORV_DCHECK_MAIN_THREAD();
    // One subscription per target and name: a second add replaces the first.
    orv::NotificationCenter::defaultCenter().removeObserver(target.originalObjectValue(),
                                                            eventName);
    orv::NotificationCenter::defaultCenter().addObserver(target, eventName, std::move(callBack));
}

void Utils_EventBus::_removeEventListener(const std::string& eventName, const void* target,
                                          const CallBack&) {
    ORV_DCHECK_MAIN_THREAD();
    orv::NotificationCenter::defaultCenter().removeObserver(target, eventName);
}

void Utils_EventBus::_removeEventListenerWithTarget(const void* target) {
    ORV_DCHECK_MAIN_THREAD();
    // With no event name in the call, the removal is not limited to one event.
    orv::NotificationCenter::defaultCenter().removeObserver(target);
}

void Utils_EventBus::_dispatchEvent(const std::string& eventName, std::shared_ptr<void> params) {
    // On the main thread the listeners have run when this returns, so an event posted from inside
    // a listener is delivered in full before that listener goes on. Other threads return without
    // waiting for delivery.
    if (orv::RunLoop::isMainThread()) {
        __dispatchEvent(eventName, params);
        return;
    }
    // The block holds the parameter object, so a dispatcher that drops its own reference at
    // once still delivers it.
    orv::dispatchMain([eventName, params = std::move(params)] {
        // The shared bus is looked up again when the block runs, so the block need not hold a
        // pointer to this instance.
        sharedBus()->__dispatchEvent(eventName, params);
    });
}

void Utils_EventBus::__dispatchEvent(const std::string& eventName,
                                     const std::shared_ptr<void>& params) {
    ORV_DCHECK_MAIN_THREAD();
    orv::NotificationCenter::defaultCenter().post(eventName, params);
}

}  // namespace orv::app
