#include "sdk/click/KSVClickPendingList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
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

orv::ErrorPtr fileError(const std::string& path, int code) {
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
            orv::makeDirectories(orv::parentDirectory(path), 0700);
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
        bool gone = false;
    };

    std::mutex publishing;  // one copy of the list into the defaults at a time; taken before `mutex`
    int64_t publishedSeq = 0;

    std::mutex mutex;  // guards what follows
    bool loaded = false;
    std::deque<Held> held;                                  // oldest first
    std::unordered_map<std::string, uint64_t> positions;    // guid -> position (`first` + index in `held`)
    uint64_t first = 0;
    size_t live = 0;       // records held
    bool dropped = false;  // cleared: the defaults lose the key
    int64_t seq = 0;          // the number of the last change
    int fd = -1;              // the journal; -1: changes are written through
    uint64_t journalEnd = 0;  // bytes of whole lines in the journal
    bool journalFailing = false;

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    // ---- changes, made alike by the callers and by the replay (mutex held) -------------------
    // Each costs time in the records it names, not in the records held.

    bool holds(const std::string& guid) const { return positions.count(guid) > 0; }

    void appendLocked(std::string guid, std::shared_ptr<const Json> record) {
        positions.emplace(guid, first + held.size());
        held.push_back({std::move(guid), std::move(record), false});
        ++live;
        dropped = false;
    }
    // Drops the oldest records beyond the limit, and the removed ones before the oldest held.
    void trimLocked() {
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
    bool removeLocked(const std::string& guid) {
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
    void compactLocked() {
        trimLocked();
        if (held.size() <= 2 * live + 64) return;
        std::deque<Held> kept;
        for (Held& entry : held)
            if (!entry.gone) kept.push_back(std::move(entry));
        held = std::move(kept);
        first = 0;
        positions.clear();
        for (size_t i = 0; i < held.size(); ++i) positions.emplace(held[i].guid, i);
    }
    void clearLocked() {
        held.clear();
        positions.clear();
        first = 0;
        live = 0;
        dropped = true;
    }
    std::vector<std::shared_ptr<const Json>> liveLocked() const {
        std::vector<std::shared_ptr<const Json>> out;
        out.reserve(live);
        for (const Held& entry : held)
            if (!entry.gone) out.push_back(entry.record);
        return out;
    }

    // ---- the journal ------------------------------------------------------------------------

    // Applies one journal line; false when it is no change of ours.
    bool replayLineLocked(std::string_view text) {
        std::shared_ptr<Json> change = orv::parseJsonContainer(text);
        if (!change || !change->is_object()) return false;
        auto number = change->find("seq");
        if (number == change->end() || !number->is_number_integer()) return false;
        const int64_t n = number->get<int64_t>();
        if (n <= seq) return true;  // the defaults hold it already
        seq = n;
        if (auto it = change->find("add"); it != change->end() && it->is_array()) {
            for (Json& record : *it) {
                std::string guid = guidOf(record);
                if (!holds(guid)) appendLocked(std::move(guid), std::make_shared<const Json>(std::move(record)));
            }
            trimLocked();
        } else if (auto it = change->find("remove"); it != change->end() && it->is_array()) {
            for (const Json& guid : *it)
                if (guid.is_string()) removeLocked(guid.get_ref<const std::string&>());
            compactLocked();
        } else if (change->contains("clear")) {
            clearLocked();
        }
        return true;
    }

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

    // Reads the list and replays the journal's changes the defaults do not hold yet, on first
    // use; true then when the journal holds lines (their fold is the caller's to schedule).
    bool loadLocked() {
        if (loaded) return false;
        loaded = true;
        seq = defaults->integerForKey(seqKey);
        publishedSeq = seq;
        if (auto stored = defaults->arrayForKey(key)) {
            for (Json& record : *stored) {
                std::string guid = guidOf(record);
                if (!holds(guid)) appendLocked(std::move(guid), std::make_shared<const Json>(std::move(record)));
            }
            trimLocked();
        }
        ::unlink(nextJournalPath().c_str());  // one a kill left before it took the journal's name
        fd = openJournal(journalPath);
        if (fd < 0 || setAsideWhenTooLargeLocked()) return false;
        // Line by line, in pieces: no more than a piece and the longest line a change may be
        // are held at once, and no more than the bound is read.
        std::string line;
        bool overlong = false;  // skipping the rest of a line longer than a change may be
        size_t unreadable = 0;
        uint64_t offset = 0, whole = 0;
        std::vector<char> piece(kReadPiece);
        while (offset < kMaxJournalBytes) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadPiece, kMaxJournalBytes - offset));
            const ssize_t n = ::pread(fd, piece.data(), want, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                orv::logWarning(orv::kStoreLogTag, "cannot read " + journalPath + ": " + std::strerror(errno) +
                                                       "; changes are written through");
                ::close(fd);
                fd = -1;
                return false;
            }
            if (n == 0) break;
            std::string_view bytes(piece.data(), static_cast<size_t>(n));
            offset += static_cast<uint64_t>(n);
            for (size_t at = 0; at < bytes.size();) {
                const size_t newline = bytes.find('\n', at);
                const std::string_view part = bytes.substr(at, newline == std::string_view::npos ? bytes.npos : newline - at);
                if (!overlong) {
                    line.append(part);
                    if (line.size() > kMaxLineBytes) {
                        overlong = true;
                        std::string().swap(line);
                    }
                }
                if (newline == std::string_view::npos) break;
                whole = offset - bytes.size() + newline + 1;
                if (overlong || !replayLineLocked(line)) ++unreadable;
                overlong = false;
                line.clear();
                at = newline + 1;
            }
        }
        journalEnd = whole;
        if (whole < offset) {
            // A write the process did not live to finish: nothing of it reached the caller,
            // and the next line must not be joined to it.
            orv::logWarning(orv::kStoreLogTag, journalPath + " ended in a torn line: dropped");
            if (::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (unreadable > 0)
            orv::logWarning(orv::kStoreLogTag, journalPath + " had " + std::to_string(unreadable) +
                                                   " unreadable lines (or longer than a change may be): skipped");
        return journalEnd > 0;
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
        std::string line = "{\"seq\":" + std::to_string(++seq) + "," + body + "}\n";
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
        seq = state.seq;
        dropped = state.dropped;
        if (seq <= state.publishedSeq) return true;
        records = state.liveLocked();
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
    int64_t seq = 0;
    uint64_t end = 0;
    {
        std::lock_guard lock(state->mutex);
        seq = state->seq;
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
                          [](std::function<void()> task) { foldQueue().async(std::move(task)); }) {}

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

Json KSVClickPendingList::records() {
    std::vector<std::shared_ptr<const Json>> held;
    bool replayed = false;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        held = state_->liveLocked();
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
    bool replayed = false, changed = false, journalled = true;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        std::string lines;
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string guid = guidOf(records[i]);
            if (texts[i].size() > kMaxRecordBytes || state_->holds(guid)) continue;
            state_->appendLocked(std::move(guid), std::make_shared<const Json>(records[i]));
            journalled = state_->lineLocked(lines, "\"add\":[" + texts[i] + "]") && journalled;
            changed = true;
        }
        state_->trimLocked();
        if (changed) journalled = journalled && state_->writeLinesLocked(lines);
    }
    afterChange(state_, replayed || changed, changed && !journalled);
    return changed;
}

void KSVClickPendingList::remove(const Json& records) {
    if (!records.is_array()) return;
    bool replayed = false, changed = false, journalled = true;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        Json guids = Json::array();
        for (const Json& record : records) {
            std::string guid = guidOf(record);
            if (state_->removeLocked(guid)) guids.push_back(std::move(guid));
        }
        state_->compactLocked();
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
    bool journalled = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->loadLocked();
        state_->clearLocked();
        std::string lines;
        journalled = state_->lineLocked(lines, "\"clear\":true") && state_->writeLinesLocked(lines);
    }
    afterChange(state_, true, !journalled);
}

}  // namespace orv::sdk
