#pragma once
// The usage-event records that have not reached the collector yet, oldest first, kept in the
// user defaults under "KSVClick_NSUserDefaults_key_event_dict_array" (an array of records).
//
// A change must outlive a kill of the process the moment its call returns, without the caller
// waiting for the disk: each change is appended to a journal beside the defaults file
// (".KSVClick.journal", JSON lines {"seq": n, "add" | "remove" | "clear": ...}, one line for each
// record added, written together with one write(2), so they are in the kernel before the call
// returns). The caller's thread pays for the journal's line and nothing that grows with the list:
// off its thread, on a queue of its own, the list is then copied into the defaults together with
// the sequence number of the last change it holds ("<key>_journal_seq"), the defaults file is
// written and synced (one write for every change made while it waited), and the journal is
// emptied once that file holds everything it says (or, when changes came while it was written,
// replaced by their lines alone, through ".KSVClick.journal.next", which takes the journal's
// name). The replay at the first use of the list
// applies each journalled change exactly once, however the process ended: a kill between the
// write of the defaults and the emptying of the journal replays nothing twice. A torn last line
// (a write cut short) is dropped at the replay.
//
// The list is read (the defaults' records and the journal's replay) at its first use, but a
// change made before that (the launch's first events, while the last run's journal is still to
// replay) is journalled from the journal's last line alone, numbered after it: the replay of the
// whole journal, on the fold's queue, never holds up the thread that records an event. Reading
// the list, removing and clearing wait for the load.
//
// Bounds: a record whose text is larger than kMaxRecordBytes is refused (logged); the journal
// never grows past kMaxJournalBytes: a change that would take it past (or that cannot be
// journalled at all: a full disk, a read-only home) is written through to the defaults file on
// the caller's thread instead, and the next fold empties the journal. So a journal larger than
// that bound is none this list wrote: it is set aside unread, as a damaged store is, and so is a
// line longer than a record may be (skipped, counted in one line). The journal is read in pieces
// of bounded size, and its replay takes time linear in its lines. Anything in the journal's place
// that is no regular file of its own (a link, a named pipe, a file with other names) is set aside
// as a damaged store is.
//
// Records are told apart by "basic"."event_guid": adding a record already held does nothing.
// At most `limit` records are kept (the oldest go first), so that records that never reach the
// collector cannot grow the defaults without end.
//
// Thread-safety: any thread (one lock).
#include <cstddef>
#include <cstdint>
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

    // The work of the collector that can wait (the first fold, the leftover batch) waits this
    // long after the start, so that it does not compete with the launch for the processors and
    // the disk.
    static constexpr double kLaunchSettleSeconds = 1.0;

    // The standard defaults, their journal, folded on a queue of the list's own (the first
    // fold no sooner than kLaunchSettleSeconds after the list was made).
    KSVClickPendingList(std::string defaultsKey, size_t limit);
    // The given defaults and the journal beside their file; folds go to `scheduleFold`.
    KSVClickPendingList(std::string defaultsKey, size_t limit, std::shared_ptr<orv::UserDefaults> defaults,
                        FoldScheduler scheduleFold);
    ~KSVClickPendingList();

    // The largest record kept, as compact JSON text: far above any event the application makes
    // (a few hundred bytes; attributes are short texts).
    static constexpr size_t kMaxRecordBytes = 16 * 1024;
    // The largest journal: what the list's changes between two folds write (a fold keeps only
    // the lines that came while it wrote), with room to spare; its replay at the launch stays
    // within a few milliseconds.
    static constexpr uint64_t kMaxJournalBytes = 256 * 1024;

    // The journal kept beside the defaults file at `defaultsPath`.
    static std::string journalPathFor(const std::string& defaultsPath);

    // A copy of the list, read from the user defaults and the journal on first use.
    orv::Json records();
    // The number of the last change made: records added later have larger ones.
    int64_t lastChange();
    // A copy of the records added by change `change` or earlier (those of earlier runs included).
    orv::Json recordsUpTo(int64_t change);
    // Appends the records (an array) not held yet; true when the list changed. Before the
    // list's first load, a record journalled already by an earlier run counts as a change (the
    // replay keeps one).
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
