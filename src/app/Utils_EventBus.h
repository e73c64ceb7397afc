#pragma once
// Utils_EventBus: publish and subscribe by event name, over the process-wide notification
// centre. The bus keeps no table of its own, so a listener also hears notifications that other
// code posts to the centre under the same name.
//
// A listener is a target object and a callback (the selector); an event carries one parameter
// object, delivered as the notification's object (the user info stays empty).
//
// Targets are matched by address, as the notification centre matches them: add and remove a
// target through the same pointer type (a target may remove itself from its destructor with
// `this`).
//
// Thread-safety: subscribe and unsubscribe on the main thread. dispatchEvent() from any thread;
// listeners always run on the main thread (at once when dispatched there, else later, in queue
// order with the main queue's other work).
#include <functional>
#include <memory>
#include <string>

#include "app/Namespace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

namespace orv::app {

class Utils_EventBus : public orv::Object {
    ORV_CLASS(Utils_EventBus, orv::Object)
public:
    // The selector: called with the notification.
    using CallBack = std::function<void(const orv::Notification&)>;

    static std::shared_ptr<Utils_EventBus> sharedBus();

    // Removes the target's subscriptions to the event (whatever their callback), then subscribes
    // it with this callback, for any sender. The target is held weakly.
    static void addEventListener(const std::string& eventName, const orv::WeakReference& target,
                                 CallBack callBack);
    // A member function of the target as the callback.
    template <class T>
    static void addEventListener(const std::string& eventName, const std::shared_ptr<T>& target,
                                 void (T::*callBack)(const orv::Notification&)) {
        std::weak_ptr<T> weak = target;
        addEventListener(eventName, orv::WeakReference(target),
                         [weak, callBack](const orv::Notification& n) {
                             if (auto t = weak.lock()) ((*t).*callBack)(n);
                         });
    }
    // Removes every subscription of the target to the event; the callback is not compared (the
    // selector argument is kept only for callers' symmetry).
    static void removeEventListener(const std::string& eventName, const void* target,
                                    const CallBack& callBack = {});
    // Removes every observation the target holds in the notification centre, for all names,
    // also those made there directly.
    static void removeEventListenerWithTarget(const void* target);
    // Posts the event: synchronously on the main thread, else queued to the main thread (the
    // parameter object is kept alive until then).
    static void dispatchEvent(const std::string& eventName, std::shared_ptr<void> params);

    // The instance side behind the class operations.
    void _addEventListener(const std::string& eventName, const orv::WeakReference& target,
                           CallBack callBack);
    void _removeEventListener(const std::string& eventName, const void* target,
                              const CallBack& callBack);
    void _removeEventListenerWithTarget(const void* target);
    void _dispatchEvent(const std::string& eventName, std::shared_ptr<void> params);
    void __dispatchEvent(const std::string& eventName, const std::shared_ptr<void>& params);
};

}  // namespace orv::app
