#include "sdk/click/KSVClickPendingList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/UserDefaults.h"

namespace orv::sdk {

namespace {

using orv::Json;

constexpr const char* kJournalName = ".KSVClick.journal";

orv::SerialQueue& foldQueue() {
    static auto* queue = new orv::SerialQueue("KSVClick.pendingList.fold");  // never destroyed
    return *queue;
}

[[nodiscard]] orv::ErrorPtr fileError(const std::string& path, int code) {
    return orv::makeError(orv::kFileErrorDomain, code, Json{{"path", path}, {"message", std::strerror(code)}});
}

// Opens the journal for appending, made when missing: never through a link (one could name a
// file outside the home) and never waiting (a named pipe in its place would hold the open).
// Anything in its place that is no regular file of its own is set aside once. -1 when there is no usable
// journal.
int openJournal(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string odd = orv::otherThanARegularFile(path, /*followLinks=*/false);
        int fd = -1;
        if (odd.empty()) {
            // A folder that cannot be made fails the opening, which logs why.
            (void)orv::makeDirectories(orv::parentDirectory(path), 0700);
            fd = orv::openRegularFileNoFollow(path, O_RDWR | O_APPEND, 0600, &odd);
            if (fd >= 0) return fd;
            if (odd.empty()) {
                const int code = errno;
                if (code != ELOOP) {
                    orv::storeWriteFailed(path, fileError(path, code));
                    return -1;
                }
                odd = "a link in its place";  // made between the look and the open
            }
        }
        if (attempt > 0 || !orv::setDamagedStoreAside(path, odd, "a journal is made anew")) return -1;
    }
    return -1;
}

// A journal line: a change of one record at most, and its number ({"seq":n,"add":[...]}).
constexpr size_t kMaxLineBytes = KSVClickPendingList::kMaxRecordBytes + 64;
// The journal is read in pieces of this size.
constexpr size_t kReadPiece = 64 * 1024;

std::string compactText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A journal line's change and its number; null when the line is no change of ours.
std::shared_ptr<Json> changeOf(std::string_view line, int64_t& number) {
    std::shared_ptr<Json> change = orv::parseJsonContainer(line);
    if (!change || !change->is_object()) return nullptr;
    auto seq = change->find("seq");
    if (seq == change->end() || !seq->is_number_integer()) return nullptr;
    number = seq->get<int64_t>();
    return change;
}

}  // namespace

struct KSVClickPendingList::State {
    std::string key, seqKey, journalPath;
    size_t limit = 0;
    std::shared_ptr<orv::UserDefaults> defaults;
    FoldScheduler scheduleFold;
    std::atomic<bool> foldQueued{false};

    // A record held, or one removed that still takes its place until the next compaction.
    struct Held {
        std::string guid;
        std::shared_ptr<const Json> record;  // shared with the copies handed to the defaults
        int64_t added = 0;                   // the change that added it; 0: read from the defaults
        bool gone = false;
    };

    // The records held, oldest first, and the number of the last change they hold. Each change
    // costs time in the records it names, not in the records held.
    struct List {
        size_t limit = 0;
        std::deque<Held> held;
        std::unordered_map<std::string, uint64_t> positions;  // guid -> position (`first` + index in `held`)
        uint64_t first = 0;
        size_t live = 0;       // records held
        bool dropped = false;  // cleared: the defaults lose the key
        int64_t seq = 0;       // the number of the last change

        bool holds(const std::string& guid) const { return positions.count(guid) > 0; }

