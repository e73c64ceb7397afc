#include "platform/foundation/StoreHealing.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/Value.h"

namespace orv {

namespace {

// SQLite keeps a transaction's undo (or redo) beside the database: one left beside a store
// made anew would be played into it.
constexpr const auto& kJournalSuffixes = kSqliteCompanionSuffixes;

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string damagedLine(const std::string& path, const std::string& why) {
    return path + " is damaged (" + why + "): set aside as " + fileNameOf(path) + ".damaged";
}

void logCannotSetAside(const std::string& path, const std::string& why, const ErrorPtr& moved) {
    logWarning(kStoreLogTag, path + " is damaged (" + why + ") and cannot be set aside (" +
                                 reasonOf(moved) + "); it is left as it is");
}

[[nodiscard]] ErrorPtr removeJournals(const std::string& path) {
    for (const char* suffix : kJournalSuffixes)
        if (ErrorPtr error = removeItem(path + suffix)) return error;
    return nullptr;
}

struct QuietFailures {
    std::mutex mutex;
    std::set<std::string> failing;  // stores whose failure was logged: "<path>", "read:<path>"

    // True the first time `key` fails (until it is cleared).
    bool firstOf(const std::string& key) {
        std::lock_guard lock(mutex);
        return failing.insert(key).second;
    }
    void clear(const std::string& key) {
        std::lock_guard lock(mutex);
        failing.erase(key);
    }
};

QuietFailures& quietFailures() {
    static auto* quiet = new QuietFailures();  // used from exit-time writes too
    return *quiet;
}

// A read of the store succeeded: its next refusal is logged again.
void storeRead(const std::string& path) { quietFailures().clear("read:" + path); }

}  // namespace

std::string damagedPathFor(const std::string& path) { return path + ".damaged"; }

namespace {
// A regular file with more than one name is no file of the store's own: a hard link to a file
// elsewhere (backup snapshots make them) would have the store's writes land in that file.
std::string otherThanARegularMode(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return st.st_nlink > 1 ? "a hard link in its place" : "";
    if (S_ISDIR(st.st_mode)) return "a folder in its place";
    if (S_ISLNK(st.st_mode)) return "a link in its place";
    if (S_ISFIFO(st.st_mode)) return "a named pipe in its place";
    if (S_ISSOCK(st.st_mode)) return "a socket in its place";
    return "a device in its place";
}
}  // namespace

std::string otherThanARegularFile(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    return otherThanARegularMode(st);
}

std::string otherThanARegularFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return otherThanARegularMode(st);
}

int openRegularFileNoFollow(const std::string& path, int flags, unsigned mode, std::string* what) {
    // Truncated only once it is known to be the store's own file.
    int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                    static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st {};
    const std::string other = ::fstat(fd, &st) != 0 ? "a file that cannot be looked at" : otherThanARegularMode(st);
    if (!other.empty()) {
        if (what) *what = other;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

// ---- files read whole ----------------------------------------------------------------------

StoreFileState readStoreFile(const std::string& path,
                             const std::function<ErrorPtr(const std::string& bytes)>& accept,
                             ErrorPtr* error, DeniedStoreFile denied, uint64_t maxBytes) {
    struct stat placed {};
    if (::lstat(path.c_str(), &placed) != 0) return StoreFileState::Missing;
    ErrorPtr why;
    // A link is never read through, as no store of ours is opened through one: what it names
    // (another home's store, a secret elsewhere) would be taken as this home's own.
    if (const std::string other = otherThanARegularFile(path, false); !other.empty()) {
        why = makeError(kFileErrorDomain, S_ISDIR(placed.st_mode) ? EISDIR : S_ISLNK(placed.st_mode) ? ELOOP : EINVAL,
                        Json{{"path", path}, {"message", other}});
    } else {
        auto bytes = readFile(path, &why, maxBytes, /*followLinks=*/false);
        if (bytes) {
            why = accept(*bytes);
            if (!why) {
                struct stat st {};
                if (denied == DeniedStoreFile::Keep && ::stat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
                    // Rewritten, it would become this user's, private, and lost to its owner.
                    const std::string owner = "uid " + std::to_string(st.st_uid);
                    if (error)
                        *error = makeError(kFileErrorDomain, EPERM,
                                           Json{{"path", path}, {"message", "it belongs to another user (" + owner + ")"}});
                    if (quietFailures().firstOf("read:" + path))
                        logWarning(kStoreLogTag,
                                   path + " belongs to another user (" + owner + "): it is read, and not written over");
                    return StoreFileState::OthersFile;
                }
                storeRead(path);
                return StoreFileState::Read;
            }
        } else if (denied == DeniedStoreFile::Keep && why && why->domain == kFileErrorDomain &&
                   (why->code == EACCES || why->code == EPERM)) {
            if (error) *error = why;
            if (quietFailures().firstOf("read:" + path))
                logWarning(kStoreLogTag, "cannot read " + path + ": " + reasonOf(why) +
                                             "; it is left as it is and not written over");
            return StoreFileState::Denied;
        }
    }
    if (error) *error = why;
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, reasonOf(why), moved);
        return StoreFileState::Unreadable;
    }
    logWarning(kStoreLogTag, damagedLine(path, reasonOf(why)) + "; a sound one is written at the next save");
    return StoreFileState::SetAside;
}

