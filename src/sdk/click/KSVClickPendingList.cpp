#include "sdk/click/KSVClickPendingList.h"

#include <set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/UserDefaults.h"

namespace orv::sdk {

namespace {

// The file is written on the calling thread before the change's call returns: a record the
// process was killed right after making is on disk all the same. The list's lock is not held
// meanwhile (the defaults take their own, one write at a time, each from the latest values).
void writeThrough() { orv::UserDefaults::standardUserDefaults().synchronize(); }

}  // namespace

KSVClickPendingList::KSVClickPendingList(std::string defaultsKey, size_t limit)
    : key_(std::move(defaultsKey)),
      limit_(limit),
      records_(std::make_unique<orv::Json>(orv::Json::array())) {}

KSVClickPendingList::~KSVClickPendingList() = default;

std::string KSVClickPendingList::guidOf(const orv::Json& record) {
    if (!record.is_object()) return {};
    auto basic = record.find("basic");
    if (basic == record.end() || !basic->is_object()) return {};
    auto guid = basic->find("event_guid");
    return guid != basic->end() && guid->is_string() ? guid->get<std::string>() : std::string();
}

void KSVClickPendingList::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    auto stored = orv::UserDefaults::standardUserDefaults().arrayForKey(key_);
    *records_ = stored ? std::move(*stored) : orv::Json::array();
}

void KSVClickPendingList::storeLocked() {
    orv::UserDefaults::standardUserDefaults().setObject(*records_, key_);
}

orv::Json KSVClickPendingList::records() {
    std::lock_guard lock(mutex_);
    loadLocked();
    return *records_;
}

bool KSVClickPendingList::add(const orv::Json& records) {
    if (!records.is_array()) return false;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        orv::Json& held = *records_;
        std::set<std::string> known;
        for (const orv::Json& record : held) known.insert(guidOf(record));
        bool added = false;
        for (const orv::Json& record : records) {
            if (!known.insert(guidOf(record)).second) continue;
            held.push_back(record);
            added = true;
        }
        if (!added) return false;
        if (held.size() > limit_)
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(held.size() - limit_));
        storeLocked();
    }
    writeThrough();
    return true;
}

void KSVClickPendingList::remove(const orv::Json& records) {
    if (!records.is_array()) return;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        std::set<std::string> gone;
        for (const orv::Json& record : records) gone.insert(guidOf(record));
        orv::Json kept = orv::Json::array();
        for (const orv::Json& record : *records_)
            if (!gone.count(guidOf(record))) kept.push_back(record);
        *records_ = std::move(kept);
        storeLocked();
    }
    writeThrough();
}

void KSVClickPendingList::clear() {
    {
        std::lock_guard lock(mutex_);
        loaded_ = true;
        *records_ = orv::Json::array();
        orv::UserDefaults::standardUserDefaults().removeObject(key_);
    }
    writeThrough();
}

}  // namespace orv::sdk