        void append(std::string guid, std::shared_ptr<const Json> record, int64_t added) {
            positions.emplace(guid, first + held.size());
            held.push_back({std::move(guid), std::move(record), added, false});
            ++live;
            dropped = false;
        }
        // Drops the oldest records beyond the limit, and the removed ones before the oldest held.
        void trim() {
            while (!held.empty() && (held.front().gone || live > limit)) {
                if (!held.front().gone) {
                    positions.erase(held.front().guid);
                    --live;
                }
                held.pop_front();
                ++first;
            }
        }
        // True when the record was held.
        bool remove(const std::string& guid) {
            auto it = positions.find(guid);
            if (it == positions.end()) return false;
            Held& entry = held[static_cast<size_t>(it->second - first)];
            entry.gone = true;
            entry.record.reset();
            positions.erase(it);
            --live;
            return true;
        }
        // After removals: the places of removed records are given back once they outnumber the
        // records held (time linear in the removals, over all).
        void compact() {
            trim();
            if (held.size() <= 2 * live + 64) return;
            std::deque<Held> kept;
            for (Held& entry : held)
                if (!entry.gone) kept.push_back(std::move(entry));
            held = std::move(kept);
            first = 0;
            positions.clear();
            for (size_t i = 0; i < held.size(); ++i) positions.emplace(held[i].guid, i);
        }
        void clear() {
            held.clear();
            positions.clear();
            first = 0;
            live = 0;
            dropped = true;
        }
        // The records added by change `upTo` or earlier.
        std::vector<std::shared_ptr<const Json>> records(int64_t upTo = INT64_MAX) const {
            std::vector<std::shared_ptr<const Json>> out;
            out.reserve(live);
            for (const Held& entry : held)
                if (!entry.gone && entry.added <= upTo) out.push_back(entry.record);
            return out;
        }
        // Applies one journal line; false when it is no change of ours.
        bool replay(std::string_view text) {
            int64_t n = 0;
            std::shared_ptr<Json> change = changeOf(text, n);
            if (!change) return false;
            if (n <= seq) return true;  // the defaults hold it already
            seq = n;
            if (auto it = change->find("add"); it != change->end() && it->is_array()) {
                for (Json& record : *it) {
                    std::string guid = guidOf(record);
                    if (!holds(guid)) append(std::move(guid), std::make_shared<const Json>(std::move(record)), n);
                }
                trim();
            } else if (auto it = change->find("remove"); it != change->end() && it->is_array()) {
                for (const Json& guid : *it)
                    if (guid.is_string()) remove(guid.get_ref<const std::string&>());
                compact();
            } else if (change->contains("clear")) {
                clear();
            }
            return true;
        }
        // Replays the journal's lines in [from, to) (read through `fd` in pieces: no more than
        // a piece and the longest line a change may be are held at once). Sets `whole` to the
        // end of the last whole line read, `read` to the end of what was read, and counts the
        // lines that are no change of ours (or longer than a change may be). False when the
        // journal could not be read.
        bool replayJournal(int fd, uint64_t from, uint64_t to, uint64_t& whole, uint64_t& read, size_t& unreadable) {
            std::string line;
            bool overlong = false;  // skipping the rest of a line longer than a change may be
            uint64_t offset = from;
            whole = from;
            std::vector<char> piece(kReadPiece);
            while (offset < to) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadPiece, to - offset));
                const ssize_t n = ::pread(fd, piece.data(), want, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return false;
                if (n == 0) break;
                std::string_view bytes(piece.data(), static_cast<size_t>(n));
                offset += static_cast<uint64_t>(n);
                for (size_t at = 0; at < bytes.size();) {
                    const size_t newline = bytes.find('\n', at);
                    const std::string_view part =
                        bytes.substr(at, newline == std::string_view::npos ? bytes.npos : newline - at);
                    if (!overlong) {
                        line.append(part);
                        if (line.size() > kMaxLineBytes) {
                            overlong = true;
                            std::string().swap(line);
                        }
                    }
                    if (newline == std::string_view::npos) break;
                    whole = offset - bytes.size() + newline + 1;
                    if (overlong || !replay(line)) ++unreadable;
                    overlong = false;
                    line.clear();
                    at = newline + 1;
                }
            }
            read = offset;
            return true;
        }
    };

    std::mutex loading;     // one load at a time; taken before `mutex`
    std::mutex publishing;  // one copy of the list into the defaults at a time; taken before `mutex`
    int64_t publishedSeq = 0;

    std::mutex mutex;  // guards what follows
    // The journal is open and the number of its last change known: a change can be journalled
    // before the list is loaded.
    bool opened = false, ready = false;
    bool loaded = false;
    List list;  // before the load, only its `seq`: the number of the last change made
    std::unordered_set<std::string> addedBeforeLoad;  // guids journalled before the load
    int fd = -1;              // the journal; -1: changes are written through
    uint64_t journalEnd = 0;  // bytes of whole lines in the journal
    bool journalFailing = false;

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    // ---- the journal ------------------------------------------------------------------------

    // Sets the journal aside when it is larger than any this list writes; true when it was.
    bool setAsideWhenTooLargeLocked() {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) <= kMaxJournalBytes) return false;
        ::close(fd);
        fd = -1;
        const std::string why = "larger than a journal may be: " + std::to_string(st.st_size) + " bytes, at most " +
                                std::to_string(kMaxJournalBytes);
        if (orv::setDamagedStoreAside(journalPath, why, "its changes are not replayed; a journal is made anew"))
            fd = openJournal(journalPath);
        return true;
    }

    // Drops a torn last line: a write the process did not live to finish, nothing of which
    // reached the caller, and to which the next line must not be joined. `whole` is the end of
    // the last whole line.
    void dropTornLineLocked(uint64_t whole) {
        orv::logWarning(orv::kStoreLogTag, journalPath + " ended in a torn line: dropped");
        if (::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
            ::close(fd);
            fd = -1;
        }
    }

    // Finds the journal's end and the number of its last change from its last lines alone
    // (dropping a torn last line); false when they cannot be told so (a last line longer than a
    // change may be, or no change of ours): the full load then reads the journal.
    bool readTailLocked() {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size == 0) return true;
        const uint64_t window = std::min<uint64_t>(size, 2 * kMaxLineBytes + 2);
        std::string bytes(static_cast<size_t>(window), '\0');
        for (size_t got = 0; got < bytes.size();) {
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                      static_cast<off_t>(size - window + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        const size_t lastNewline = bytes.rfind('\n');
        if (lastNewline == std::string::npos) return false;
        size_t lineStart = lastNewline == 0 ? std::string::npos : bytes.rfind('\n', lastNewline - 1);
        if (lineStart == std::string::npos) {
            if (window < size) return false;
            lineStart = 0;
        } else {
            ++lineStart;
        }
        int64_t last = 0;
        if (!changeOf(std::string_view(bytes).substr(lineStart, lastNewline - lineStart), last)) return false;
        const uint64_t whole = size - window + lastNewline + 1;
        if (whole < size) {
            dropTornLineLocked(whole);
            if (fd < 0) return false;
        }
        journalEnd = whole;
        list.seq = std::max(list.seq, last);
        return true;
    }

    // Opens the journal at the first use of the list; true when a change can be journalled
    // before the list is loaded (the journal open, its end and last change known).
    bool openLocked() {
        if (opened) return ready;
        opened = true;
        list.seq = defaults->integerForKey(seqKey);
        publishedSeq = list.seq;
        ::unlink(nextJournalPath().c_str());  // one a kill left before it took the journal's name
        fd = openJournal(journalPath);
        if (fd >= 0 && !setAsideWhenTooLargeLocked()) ready = readTailLocked();
        else ready = fd >= 0;  // none, or a new one
        return ready;
    }

    // Journals a change before the list is loaded, without reading it: the records not
    // journalled already in this run. Empty when that cannot be (no journal, or one whose end
    // could not be told, or full): the caller then loads the list first.
    std::optional<bool> addBeforeLoadLocked(const Json& records, const std::vector<std::string>& texts) {
        if (!openLocked()) return std::nullopt;
        std::string lines;
        std::vector<std::string> guids;
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string guid = guidOf(records[i]);
            if (texts[i].size() > kMaxRecordBytes || addedBeforeLoad.count(guid) ||
                std::find(guids.begin(), guids.end(), guid) != guids.end())
                continue;
            if (!lineLocked(lines, "\"add\":[" + texts[i] + "]")) return std::nullopt;
            guids.push_back(std::move(guid));
        }
        if (guids.empty()) return false;
        if (!writeLinesLocked(lines)) return std::nullopt;
        for (std::string& guid : guids) addedBeforeLoad.insert(std::move(guid));
        return true;
    }

    // Reads the list from the defaults and replays the journal's changes they do not hold yet,
    // once; true when the journal holds lines (their fold is the caller's to schedule). The
    // journal is read without holding the list's lock, so that changes journalled meanwhile
    // (before the load) never wait for it; they are replayed last.
    bool ensureLoaded() {
        {
            std::lock_guard lock(mutex);
            if (loaded) return false;
        }
        std::lock_guard loadingLock(loading);
        int reading = -1;
        uint64_t end = 0;
        bool tailKnown = false;
        List fresh;
        fresh.limit = limit;
        {
            std::lock_guard lock(mutex);
            if (loaded) return false;
            tailKnown = openLocked();
            if (fd >= 0) reading = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            end = tailKnown ? journalEnd : kMaxJournalBytes;
            fresh.seq = publishedSeq;
        }
        if (auto stored = defaults->arrayForKey(key)) {
            for (Json& record : *stored) {
                std::string guid = guidOf(record);
                if (!fresh.holds(guid)) fresh.append(std::move(guid), std::make_shared<const Json>(std::move(record)), 0);
            }
            fresh.trim();
        }
        uint64_t whole = 0, read = 0;
        size_t unreadable = 0;
        bool readable = reading < 0 || fresh.replayJournal(reading, 0, end, whole, read, unreadable);

        std::lock_guard lock(mutex);
        if (readable && reading >= 0) {
            if (!tailKnown) {
                journalEnd = whole;
                if (whole < read && fd >= 0) dropTornLineLocked(whole);
            } else if (journalEnd > end) {
                uint64_t lastWhole = 0, lastRead = 0;
                readable = fresh.replayJournal(reading, end, journalEnd, lastWhole, lastRead, unreadable);
            }
        }
        if (reading >= 0) ::close(reading);
        if (!readable && fd >= 0) {
            orv::logWarning(orv::kStoreLogTag, "cannot read " + journalPath + ": " + std::strerror(errno) +
                                                   "; changes are written through");
            ::close(fd);
            fd = -1;
        }
        if (unreadable > 0)
            orv::logWarning(orv::kStoreLogTag, journalPath + " had " + std::to_string(unreadable) +
                                                   " unreadable lines (or longer than a change may be): skipped");
        fresh.seq = std::max(fresh.seq, list.seq);
        list = std::move(fresh);
        addedBeforeLoad.clear();
        loaded = true;
        return fd >= 0 && journalEnd > 0;
    }

    // Appends the lines with one write; false when they are not whole in the journal, or would
    // take it past its bound.
    bool writeLinesLocked(const std::string& lines) {
        if (fd < 0 || journalEnd + lines.size() > kMaxJournalBytes) return false;
        ssize_t n;
        do n = ::write(fd, lines.data(), lines.size());
        while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(lines.size())) {
            journalEnd += lines.size();
            if (journalFailing) orv::storeWritten(journalPath);
            journalFailing = false;
            return true;
        }
        const int code = n < 0 ? errno : ENOSPC;
        // No part of a line stays for the next one to be joined to.
        if (n > 0 && ::ftruncate(fd, static_cast<off_t>(journalEnd)) != 0) {
            ::close(fd);
            fd = -1;
        }
        orv::storeWriteFailed(journalPath, fileError(journalPath, code));
        journalFailing = true;
        return false;
    }

    // Replaces the journal with its lines from `end` on (those before it are in the defaults
    // file): written to a file of its own beside it, which then takes the journal's name, so
    // that a kill at any moment leaves one whole journal or the other.
    void dropJournalHeadLocked(uint64_t end) {
        std::string tail(static_cast<size_t>(journalEnd - end), '\0');
        for (size_t got = 0; got < tail.size();) {
            const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, static_cast<off_t>(end + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            got += static_cast<size_t>(n);
        }
        const std::string next = nextJournalPath();
        const int nextFd = orv::openRegularFileNoFollow(next, O_RDWR | O_APPEND | O_TRUNC, 0600);
        if (nextFd < 0) return;
        ssize_t n;
        do n = ::write(nextFd, tail.data(), tail.size());
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(tail.size()) || ::rename(next.c_str(), journalPath.c_str()) != 0) {
            ::close(nextFd);
            ::unlink(next.c_str());
            return;
        }
        ::close(fd);
        fd = nextFd;
        journalEnd = tail.size();
    }
    std::string nextJournalPath() const { return journalPath + ".next"; }

    // Numbers a change and appends its line, `body` being what follows the number in it
    // ("\"add\":[...]"). False when a line is longer than a change may be or could not be
    // journalled: the caller then writes the defaults file.
    bool lineLocked(std::string& lines, const std::string& body) {
        std::string line = "{\"seq\":" + std::to_string(++list.seq) + "," + body + "}\n";
        lines += line;
        return line.size() <= kMaxLineBytes;
    }
};