StoreFileState readPropertyListStore(const std::string& path, bool wantArray, Json& value, ErrorPtr* error,
                                     uint64_t maxBytes) {
    return readStoreFile(
        path,
        [&](const std::string& bytes) -> ErrorPtr {
            ErrorPtr parseError;
            Json parsed = PropertyList::parseJson(bytes, &parseError);
            if (parseError) return parseError;
            if (wantArray ? !parsed.is_array() : !parsed.is_object())
                return makeError(kPlistErrorDomain, 0,
                                 Json{{"message", wantArray ? "its root is no array" : "its root is no dictionary"}});
            value = std::move(parsed);
            return nullptr;
        },
        error, DeniedStoreFile::SetAside, maxBytes);
}

bool setDamagedStoreAside(const std::string& path, const std::string& why, const std::string& then) {
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, why, moved);
        return false;
    }
    logWarning(kStoreLogTag, damagedLine(path, why) + "; " + then);
    return true;
}

ErrorPtr moveDamagedStoreAside(const std::string& path) {
    const std::string aside = damagedPathFor(path);
    const std::optional<uint64_t> size = fileSize(path);
    if (size && *size == 0 && fileExists(aside)) {
        if (ErrorPtr error = removeItem(path)) return error;
        return removeJournals(path);
    }
    if (ErrorPtr error = removeItem(aside)) return error;
    if (ErrorPtr error = removeJournals(aside)) return error;
    if (ErrorPtr error = moveItem(path, aside)) return error;
    for (const char* suffix : kJournalSuffixes) {
        if (!fileExists(path + suffix)) continue;
        // Kept with the damaged file it belongs to; never left for the new one.
        if (moveItem(path + suffix, aside + suffix) != nullptr)
            if (ErrorPtr error = removeItem(path + suffix)) return error;
    }
    return nullptr;
}

// ---- writes --------------------------------------------------------------------------------

ErrorPtr storeWriteFailed(const std::string& path, const ErrorPtr& error) {
    ErrorPtr reported = error ? error : makeError(kFileErrorDomain, EIO, Json{{"path", path}, {"message", "unknown reason"}});
    if (!quietFailures().firstOf(path)) return reported;
    logWarning(kStoreLogTag, "cannot write " + path + ": " + reasonOf(reported));
    return reported;
}

void storeWritten(const std::string& path) { quietFailures().clear(path); }

bool checkStoreWritable(const std::string& path) {
    const std::string folder = parentDirectory(path);
    std::string target;
    int code = 0;
    // A store is written through its folder too: atomic replacements and SQLite's journals
    // are new files beside it.
    if (!isDirectory(folder)) {
        code = fileExists(folder) ? ENOTDIR : ENOENT;
        target = folder;
    } else if (::access(folder.c_str(), W_OK) != 0) {
        code = errno;
        target = folder;
    } else if (fileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        code = errno;
        target = path;
    }
    if (code == 0) return true;
    std::string message = std::strerror(code);
    if (target == folder) message += " (its folder)";
    storeWriteFailed(path, makeError(kFileErrorDomain, code, Json{{"path", target}, {"message", message}}));
    return false;
}

