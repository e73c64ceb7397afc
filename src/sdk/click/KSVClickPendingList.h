#pragma once
// The usage-event records that have not reached the collector yet, oldest first, kept in the
// user defaults under "KSVClick_NSUserDefaults_key_event_dict_array" (an array of records).
// Every change is written through to the defaults file before the call that makes it
// returns, on the caller's thread: a record is on disk from the moment it is queued, so a quit
// or a kill of the process right after loses nothing recorded.
//
// Records are told apart by "basic"."event_guid": adding a record already held does nothing.
// At most `limit` records are kept (the oldest go first), so that records that never reach the
// collector cannot grow the defaults without end.
//
// Thread-safety: any thread (one lock).
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVClickPendingList {
public:
    KSVClickPendingList(std::string defaultsKey, size_t limit);
    ~KSVClickPendingList();

    // A copy of the list, read from the user defaults on first use.
    orv::Json records();
    // Appends the records (an array) not held yet; true when the list changed.
    bool add(const orv::Json& records);
    // Removes every held record with the guid of one of the given records.
    void remove(const orv::Json& records);
    // Drops the list and its user default.
    void clear();

    // "basic"."event_guid" of a record; "" when it has none.
    static std::string guidOf(const orv::Json& record);

private:
    void loadLocked();
    void storeLocked();

    const std::string key_;
    const size_t limit_;
    std::mutex mutex_;
    bool loaded_ = false;
    std::unique_ptr<orv::Json> records_;  // an array
};

}  // namespace orv::sdk