namespace {

using State = KSVClickPendingList::State;

// Copies the list, with the number of its last change, into the defaults (in memory), unless a
// later one is there already. False when the defaults refused it.
bool publish(State& state) {
    std::lock_guard publishing(state.publishing);
    std::vector<std::shared_ptr<const Json>> records;
    int64_t seq = 0;
    bool dropped = false;
    {
        std::lock_guard lock(state.mutex);
        seq = state.list.seq;
        dropped = state.list.dropped;
        if (seq <= state.publishedSeq) return true;
        records = state.list.records();
    }
    // Built outside the list's lock: the callers never wait for it.
    Json list;
    if (!dropped) {
        list = Json::array();
        list.get_ref<Json::array_t&>().reserve(records.size());
        for (const auto& record : records) list.push_back(*record);
    }
    if (!state.defaults->setObjects(Json{{state.key, std::move(list)}, {state.seqKey, seq}})) return false;
    state.publishedSeq = seq;
    return true;
}

// Copies the list into the defaults, writes the defaults file (synced) and, when it holds every
// journalled change and nothing was journalled meanwhile, empties the journal.
void fold(const std::shared_ptr<State>& state) {
    state->foldQueued = false;
    state->ensureLoaded();
    int64_t seq = 0;
    uint64_t end = 0;
    {
        std::lock_guard lock(state->mutex);
        seq = state->list.seq;
        end = state->journalEnd;
    }
    // The write takes its copy of the values after the list's, so it holds change `seq` or a
    // later one, unless the defaults refused the list.
    if (!publish(*state) || !state->defaults->synchronize()) return;
    std::lock_guard lock(state->mutex);
    if (state->fd < 0 || end == 0) return;
    if (state->defaults->integerForKey(state->seqKey) < seq) return;
    if (state->journalEnd == end) {
        if (::ftruncate(state->fd, 0) == 0) state->journalEnd = 0;
    } else {
        // Changes came while the file was written (a steady stream of them would otherwise
        // keep the journal from ever being emptied): only their lines are kept.
        state->dropJournalHeadLocked(end);
    }
}

// After a change, or a replay (`toFold`): one fold for every change made while it waited.
// With `writeThrough` (a change that was not journalled) the list is copied into the defaults
// and their file written before the call returns.
void afterChange(const std::shared_ptr<State>& state, bool toFold, bool writeThrough) {
    if (writeThrough && publish(*state)) state->defaults->synchronize();
    if (!toFold || state->foldQueued.exchange(true)) return;
    state->scheduleFold([state] { fold(state); });
}

}  // namespace