bool checkStorePathsFit(const std::string& home, const std::vector<std::string>& paths) {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return true;
    const size_t limit = static_cast<size_t>(vfs->mxPathname);
    size_t longest = 0;
    std::vector<std::string> tooLong;
    for (const std::string& path : paths) {
        const size_t needed = path.size() + std::strlen("-journal");
        longest = std::max(longest, needed);
        if (needed > limit) tooLong.push_back(path);
    }
    if (tooLong.empty()) return true;
    for (const std::string& path : tooLong) quietFailures().firstOf(path);  // said here, once
    const size_t below = longest - std::min(longest, home.size());
    logWarning(kStoreLogTag, "the home " + home + " is too long a path (" + std::to_string(home.size()) +
                                 " characters) for SQLite, which opens no file by a path of more than " +
                                 std::to_string(limit) + ": " + std::to_string(tooLong.size()) +
                                 " stores cannot be kept in this run; a home of at most " +
                                 std::to_string(limit > below ? limit - below : 0) + " characters can keep them");
    return false;
}

// ---- SQLite stores -------------------------------------------------------------------------

namespace {

bool isDamage(const ErrorPtr& error) {
    return error && error->domain == kSqliteErrorDomain &&
           (error->code == SQLITE_CORRUPT || error->code == SQLITE_NOTADB);
}

// Names come from our own schema; quoted all the same.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

struct Column {
    std::string name;
    int64_t keyPosition = 0;  // 1.. in the primary key, 0 outside it
    bool required = false;    // NOT NULL without a default: every insert must name it
};

// The columns of the table in the store's main schema, in their order; none when there is no
// such table (or it cannot be read).
std::vector<Column> columnsOf(SqliteDatabase& db, const std::string& table) {
    std::vector<Column> columns;
    SqliteStatement st =
        db.prepare("SELECT name, pk, \"notnull\" AND dflt_value IS NULL FROM pragma_table_info(?, 'main')");
    st.bindText(1, table);
    while (st.step()) columns.push_back({st.text(0).value_or(""), st.integer(1), st.integer(2) != 0});
    return columns;
}

const Column* findColumn(const std::vector<Column>& columns, const std::string& name) {
    for (const auto& column : columns)
        if (sqlite3_stricmp(column.name.c_str(), name.c_str()) == 0) return &column;
    return nullptr;
}

std::vector<std::string> primaryKeyOf(std::vector<Column> columns) {
    std::erase_if(columns, [](const Column& c) { return c.keyPosition == 0; });
    std::sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.keyPosition < b.keyPosition; });
    std::vector<std::string> names;
    for (const auto& column : columns) names.push_back(asciiLowercase(column.name));
    return names;
}

std::string joinedNames(const std::vector<std::string>& names, bool quoted) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? (quoted ? "," : ", ") : "") + (quoted ? quotedName(names[i]) : names[i]);
    return out;
}

int64_t copyTable(SqliteDatabase& from, SqliteDatabase& to, const SqliteStoreLayout::KeptRows& rows) {
    const std::vector<Column> theirs = columnsOf(from, rows.table);
    std::vector<std::string> common;
    for (const auto& column : columnsOf(to, rows.table)) {
        if (findColumn(theirs, column.name)) common.push_back(column.name);
        else if (column.keyPosition != 0) return 0;  // rows without their identity are no rows of ours
    }
    if (common.empty()) return 0;
    const std::string names = joinedNames(common, true);
    std::string marks;
    for (size_t i = 0; i < common.size(); ++i) marks += i ? ",?" : "?";
    SqliteStatement insert = to.prepare("INSERT OR IGNORE INTO " + quotedName(rows.table) + " (" + names +
                                        ") VALUES (" + marks + ")");
    if (!insert.valid()) return 0;
    SqliteTransaction transaction(to);
    int64_t copied = 0;
    // Past a damaged page the walk goes on: every row that still reads is kept.
    walkRowsPastDamage(from, rows.table, names, rows.where, [&](const SqliteStatement& row) {
        insert.reset();
        insert.clearBindings();
        for (size_t i = 0; i < common.size(); ++i) insert.bindColumn(static_cast<int>(i + 1), row, static_cast<int>(i));
        if (insert.execute() && to.changes() > 0) ++copied;
    });
    insert = SqliteStatement();
    return transaction.commit() ? copied : 0;
}

