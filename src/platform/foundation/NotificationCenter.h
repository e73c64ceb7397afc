#pragma once
// Named notifications delivered synchronously to observers.
//
// Observers are held WEAKLY through their target: an observer whose target has gone is skipped
// and dropped. While a callback runs, the center holds its target alive, so a callback may use
// a raw pointer to its target. Objects (senders) are identified by address: a sender filter
// matches a posted object when both were made from the same pointer (pass the same
// shared_ptr type on both sides), and only while the filter's object still lives.
//
// Thread-safety: any thread may add, remove and post; delivery happens on the posting thread,
// and the system posts on the main thread, so observers are called on the main thread.
// Callbacks may add and remove observers (themselves included) and post again: each post
// walks a snapshot of the observers taken when it starts, and skips those removed meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/WeakReference.h"

namespace orv {

class Notification {
public:
    Notification(std::string name, std::shared_ptr<void> object);
    Notification(std::string name, std::shared_ptr<void> object, const Json& userInfo);

    const std::string& name() const { return name_; }
    // The posting object, or null.
    const std::shared_ptr<void>& object() const { return object_; }
    // The user-info dictionary; an empty JSON object when none was posted.
    const Json& userInfo() const;

private:
    std::string name_;
    std::shared_ptr<void> object_;
    std::shared_ptr<const Json> userInfo_;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // The process-wide center (made once, never destroyed).
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `callback` for each notification called `name` (posted by `sender` only, when a
    // sender is given) while `target` lives. A target may observe several names, and the same
    // name more than once.
    void addObserver(const WeakReference& target, const std::string& name, Callback callback,
                     const WeakReference& sender = WeakReference());

    // Removes the target's observers of `name` / of every name. Matches the target by address,
    // so a target may remove itself from its destructor.
    void removeObserver(const void* target, const std::string& name);
    void removeObserver(const void* target);
    template <class T>
    void removeObserver(const std::shared_ptr<T>& target, const std::string& name) {
        removeObserver(static_cast<const void*>(target.get()), name);
    }
    template <class T>
    void removeObserver(const std::shared_ptr<T>& target) {
        removeObserver(static_cast<const void*>(target.get()));
    }

    // Delivers synchronously, in the order the observers were added.
    void post(const Notification& notification);
    void post(const std::string& name, const std::shared_ptr<void>& object = nullptr);
    void post(const std::string& name, const std::shared_ptr<void>& object, const Json& userInfo);

    // How many observers are registered, dead targets included until they are dropped.
    size_t observerCount() const;

private:
    struct Observer;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace orv