KSVClickPendingList::KSVClickPendingList(std::string defaultsKey, size_t limit)
    : KSVClickPendingList(std::move(defaultsKey), limit,
                          // The standard defaults live as long as the process.
                          std::shared_ptr<orv::UserDefaults>(&orv::UserDefaults::standardUserDefaults(),
                                                             [](orv::UserDefaults*) {}),
                          // The launch's first moments are the launch's: a fold asked for in
                          // them waits for their end (its changes are in the journal already).
                          [made = std::chrono::steady_clock::now()](std::function<void()> task) {
                              const double since =
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
                              if (since >= kLaunchSettleSeconds) return foldQueue().async(std::move(task));
                              orv::RunLoop::main().postDelayed(kLaunchSettleSeconds - since, [task = std::move(task)] {
                                  foldQueue().async(task);
                              });
                          }) {}

KSVClickPendingList::KSVClickPendingList(std::string defaultsKey, size_t limit,
                                         std::shared_ptr<orv::UserDefaults> defaults, FoldScheduler scheduleFold)
    : state_(std::make_shared<State>()) {
    state_->key = std::move(defaultsKey);
    state_->seqKey = state_->key + "_journal_seq";
    state_->journalPath = journalPathFor(defaults->path());
    state_->limit = limit;
    state_->defaults = std::move(defaults);
    state_->scheduleFold = std::move(scheduleFold);
}