// How a table of the store stands against the layout the code uses.
struct TableVerdict {
    enum Kind { Sound, Missing, Rebuild, Damaged } kind = Sound;
    std::string why;                  // for Rebuild and Damaged
    std::vector<std::string> common;  // for Rebuild: the columns both layouts have
};

TableVerdict judgeTable(SqliteDatabase& db, const SqliteStoreLayout::Table& table) {
    {
        SqliteStatement type = db.prepare("SELECT type FROM main.sqlite_master WHERE name = ? COLLATE NOCASE");
        type.bindText(1, table.name);
        if (!type.step()) return {TableVerdict::Missing, {}, {}};
        if (const std::string kind = type.text(0).value_or(""); kind != "table")
            return {TableVerdict::Damaged, "a " + kind + " in its place", {}};
    }
    // The layout the code uses, as its statement makes it.
    std::vector<Column> ours;
    if (auto scratch = SqliteDatabase::open(":memory:"); scratch && scratch->exec(table.create))
        ours = columnsOf(*scratch, table.name);
    const std::vector<Column> theirs = columnsOf(db, table.name);
    if (ours.empty() || theirs.empty()) return {};  // nothing to judge by; a failed read speaks for itself
    std::vector<std::string> missing;
    TableVerdict verdict;
    for (const auto& column : ours) {
        if (findColumn(theirs, column.name)) verdict.common.push_back(column.name);
        else missing.push_back(column.name);
    }
    std::vector<std::string> why;
    if (!missing.empty()) why.push_back("no column " + joinedNames(missing, false));
    if (primaryKeyOf(ours) != primaryKeyOf(theirs)) why.push_back("another primary key");
    for (const auto& column : theirs)
        if (column.required && !findColumn(ours, column.name)) why.push_back("a column " + column.name + " that writes leave empty");
    if (why.empty()) return {};
    verdict.why = joinedNames(why, false);
    bool keyKept = true;
    for (const auto& column : ours)
        if (column.keyPosition != 0 && !findColumn(theirs, column.name)) keyKept = false;
    verdict.kind = keyKept && !verdict.common.empty() ? TableVerdict::Rebuild : TableVerdict::Damaged;
    return verdict;
}

// Rebuilds the table to the statement's layout with the rows it holds, by the columns both
// layouts have; inside the caller's transaction. Rows that meet one already taken (another
// primary key) are left out.
bool rebuildTable(SqliteDatabase& db, const SqliteStoreLayout::Table& table, const std::vector<std::string>& common,
                  int64_t& rows, int64_t& kept) {
    const std::string names = joinedNames(common, true);
    const std::string name = "main." + quotedName(table.name);
    const std::string holding = "temp." + quotedName("rebuild_" + table.name);
    if (!db.exec("CREATE TABLE " + holding + " AS SELECT " + names + " FROM " + name) ||
        !db.exec("DROP TABLE " + name) || !db.exec(table.create))
        return false;
    SqliteStatement count = db.prepare("SELECT count(*) FROM " + holding);
    if (!count.step()) return false;
    rows += count.integer(0);
    count = SqliteStatement();
    if (!db.exec("INSERT OR IGNORE INTO " + name + " (" + names + ") SELECT " + names + " FROM " + holding))
        return false;
    kept += db.changes();
    return db.exec("DROP TABLE " + holding);
}

// A failure of the open store: its reason when it is damage of the file; otherwise "" with the
// failure in `trouble` (a lock held too long, a full disk, a read-only file).
std::string damageOrTrouble(SqliteDatabase& db, ErrorPtr& trouble, const char* what) {
    ErrorPtr failure = db.lastError();
    if (isDamage(failure)) return reasonOf(failure);
    trouble = failure ? failure : makeError(kSqliteErrorDomain, SQLITE_ERROR, Json{{"message", what}});
    return {};
}

