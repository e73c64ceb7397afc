#include "sdk/click/KSVClickPendingList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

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
// Anything in its place that is no regular file is set aside once. -1 when there is no usable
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

bool readAll(int fd, std::string& bytes) {
    char buffer[16384];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

}  // namespace

struct KSVClickPendingList::State {
    std::string key, seqKey, journalPath;
    size_t limit = 0;
    std::shared_ptr<orv::UserDefaults> defaults;
    FoldScheduler scheduleFold;
    std::atomic<bool> foldQueued{false};

    std::mutex mutex;  // guards what follows
    bool loaded = false;
    Json records = Json::array();
    int64_t seq = 0;          // the number of the last change
    int fd = -1;              // the journal; -1: changes are written through
    uint64_t journalEnd = 0;  // bytes of whole lines in the journal
    bool journalFailing = false;

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    // ---- changes, made alike by the callers and by the replay (mutex held) -------------------

    // The records not held yet, appended; those appended.
    Json addLocked(const Json& added) {
        std::set<std::string> known;
        for (const Json& record : records) known.insert(guidOf(record));
        Json fresh = Json::array();
        for (const Json& record : added)
            if (known.insert(guidOf(record)).second) fresh.push_back(record);
        for (const Json& record : fresh) records.push_back(record);
        if (records.size() > limit)
            records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() - limit));
        return fresh;
    }
    // True when a record went.
    bool removeLocked(const std::set<std::string>& gone) {
        Json kept = Json::array();
        for (const Json& record : records)
            if (!gone.count(guidOf(record))) kept.push_back(record);
        const bool changed = kept.size() != records.size();
        records = std::move(kept);
        return changed;
    }
    void replayLocked(const Json& change) {
        if (auto it = change.find("add"); it != change.end() && it->is_array()) {
            addLocked(*it);
        } else if (auto it = change.find("remove"); it != change.end() && it->is_array()) {
            std::set<std::string> gone;
            for (const Json& guid : *it)
                if (guid.is_string()) gone.insert(guid.get<std::string>());
            removeLocked(gone);
        } else if (change.contains("clear")) {
            records = Json::array();
        }
    }

    // ---- the journal ------------------------------------------------------------------------

    // Reads the list and replays the journal's changes the defaults do not hold yet, on first
    // use; true then when the journal holds lines (their fold is the caller's to schedule).
    bool loadLocked() {
        if (loaded) return false;
        loaded = true;
        auto stored = defaults->arrayForKey(key);
        records = stored ? std::move(*stored) : Json::array();
        seq = defaults->integerForKey(seqKey);
        fd = openJournal(journalPath);
        if (fd < 0) return false;
        std::string bytes;
        if (!readAll(fd, bytes)) {
            orv::logWarning(orv::kStoreLogTag, "cannot read " + journalPath + ": " + std::strerror(errno) +
                                                   "; changes are written through");
            ::close(fd);
            fd = -1;
            return false;
        }
        bool replayed = false;
        size_t whole = 0, unreadable = 0;
        for (size_t newline; (newline = bytes.find('\n', whole)) != std::string::npos; whole = newline + 1) {
            std::shared_ptr<Json> change = orv::parseJsonContainer(std::string_view(bytes).substr(whole, newline - whole));
            const Json* number = nullptr;
            if (change && change->is_object()) {
                auto it = change->find("seq");
                if (it != change->end() && it->is_number_integer()) number = &*it;
            }
            if (!number) {
                ++unreadable;
                continue;
            }
            if (number->get<int64_t>() <= seq) continue;  // the defaults hold it already
            seq = number->get<int64_t>();
            replayLocked(*change);
            replayed = true;
        }
        journalEnd = whole;
        if (whole < bytes.size()) {
            // A write the process did not live to finish: nothing of it reached the caller,
            // and the next line must not be joined to it.
            orv::logWarning(orv::kStoreLogTag, journalPath + " ended in a torn line: dropped");
            if (::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (unreadable > 0)
            orv::logWarning(orv::kStoreLogTag,
                            journalPath + " had " + std::to_string(unreadable) + " unreadable lines: skipped");
        if (replayed) defaults->setObjects(Json{{key, records}, {seqKey, seq}});
        return journalEnd > 0;
    }

    // Appends one line with one write; false when it is not whole in the journal.
    bool appendLocked(const std::string& line) {
        if (fd < 0) return false;
        ssize_t n;
        do n = ::write(fd, line.data(), line.size());
        while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(line.size())) {
            journalEnd += line.size();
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

    // Numbers and journals a change made to `records`, and sets the list in the defaults with
    // its number. False when it could not be journalled: the caller writes the defaults file.
    bool commitLocked(Json change, bool dropKey = false) {
        change["seq"] = ++seq;
        const bool journalled =
            appendLocked(change.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
        defaults->setObjects(Json{{key, dropKey ? Json() : records}, {seqKey, seq}});
        return journalled;
    }
};

namespace {

using State = KSVClickPendingList::State;

// Writes the defaults file (synced) and, when it holds every journalled change and nothing
// was journalled meanwhile, empties the journal.
void fold(const std::shared_ptr<State>& state) {
    state->foldQueued = false;
    int64_t seq = 0;
    uint64_t end = 0;
    {
        std::lock_guard lock(state->mutex);
        seq = state->seq;
        end = state->journalEnd;
    }
    // The write takes its copy of the values after this point, so it holds change `seq` or a
    // later one, unless the defaults refused the list.
    if (!state->defaults->synchronize()) return;
    std::lock_guard lock(state->mutex);
    if (state->fd < 0 || end == 0 || state->journalEnd != end) return;
    if (state->defaults->integerForKey(state->seqKey) < seq) return;
    if (::ftruncate(state->fd, 0) == 0) state->journalEnd = 0;
}

// After a change, or a replay (`toFold`): one fold for every change made while it waited.
// With `writeThrough` (a change that could not be journalled) the defaults file is written
// before the call returns.
void afterChange(const std::shared_ptr<State>& state, bool toFold, bool writeThrough) {
    if (writeThrough) state->defaults->synchronize();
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
    Json copy;
    bool replayed = false;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        copy = state_->records;
    }
    afterChange(state_, replayed, false);
    return copy;
}

bool KSVClickPendingList::add(const Json& records) {
    if (!records.is_array()) return false;
    bool replayed = false, changed = false, journalled = false;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        Json fresh = state_->addLocked(records);
        changed = !fresh.empty();
        if (changed) journalled = state_->commitLocked(Json{{"add", std::move(fresh)}});
    }
    afterChange(state_, replayed || journalled, changed && !journalled);
    return changed;
}

void KSVClickPendingList::remove(const Json& records) {
    if (!records.is_array()) return;
    bool replayed = false, changed = false, journalled = false;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        std::set<std::string> gone;
        for (const Json& record : records) gone.insert(guidOf(record));
        changed = state_->removeLocked(gone);
        if (changed) {
            Json guids = Json::array();
            for (const std::string& guid : gone) guids.push_back(guid);
            journalled = state_->commitLocked(Json{{"remove", std::move(guids)}});
        }
    }
    afterChange(state_, replayed || journalled, changed && !journalled);
}

void KSVClickPendingList::clear() {
    bool replayed = false, journalled = false;
    {
        std::lock_guard lock(state_->mutex);
        replayed = state_->loadLocked();
        state_->records = Json::array();
        journalled = state_->commitLocked(Json{{"clear", true}}, /*dropKey=*/true);
    }
    afterChange(state_, replayed || journalled, !journalled);
}

}  // namespace orv::sdk