KSVClickPendingList::~KSVClickPendingList() = default;

std::string KSVClickPendingList::journalPathFor(const std::string& defaultsPath) {
    return orv::joinPath(orv::parentDirectory(defaultsPath), kJournalName);
}

std::string KSVClickPendingList::guidOf(const Json& record) {
    if (!record.is_object()) return {};
    auto basic = record.find("basic");
    if (basic == record.end() || !basic->is_object()) return {};
    auto guid = basic->find("event_guid");
    return guid != basic->end() && guid->is_string() ? guid->get<std::string>() : std::string();
}

Json KSVClickPendingList::records() { return recordsUpTo(INT64_MAX); }

int64_t KSVClickPendingList::lastChange() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->loaded || state_->openLocked()) return state_->list.seq;
    }
    afterChange(state_, state_->ensureLoaded(), false);
    std::lock_guard lock(state_->mutex);
    return state_->list.seq;
}

Json KSVClickPendingList::recordsUpTo(int64_t change) {
    const bool replayed = state_->ensureLoaded();
    std::vector<std::shared_ptr<const Json>> held;
    {
        std::lock_guard lock(state_->mutex);
        held = state_->list.records(change);
    }
    afterChange(state_, replayed, false);
    Json copy = Json::array();
    for (const auto& record : held) copy.push_back(*record);
    return copy;
}