// Makes the missing tables and rebuilds those of another layout, in one transaction. Why the
// store cannot have the layout ("" when it has it now, or when what failed is no damage:
// then `trouble`); `rebuilt` gets what was rebuilt, for the log.
std::string fitLayout(SqliteDatabase& db, const SqliteStoreLayout& layout, ErrorPtr& trouble, std::string& rebuilt) {
    std::vector<TableVerdict> verdicts;
    bool changes = false;
    for (const auto& table : layout.tables) {
        verdicts.push_back(judgeTable(db, table));
        if (verdicts.back().kind == TableVerdict::Damaged)
            return "table " + table.name + " of another layout: " + verdicts.back().why;
        changes = changes || verdicts.back().kind != TableVerdict::Sound;
    }
    if (!changes) return {};
    SqliteTransaction transaction(db);
    int64_t rows = 0;
    int64_t kept = 0;
    std::string why;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        const auto& table = layout.tables[i];
        bool done = true;
        if (verdicts[i].kind == TableVerdict::Missing) done = db.exec(table.create);
        if (verdicts[i].kind == TableVerdict::Rebuild) {
            done = rebuildTable(db, table, verdicts[i].common, rows, kept);
            if (!why.empty()) why += "; ";
            why += table.name + ": " + verdicts[i].why;
        }
        if (!done) return damageOrTrouble(db, trouble, "its tables cannot be made");
    }
    if (!transaction.commit()) return damageOrTrouble(db, trouble, "its tables cannot be made");
    if (!why.empty())
        rebuilt = "(" + why + "): rebuilt, kept " + std::to_string(kept) + " of " + std::to_string(rows) + " rows";
    return {};
}

// Makes the indexes of `indexes` that the store lacks, in one transaction; true when they are
// all there.
[[nodiscard]] bool makeMissingIndexes(SqliteDatabase& db, const std::vector<SqliteStoreLayout::Index>& indexes) {
    std::vector<const SqliteStoreLayout::Index*> missing;
    for (const auto& index : indexes) {
        SqliteStatement found = db.prepare("SELECT 1 FROM main.sqlite_master WHERE type = 'index' AND name = ?");
        found.bindText(1, index.name);
        if (!found.step()) missing.push_back(&index);
    }
    if (missing.empty()) return true;
    SqliteTransaction transaction(db);
    for (const auto* index : missing)
        if (!db.exec(index->create)) return false;
    return transaction.commit();
}

// SQLite's quick check of the store: "" when it passes or cannot be read for a reason that
// is no damage (that reason in `trouble`), otherwise why the file is damaged.
std::string quickCheckOf(SqliteDatabase& db, ErrorPtr& trouble) {
    SqliteStatement check = db.prepare("PRAGMA quick_check");
    if (check.valid() && check.step()) {
        std::string verdict = check.text(0).value_or("");
        if (verdict == "ok") return {};
        verdict = verdict.substr(0, 200);
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one line in the log
        return "quick check: " + verdict;
    }
    if (ErrorPtr failure = db.lastError()) {
        if (isDamage(failure)) return reasonOf(failure);
        trouble = failure;
    }
    return {};
}

// The quick check reads every page of the file, about 10 ms a megabyte: a store larger than
// this (a catalog of thousands of guides) is checked on the queue of checkpoints after its
// opening, never on the opener's thread (the main thread before the first frame).
constexpr uint64_t kSqliteCheckedAtOpenBytes = uint64_t{1} << 20;

// Where a check after the opening leaves its verdict for the next opening, which sets the
// store aside before any connection holds it (connections open in this run still read it).
std::string unsoundMarkPath(const std::string& path) { return path + ".unsound"; }

// The most a mark of ours holds: the check's verdict, cut to 200 bytes, and its prefix.
constexpr uint64_t kUnsoundMarkMaxBytes = 300;

