#pragma once
// The usage-event records that have not reached the collector yet, oldest first, kept in the
// user defaults under "KSVClick_NSUserDefaults_key_event_dict_array" (an array of records).
//
// A change must outlive a kill of the process the moment its call returns, without the caller
// waiting for the disk: each change is appended to a journal beside the defaults file
// (".KSVClick.journal", one JSON line {"seq": n, "add" | "remove" | "clear": ...} written with
// one write(2), so it is in the kernel before the call returns) and set in the defaults in
// memory at once. Off the caller's thread, on a queue of its own, the defaults file is then
// written and synced (one write for every change made while it waited), and the journal is
// emptied once that file holds everything it says. The defaults also keep the sequence number
// of the last change they hold ("<key>_journal_seq"), set together with the list, so that the
// replay at the first use of the list applies each journalled change exactly once, however
// the process ended: a kill between the write of the defaults and the emptying of the journal
// replays nothing twice. A torn last line (a write cut short) is dropped at the replay.
//
// When the journal cannot be written (a full disk, a read-only home), the change is written
// through to the defaults file on the caller's thread instead. Anything in the journal's place
// that is no regular file (a link, a named pipe) is set aside as a damaged store is.
//
// Records are told apart by "basic"."event_guid": adding a record already held does nothing.
// At most `limit` records are kept (the oldest go first), so that records that never reach the
// collector cannot grow the defaults without end.
//
// Thread-safety: any thread (one lock).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

namespace orv {
class UserDefaults;
}

namespace orv::sdk {

class KSVClickPendingList {
public:
    // Runs a write of the defaults file and the emptying of the journal off the caller's
    // thread.
    using FoldScheduler = std::function<void(std::function<void()> fold)>;

    // The standard defaults, their journal, folded on a queue of the list's own.
    KSVClickPendingList(std::string defaultsKey, size_t limit);
    // The given defaults and the journal beside their file; folds go to `scheduleFold`.
    KSVClickPendingList(std::string defaultsKey, size_t limit, std::shared_ptr<orv::UserDefaults> defaults,
                        FoldScheduler scheduleFold);
    ~KSVClickPendingList();

    // The journal kept beside the defaults file at `defaultsPath`.
    static std::string journalPathFor(const std::string& defaultsPath);

    // A copy of the list, read from the user defaults and the journal on first use.
    orv::Json records();
    // Appends the records (an array) not held yet; true when the list changed.
    bool add(const orv::Json& records);
    // Removes every held record with the guid of one of the given records.
    void remove(const orv::Json& records);
    // Drops the list and its user default.
    void clear();

    // "basic"."event_guid" of a record; "" when it has none.
    static std::string guidOf(const orv::Json& record);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orv::sdk