bool KSVClickPendingList::add(const Json& records) {
    if (!records.is_array()) return false;
    // Each record's text is made before the lock: the line written, and its size checked.
    std::vector<std::string> texts;
    texts.reserve(records.size());
    for (const Json& record : records) {
        texts.push_back(compactText(record));
        if (texts.back().size() > kMaxRecordBytes)
            orv::logWarning(orv::kStoreLogTag, "a usage event of " + std::to_string(texts.back().size()) +
                                                   " bytes is more than an event may be (" +
                                                   std::to_string(kMaxRecordBytes) + "): not kept");
    }
    // Before the list's first load (at the launch, with the journal of the last run still to
    // replay) the change goes to the journal alone; the load, off this thread, replays it with
    // the rest.
    std::optional<bool> journalledBeforeLoad;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->loaded) journalledBeforeLoad = state_->addBeforeLoadLocked(records, texts);
    }
    if (journalledBeforeLoad) {
        if (*journalledBeforeLoad) afterChange(state_, true, false);
        return *journalledBeforeLoad;
    }
    const bool replayed = state_->ensureLoaded();
    bool changed = false, journalled = true;
    {
        std::lock_guard lock(state_->mutex);
        std::string lines;
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string guid = guidOf(records[i]);
            if (texts[i].size() > kMaxRecordBytes || state_->list.holds(guid)) continue;
            const int64_t added = state_->list.seq + 1;
            state_->list.append(std::move(guid), std::make_shared<const Json>(records[i]), added);
            journalled = state_->lineLocked(lines, "\"add\":[" + texts[i] + "]") && journalled;
            changed = true;
        }
        state_->list.trim();
        if (changed) journalled = journalled && state_->writeLinesLocked(lines);
    }
    afterChange(state_, replayed || changed, changed && !journalled);
    return changed;
}

void KSVClickPendingList::remove(const Json& records) {
    if (!records.is_array()) return;
    const bool replayed = state_->ensureLoaded();
    bool changed = false, journalled = true;
    {
        std::lock_guard lock(state_->mutex);
        Json guids = Json::array();
        for (const Json& record : records) {
            std::string guid = guidOf(record);
            if (state_->list.remove(guid)) guids.push_back(std::move(guid));
        }
        state_->list.compact();
        changed = !guids.empty();
        if (changed) {
            std::string lines;
            journalled = state_->lineLocked(lines, "\"remove\":" + compactText(guids)) &&
                         state_->writeLinesLocked(lines);
        }
    }
    afterChange(state_, replayed || changed, changed && !journalled);
}

void KSVClickPendingList::clear() {
    state_->ensureLoaded();
    bool journalled = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->list.clear();
        std::string lines;
        journalled = state_->lineLocked(lines, "\"clear\":true") && state_->writeLinesLocked(lines);
    }
    afterChange(state_, true, !journalled);
}

}  // namespace orv::sdk