// The damage a check of an earlier run found in the store, or "". A file in the mark's place
// that no check of ours left (a larger one, an empty one, no regular file) is read no further
// than a mark holds, removed, and said in one line.
std::string damageFoundEarlier(const std::string& path) {
    const std::string mark = unsoundMarkPath(path);
    if (!fileExists(mark)) return {};
    if (!fileExists(path)) {
        removeItemOrLog(mark, kStoreLogTag);  // no store left to judge
        return {};
    }
    std::string notOurs = otherThanARegularFile(mark, false);
    std::optional<std::string> verdict;
    if (notOurs.empty()) {
        ErrorPtr unread;
        verdict = readFile(mark, &unread, kUnsoundMarkMaxBytes, false);
        notOurs = !verdict ? reasonOf(unread) : verdict->empty() ? "an empty file" : "";
    }
    if (!notOurs.empty()) {
        logWarning(kStoreLogTag, mark + " is no mark of a check of ours (" + notOurs + "): removed, and " + path +
                                     " opened as it is");
        removeItemOrLog(mark, kStoreLogTag);
        return {};
    }
    std::replace(verdict->begin(), verdict->end(), '\n', ' ');
    return *verdict + ", found by the last run's check";
}

void queueQuickCheck(const std::string& path) {
    queueOnSqliteCheckpoints([path] {
        auto db = SqliteDatabase::openReadOnly(path);
        if (!db) return;  // gone or refused: its next opening judges it
        ErrorPtr trouble;
        const std::string damage = quickCheckOf(*db, trouble);
        if (damage.empty()) return;
        ErrorPtr marked = writeFileAtomically(unsoundMarkPath(path), damage);
        logWarning(kStoreLogTag, path + " is damaged (" + damage + "): " +
                                     (marked ? "it cannot be marked (" + reasonOf(marked) + "); checked again at its next opening"
                                             : "set aside at its next opening"));
    });
}

// Why the open store is no sound one ("" when it is); `trouble` gets a failure that is no
// damage of the file; `rebuilt` what of it was rebuilt to the layout. `checkLater` is set for
// a store too large to check here.
std::string damageOf(const std::string& path, SqliteDatabase& db, const SqliteStoreLayout& layout, ErrorPtr& trouble,
                     std::string& rebuilt, bool& checkLater) {
    const uint64_t bytes = fileSize(path).value_or(0) + fileSize(path + "-wal").value_or(0);
    checkLater = bytes > kSqliteCheckedAtOpenBytes;
    if (!checkLater)
        if (std::string damage = quickCheckOf(db, trouble); !damage.empty()) return damage;
    std::string damage = fitLayout(db, layout, trouble, rebuilt);
    if (damage.empty() && !trouble && !makeMissingIndexes(db, layout.indexes)) trouble = db.lastError();
    return damage;
}

// A log left larger than its bound by an earlier run (cut short before its checkpoint, or
// written by another program) is checkpointed and cut on the queue of checkpoints; one far
// past what a commit leaves is said. Until then no commit of the opener's may be the first
// into it: that one writes the log's header, syncs it and cuts the file, a gigabyte of no log's
// bytes taking the opener's thread (the main thread) for most of a second. So the opening
// connection writes that header now without a sync or a cut (the queue's checkpoint syncs the
// log before it copies a frame), and leaves cutting to the queue.
void boundLeftLog(SqliteDatabase& db) {
    const char* file = sqlite3_db_filename(db.handle(), "main");
    if (!file || !*file) return;
    const int64_t log = static_cast<int64_t>(fileSize(std::string(file) + "-wal").value_or(0));
    if (log <= kSqliteLogBytesKept) return;
    if (db.journalMode() == "wal") sqliteWriteIntoLogWithoutCut(db);
    queueSqliteCheckpoint(file, log > kSqliteLogBytesFarPast);
}

std::unique_ptr<SqliteDatabase> makeAnew(const std::string& path, const SqliteStoreLayout& layout,
                                         const std::string& damage, ErrorPtr* error) {
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, damage, moved);
        if (error) *error = moved;
        return nullptr;
    }
    ErrorPtr failure;
    auto db = SqliteDatabase::open(path, &failure);
    if (db && layout.writeAheadLog) db->useWriteAheadLog();  // before its first write
    if (db && !(makeMissingTables(*db, layout.tables) && makeMissingIndexes(*db, layout.indexes))) {
        failure = db->lastError();
        db.reset();
    }
    if (!db) {
        logWarning(kStoreLogTag, damagedLine(path, damage) + ", and cannot be made anew");
        ErrorPtr reported = storeWriteFailed(path, failure);
        if (error) *error = reported;
        return nullptr;
    }
    std::string line = damagedLine(path, damage) + " and made anew";
    if (!layout.kept.empty()) {
        const int64_t kept = copyKeptRows(damagedPathFor(path), *db, layout.kept);
        line += "; kept " + std::to_string(kept) + " of the user's rows";
    }
    logWarning(kStoreLogTag, line);
    return db;
}

}  // namespace

