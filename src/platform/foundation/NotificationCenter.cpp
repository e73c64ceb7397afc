#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include "platform/foundation/JsonValue.h"

namespace orv {

Notification::Notification(std::string name, std::shared_ptr<void> object)
    : name_(std::move(name)), object_(std::move(object)) {}

Notification::Notification(std::string name, std::shared_ptr<void> object, const Json& userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::make_shared<const Json>(userInfo)) {}

const Json& Notification::userInfo() const {
    static const Json* const empty = new Json(Json::object());
    return userInfo_ ? *userInfo_ : *empty;
}

struct NotificationCenter::Observer {
    WeakReference target;
    std::string name;
    Callback callback;
    WeakReference sender;
    bool hasSender = false;
    // Set under the center's lock when the observer is taken out, so that a post already
    // walking its snapshot does not call it afterwards.
    bool removed = false;

    bool matches(const Notification& n) const {
        if (name != n.name()) return false;
        // A filter whose sender has gone matches nothing: a new object at the same address is
        // not that sender.
        return !hasSender || sender.refersTo(n.object().get());
    }
};

namespace {
// Takes out the observers that `drop` picks, marking them so that a post already walking
// its snapshot skips them. Called under the center's lock; the caller destroys what it returns
// after letting the lock go, since a callback's captures may reach the center as they go.
template <class Observers, class Pred>
Observers dropObservers(Observers& observers, Pred drop) {
    Observers dropped;
    std::erase_if(observers, [&](const auto& o) {
        if (!drop(*o)) return false;
        o->removed = true;
        dropped.push_back(o);
        return true;
    });
    return dropped;
}
}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects going away during exit may still remove themselves.
    static NotificationCenter* const center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const WeakReference& target, const std::string& name, Callback callback,
                                     const WeakReference& sender) {
    if (!target.isAlive() || !callback) return;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->callback = std::move(callback);
    observer->hasSender = sender.originalObjectValue() != nullptr;
    observer->sender = sender;
    std::vector<std::shared_ptr<Observer>> dropped;
    std::lock_guard lock(mutex_);
    // Drop observers of targets that have gone before adding, so that a new target living
    // where a dead one lived starts clean.
    dropped = dropObservers(observers_, [](const Observer& o) { return !o.target.isAlive(); });
    observers_.push_back(std::move(observer));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    std::vector<std::shared_ptr<Observer>> dropped;
    std::lock_guard lock(mutex_);
    dropped = dropObservers(observers_, [&](const Observer& o) {
        return o.target.originalObjectValue() == target && o.name == name;
    });
}

void NotificationCenter::removeObserver(const void* target) {
    std::vector<std::shared_ptr<Observer>> dropped;
    std::lock_guard lock(mutex_);
    dropped = dropObservers(observers_, [&](const Observer& o) { return o.target.originalObjectValue() == target; });
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Observer>> snapshot;
    std::vector<std::shared_ptr<Observer>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = dropObservers(observers_, [](const Observer& o) { return !o.target.isAlive(); });
        for (const auto& o : observers_)
            if (o->matches(notification)) snapshot.push_back(o);
    }
    for (const auto& o : snapshot) {
        std::shared_ptr<void> target;
        {
            std::lock_guard lock(mutex_);
            if (o->removed) continue;
            target = o->target.nonretainedObjectValue();
        }
        if (!target) continue;  // went away during this post
        o->callback(notification);
    }
}

void NotificationCenter::post(const std::string& name, const std::shared_ptr<void>& object) {
    post(Notification(name, object));
}

void NotificationCenter::post(const std::string& name, const std::shared_ptr<void>& object, const Json& userInfo) {
    post(Notification(name, object, userInfo));
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

}  // namespace orv