// ---- rows past damage ----------------------------------------------------------------------

namespace {

// A walk of the table's rows from a row id on, in the order of the row ids: the rows it hands
// on, and whether it reached the table's end or stopped at a part of the file that does not read.
struct WalkFrom {
    int64_t rows = 0;
    int64_t lastRowId = 0;
    bool ended = false;
};

WalkFrom walkFrom(SqliteStatement& walk, int rowIdColumn, int64_t start,
                  const std::function<void(const SqliteStatement&)>& row) {
    WalkFrom walked;
    walk.reset();
    walk.bindInt(1, start);
    while (walk.step()) {
        const int64_t rowId = walk.integer(rowIdColumn);
        // A row id out of order is no row of the table: a page read as garbage.
        if (walked.rows > 0 && rowId <= walked.lastRowId) return walked;
        ++walked.rows;
        walked.lastRowId = rowId;
        if (row) row(walk);
    }
    walked.ended = !walk.failed();
    return walked;
}

// Whether a walk from `start` reaches a row or the table's end before a part that does not read.
bool readsFrom(SqliteStatement& firstRow, int rowIdColumn, int64_t start) {
    const WalkFrom walked = walkFrom(firstRow, rowIdColumn, start, nullptr);
    return walked.rows > 0 || walked.ended;
}

// The first row id past `failed` (from which no row reads) from which the rows read again:
// sought at growing distances, then narrowed down between the last that fails and the first
// that reads, so that a damaged page costs the rows on it only. Nothing when none past it reads.
std::optional<int64_t> firstStartThatReads(SqliteStatement& firstRow, int rowIdColumn, int64_t failed) {
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    int64_t fails = failed;
    int64_t reads = 0;
    for (int64_t distance = 1;; distance = distance > kLast / 2 ? distance : distance * 2) {
        const int64_t at = fails > kLast - distance ? kLast : fails + distance;
        if (readsFrom(firstRow, rowIdColumn, at)) {
            reads = at;
            break;
        }
        if (at == kLast) return std::nullopt;
        fails = at;
    }
    // The distance in unsigned numbers: from the first row id there is no signed one.
    auto distanceBetween = [](int64_t low, int64_t high) { return static_cast<uint64_t>(high) - static_cast<uint64_t>(low); };
    while (distanceBetween(fails, reads) > 1) {
        const int64_t middle = static_cast<int64_t>(static_cast<uint64_t>(fails) + distanceBetween(fails, reads) / 2);
        if (readsFrom(firstRow, rowIdColumn, middle)) reads = middle;
        else fails = middle;
    }
    return reads;
}

}  // namespace

RowsWalked walkRowsPastDamage(SqliteDatabase& db, const std::string& table, const std::string& columns,
                              const std::string& where, const std::function<void(const SqliteStatement&)>& row) {
    RowsWalked walked;
    const std::string condition = where.empty() ? "" : " AND (" + where + ")";
    // The table's own pages only (a damaged index must not hide rows that still read), by row
    // id, from where a walk starts.
    const std::string from = " FROM " + quotedName(table) + " NOT INDEXED WHERE rowid >= ?" + condition + " ORDER BY rowid";
    SqliteStatement walk = db.prepare("SELECT " + columns + ", rowid" + from);
    SqliteStatement firstRow = db.prepare("SELECT " + columns + ", rowid" + from + " LIMIT 1");
    if (!walk.valid() || !firstRow.valid()) {
        // A table without row ids: walked once, up to a part that does not read.
        SqliteStatement plain = db.prepare("SELECT " + columns + " FROM " + quotedName(table) + " NOT INDEXED" +
                                           (where.empty() ? "" : " WHERE " + where));
        while (plain.step()) {
            ++walked.rows;
            if (row) row(plain);
        }
        walked.damaged = !plain.valid() || plain.failed();
        return walked;
    }
    const int rowIdColumn = walk.columnCount() - 1;
    int64_t start = std::numeric_limits<int64_t>::min();
    for (;;) {
        const WalkFrom part = walkFrom(walk, rowIdColumn, start, row);
        walked.rows += part.rows;
        if (part.ended) break;
        walked.damaged = true;
        if (part.rows > 0) {
            if (part.lastRowId == std::numeric_limits<int64_t>::max()) break;
            start = part.lastRowId + 1;  // a walk of its own from the next row on, by a seek
            continue;
        }
        const std::optional<int64_t> next = firstStartThatReads(firstRow, rowIdColumn, start);
        if (!next) break;
        start = *next;
    }
    return walked;
}

bool makeMissingTables(SqliteDatabase& db, const std::vector<SqliteStoreLayout::Table>& tables) {
    std::vector<const SqliteStoreLayout::Table*> missing;
    for (const auto& table : tables)
        if (!db.tableIsExist(table.name)) missing.push_back(&table);
    if (missing.empty()) return true;
    // One commit for all of them: one wait for the disk.
    SqliteTransaction transaction(db);
    for (const auto* table : missing)
        if (!db.exec(table->create)) return false;
    return transaction.commit();
}

int64_t copyKeptRows(const std::string& fromPath, SqliteDatabase& to,
                     const std::vector<SqliteStoreLayout::KeptRows>& kept) {
    if (kept.empty() || !fileSize(fromPath)) return 0;  // a regular file only: SQLite waits on a named pipe
    auto from = SqliteDatabase::openReadOnly(fromPath);
    if (!from) return 0;
    int64_t copied = 0;
    for (const auto& rows : kept) copied += copyTable(*from, to, rows);
    return copied;
}

std::unique_ptr<SqliteDatabase> openSqliteStore(const std::string& path, const SqliteStoreLayout& layout,
                                                ErrorPtr* error) {
    // A link is never followed: it could lead the store's writes out of the home.
    std::string damage = otherThanARegularFile(path, false);
    // Nor one in the place of its journal, its log or the log's index, which SQLite writes
    // beside it: that name goes (never what it leads to), and the store is set aside as one
    // that lost part of itself.
    for (const char* suffix : kSqliteCompanionSuffixes) {
        if (!damage.empty()) break;
        damage = sqliteCompanionDamage(path, suffix);
        if (!damage.empty()) removeItemOrLog(path + suffix, kStoreLogTag);
    }
    if (damage.empty()) damage = damageFoundEarlier(path);
    if (!damage.empty()) {
        // Set aside below, never opened.
    } else if (fileExists(path) && fileSize(path) == uint64_t{0}) {
        // A sound store always holds its tables: an empty file is one whose making was cut
        // short (a full disk, a kill).
        damage = "an empty file";
    } else {
        ErrorPtr failure;
        auto db = SqliteDatabase::open(path, &failure);
        if (db && layout.writeAheadLog) db->useWriteAheadLog();
        if (!db && !isDamage(failure)) {
            ErrorPtr reported = storeWriteFailed(path, failure);
            if (error) *error = reported;
            return nullptr;
        }
        if (!db) {
            damage = reasonOf(failure);
        } else {
            ErrorPtr trouble;
            std::string rebuilt;
            bool checkLater = false;
            damage = damageOf(path, *db, layout, trouble, rebuilt, checkLater);
            if (damage.empty()) {
                if (!rebuilt.empty()) logWarning(kStoreLogTag, path + " had tables of another layout " + rebuilt);
                if (trouble) storeWriteFailed(path, trouble);
                else checkStoreWritable(path);
                boundLeftLog(*db);
                if (checkLater) queueQuickCheck(path);
                return db;
            }
        }
    }
    auto made = makeAnew(path, layout, damage, error);
    if (made && fileExists(unsoundMarkPath(path))) removeItemOrLog(unsoundMarkPath(path), kStoreLogTag);
    return made;
}

}  // namespace orv
