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
#include <string_view>
#include <unordered_set>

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

// Anything at the path, a link itself included.
bool lexists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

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

// Why a file of ours cannot go where it goes: something it may not remove holds the place.
ErrorPtr placeTaken(const std::string& path) {
    return makeError(kFileErrorDomain, EEXIST, Json{{"path", path}, {"message", "its place is taken"}});
}

// The journals of a file set aside before: files of SQLite's own, removed; a folder in the
// place of one is moved aside with what it holds.
[[nodiscard]] ErrorPtr removeJournals(const std::string& path) {
    for (const char* suffix : kJournalSuffixes)
        if (removeOwnFileOrLog(path + suffix, kStoreLogTag))
            return placeTaken(path + suffix);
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

std::string unsoundMarkPathFor(const std::string& path) { return path + ".unsound"; }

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
    if (size && *size == 0 && lexists(aside)) {
        if (ErrorPtr error = removeItem(path)) return error;  // an empty regular file
        return removeJournals(path);
    }
    // An older set-aside file goes (its rows were kept when it was set aside); a folder in its
    // place, which a store set aside before may have been, is moved aside with what it holds.
    if (removeOwnFileOrLog(aside, kStoreLogTag))
        return placeTaken(aside);
    if (ErrorPtr error = removeJournals(aside)) return error;
    if (ErrorPtr error = moveItem(path, aside)) return error;
    for (const char* suffix : kJournalSuffixes) {
        if (!lexists(path + suffix)) continue;
        // Kept with the damaged file it belongs to; never left for the new one.
        if (moveItem(path + suffix, aside + suffix) != nullptr && removeOwnFileOrLog(path + suffix, kStoreLogTag))
            return placeTaken(path + suffix);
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

// The column that is the table's row id under a name of its own (a lone INTEGER PRIMARY KEY),
// or "".
std::string rowIdAliasOf(SqliteDatabase& db, const std::string& table) {
    SqliteStatement st = db.prepare(
        "SELECT name FROM pragma_table_info(?1, 'main') WHERE pk = 1 AND upper(type) = 'INTEGER' "
        "AND (SELECT count(*) FROM pragma_table_info(?1, 'main') WHERE pk > 0) = 1");
    st.bindText(1, table);
    return st.step() ? st.text(0).value_or("") : std::string();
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

// What a test hears of each step of a healing (setHealingStepObserver).
struct HealingSteps {
    std::mutex mutex;
    HealingStepObserver observer;
};
HealingSteps& healingSteps() {
    static auto* steps = new HealingSteps();
    return *steps;
}
HealingStepObserver healingStepObserver() {
    std::lock_guard lock(healingSteps().mutex);
    return healingSteps().observer;
}

// Copies the kept rows of one table; false in `committed` when the copy's transaction did not
// commit (the copy then holds none of them).
int64_t copyTable(SqliteDatabase& from, SqliteDatabase& to, const SqliteStoreLayout::KeptRows& rows,
                  const std::function<void()>& copiedOne, bool& committed) {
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
        if (copiedOne) copiedOne();
    });
    insert = SqliteStatement();
    committed = transaction.commit();
    return committed ? copied : 0;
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

// The most a mark of ours holds: the check's verdict, cut to 200 bytes, and its prefix.
constexpr uint64_t kUnsoundMarkMaxBytes = 300;

// The damage a check of an earlier run found in the store, or "". A file in the mark's place
// that no check of ours left (a larger one, an empty one, no regular file) is read no further
// than a mark holds, removed, and said in one line.
std::string damageFoundEarlier(const std::string& path) {
    const std::string mark = unsoundMarkPathFor(path);
    struct stat placed {};
    if (::lstat(mark.c_str(), &placed) != 0) return {};
    const bool folder = S_ISDIR(placed.st_mode);
    if (!lexists(path)) {
        // No store left to judge: a mark of ours goes without a word; a folder in its place
        // is no mark of ours, and is moved aside in one line.
        (void)removeOwnFileOrLog(mark, kStoreLogTag);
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
        // Never removed with what it holds: a folder is moved aside. One line says what became
        // of it, also when that failed (a read-only home).
        std::string movedTo;
        const ErrorPtr failed = removeOwnFile(mark, nullptr, &movedTo);
        const std::string done =
            folder ? (failed ? "left as it is, with what it holds (it cannot be moved aside: " + reasonOf(failed) + ")"
                             : "moved aside as " + fileNameOf(movedTo) + ", with what it holds")
                   : (failed ? "it cannot be removed (" + reasonOf(failed) + ")" : "removed");
        logWarning(kStoreLogTag, mark + " is no mark of a check of ours (" + notOurs + "): " + done + ", and " + path +
                                     " opened as it is");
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
        ErrorPtr marked = writeFileAtomically(unsoundMarkPathFor(path), damage);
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

// Where a store is made anew, beside it, before it takes the store's place: under the first
// name while its rows are copied, under the second once they are all in it and on the disk.
std::string healingPathFor(const std::string& path) { return path + ".healing"; }
std::string healedPathFor(const std::string& path) { return path + ".healed"; }

// Frees the place of a copy of ours (with the journals SQLite keeps beside one): a copy left
// there is removed, a folder moved aside in one line. True once the place is free.
bool clearCopyPlace(const std::string& copy) {
    bool free = !removeOwnFileOrLog(copy, kStoreLogTag);
    for (const char* suffix : kJournalSuffixes) free = !removeOwnFileOrLog(copy + suffix, kStoreLogTag) && free;
    return free;
}

void tellStep(const HealingStepObserver& observer, HealingStep step, const std::string& path) {
    if (observer) observer(step, path);
}

// Copies the kept rows of the file at `fromPath` into the copy being made; `committed` turns
// false when a table's copy did not commit (a full disk).
int64_t copyKeptRowsInto(const std::string& fromPath, SqliteDatabase& to, const std::vector<SqliteStoreLayout::KeptRows>& kept,
                         const HealingStepObserver& observer, bool& committed) {
    // A regular file only (SQLite would wait on a named pipe), never read through a link.
    if (kept.empty() || !otherThanARegularFile(fromPath, false).empty() || !fileSize(fromPath)) return 0;
    auto from = SqliteDatabase::openReadOnly(fromPath);
    if (!from) return 0;
    std::function<void()> copiedOne;
    if (observer) copiedOne = [&] { observer(HealingStep::RowCopied, to.path()); };
    int64_t copied = 0;
    for (const auto& rows : kept) {
        bool tableCommitted = true;
        copied += copyTable(*from, to, rows, copiedOne, tableCommitted);
        committed = committed && tableCommitted;
    }
    return copied;
}

// The kept rows a store holds (those a copy of it was given).
int64_t keptRowsIn(const std::string& path, const std::vector<SqliteStoreLayout::KeptRows>& kept) {
    auto db = SqliteDatabase::openReadOnly(path);
    int64_t rows = 0;
    for (const auto& table : kept) {
        SqliteStatement count = db ? db->prepare("SELECT count(*) FROM " + quotedName(table.table) +
                                                 (table.where.empty() ? "" : " WHERE " + table.where))
                                   : SqliteStatement();
        if (count.valid() && count.step()) rows += count.integer(0);
    }
    return rows;
}

// Opens the store put in place, in a log when its layout keeps one; nullptr with its line.
std::unique_ptr<SqliteDatabase> openMadeAnew(const std::string& path, const SqliteStoreLayout& layout, ErrorPtr* error) {
    ErrorPtr failure;
    auto db = SqliteDatabase::open(path, &failure);
    if (db && layout.writeAheadLog) db->useWriteAheadLog();  // before its first write
    if (!db) {
        ErrorPtr reported = storeWriteFailed(path, failure);
        if (error) *error = reported;
    }
    return db;
}

// ---- a store and its companions ------------------------------------------------------------
//
// A store's latest commits can be in its log (or undone by its journal) rather than in the
// file: the two are one store, and never part. A companion beside no file is never left where
// a later file of that name would read it as its own (SQLite would play another file's log
// into it): a store is moved with its companions first, removed with its companions first.

// Moves the store at `from` with its companions to `to`, where nothing but companions a move
// cut short put there stands: the companions first, then the store. A kill between leaves the
// store in place without the companions already moved (it reads as it stood at its last
// checkpoint, never with another file's log), and those beside no file at `to`, where the
// next move of the store joins them again.
// The log's index ("-shm", which no connection of ours makes, but an older version or another
// program may have left) holds nothing the log does not: no connection holds the store now, and
// whoever reads it rebuilds the index from the log, so it is removed rather than moved.
[[nodiscard]] ErrorPtr moveStoreWithCompanions(const std::string& from, const std::string& to) {
    for (const char* suffix : kJournalSuffixes) {
        if (!lexists(from + suffix)) continue;
        if (std::string_view(suffix) == "-shm") {
            if (removeOwnFileOrLog(from + suffix, kStoreLogTag)) return placeTaken(from + suffix);
            continue;
        }
        // A folder there is moved aside with what it holds; a file is replaced by the rename.
        if (otherThanARegularFile(to + suffix, false) == "a folder in its place" &&
            removeOwnFileOrLog(to + suffix, kStoreLogTag))
            return placeTaken(to + suffix);
        if (ErrorPtr error = moveItem(from + suffix, to + suffix)) return error;
    }
    return moveItem(from, to);
}

// Removes the store at `path` with its companions, the companions first. A folder in the place
// of any is moved aside with what it holds, in one line.
[[nodiscard]] ErrorPtr removeStoreWithCompanions(const std::string& path) {
    if (ErrorPtr error = removeJournals(path)) return error;
    if (removeOwnFileOrLog(path, kStoreLogTag)) return placeTaken(path);
    return nullptr;
}

// Removes the companions beside no store at `path` (a store another program removed without
// them, a move an earlier version cut short), in one line, so that no file made there later
// reads them as its own.
void removeCompanionsOfNoStore(const std::string& path) {
    if (lexists(path)) return;
    for (const char* suffix : kJournalSuffixes) {
        if (!lexists(path + suffix)) continue;
        if (!removeOwnFileOrLog(path + suffix, kStoreLogTag))
            logWarning(kStoreLogTag, path + suffix + " was beside no store: removed, so that no store made there reads it");
    }
}

// ---- rows an older set-aside store holds -----------------------------------------------------

// A store's value of the columns that tell its rows apart: its primary key, or all its columns.
struct RowIdentity {
    std::vector<std::string> columns;
    SqliteStatement held;  // 1 when the store holds a row of the bound values
};

RowIdentity identityIn(SqliteDatabase& store, const std::string& table) {
    RowIdentity identity;
    const std::vector<Column> columns = columnsOf(store, table);
    for (const auto& column : columns)
        if (column.keyPosition != 0) identity.columns.push_back(column.name);
    if (identity.columns.empty())
        for (const auto& column : columns) identity.columns.push_back(column.name);
    if (identity.columns.empty()) return identity;
    std::string where;
    for (size_t i = 0; i < identity.columns.size(); ++i)
        where += (i ? " AND " : "") + quotedName(identity.columns[i]) + " IS ?" + std::to_string(i + 1);
    identity.held = store.prepare("SELECT 1 FROM " + quotedName(table) + " WHERE " + where + " LIMIT 1");
    return identity;
}

// Whether the store holds the row (its identity's columns first in `row`).
bool holds(RowIdentity& identity, const SqliteStatement& row) {
    identity.held.reset();
    identity.held.clearBindings();
    for (size_t i = 0; i < identity.columns.size(); ++i)
        identity.held.bindColumn(static_cast<int>(i + 1), row, static_cast<int>(i));
    return identity.held.step();
}

// Where the user's rows that an older set-aside store held and the store lacked are kept, once
// that older store goes. A store of the user's rows only, of the layout's tables.
std::string rowsSetAsidePathFor(const std::string& path) { return path + ".rows-set-aside"; }

// What the rows set aside hold after a healing: how many came from the older store now, how
// many there are in all.
struct RowsSetAside {
    int64_t added = 0;
    int64_t held = 0;
};

// Before the older set-aside store at `older` goes: keeps the kept rows that read in it and
// that `store` (the copy about to take the store's place, on the disk) lacks, by their key, in
// the rows set aside beside `path`, committed and on the disk before this returns. Rows set
// aside that `store` holds again leave that file, and a file left with none goes: it holds
// no more than the user's rows that no store holds. nullptr, or why the rows cannot be kept
// (the older store must then stay).
[[nodiscard]] ErrorPtr keepRowsTheStoreLacks(const std::string& path, const std::string& older,
                                             const std::string& store, const SqliteStoreLayout& layout,
                                             RowsSetAside& kept) {
    const std::string rowsPath = rowsSetAsidePathFor(path);
    const bool olderReads = otherThanARegularFile(older, false).empty() && fileSize(older).value_or(0) > 0;
    const bool rowsThere = otherThanARegularFile(rowsPath, false).empty() && lexists(rowsPath);
    if (layout.kept.empty() || (!olderReads && !rowsThere)) return nullptr;
    ErrorPtr failure;
    auto in = SqliteDatabase::openReadOnly(store, &failure);
    if (!in) return failure;
    auto from = olderReads ? SqliteDatabase::openReadOnly(older) : nullptr;
    std::unique_ptr<SqliteDatabase> rows;
    auto openRows = [&]() -> SqliteDatabase* {
        if (rows) return rows.get();
        // A journal on the disk and a sync at the commit: the older store goes once this returns.
        rows = SqliteDatabase::open(rowsPath, &failure);
        if (!rows) return nullptr;
        // Its tables, and all it is given, in one transaction: one commit, one wait for the disk.
        bool ready = rows->exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN IMMEDIATE");
        for (const auto& keptRows : layout.kept)
            for (const auto& table : layout.tables)
                if (ready && table.name == keptRows.table && !rows->tableIsExist(table.name)) ready = rows->exec(table.create);
        if (!ready) {
            failure = rows->lastError();
            rows.reset();
        }
        return rows.get();
    };
    if (rowsThere && !openRows()) return failure;
    for (const auto& keptRows : layout.kept) {
        RowIdentity identity = identityIn(*in, keptRows.table);
        if (identity.columns.empty()) continue;
        // Those set aside before that the store holds again.
        if (rows) {
            std::vector<int64_t> held;
            SqliteStatement walk = rows->prepare("SELECT " + joinedNames(identity.columns, true) + ", rowid FROM " +
                                                 quotedName(keptRows.table));
            const int rowIdColumn = static_cast<int>(identity.columns.size());
            while (walk.valid() && walk.step())
                if (holds(identity, walk)) held.push_back(walk.integer(rowIdColumn));
            walk = SqliteStatement();
            SqliteStatement drop = rows->prepare("DELETE FROM " + quotedName(keptRows.table) + " WHERE rowid = ?");
            for (int64_t rowId : held) {
                drop.reset();
                drop.bindInt(1, rowId);
                if (!drop.execute()) return rows->lastError();
            }
        }
        if (!from) continue;
        // The older store's rows that the store lacks, by the columns both have.
        const std::vector<Column> theirs = columnsOf(*from, keptRows.table);
        std::vector<std::string> common;
        bool identified = true;
        for (const auto& name : identity.columns) identified = identified && findColumn(theirs, name);
        if (!identified) continue;  // no row of it can be told apart from the store's
        common = identity.columns;
        for (const auto& column : columnsOf(*in, keptRows.table))
            if (findColumn(theirs, column.name) &&
                std::find(common.begin(), common.end(), column.name) == common.end())
                common.push_back(column.name);
        const std::string names = joinedNames(common, true);
        std::string marks;
        for (size_t i = 0; i < common.size(); ++i) marks += i ? ",?" : "?";
        SqliteStatement insert;
        ErrorPtr insertFailed;
        walkRowsPastDamage(*from, keptRows.table, names, keptRows.where, [&](const SqliteStatement& row) {
            if (insertFailed || holds(identity, row)) return;
            if (!insert.valid()) {
                if (!openRows()) {
                    insertFailed = failure;
                    return;
                }
                insert = rows->prepare("INSERT OR IGNORE INTO " + quotedName(keptRows.table) + " (" + names +
                                       ") VALUES (" + marks + ")");
            }
            insert.reset();
            insert.clearBindings();
            for (size_t i = 0; i < common.size(); ++i) insert.bindColumn(static_cast<int>(i + 1), row, static_cast<int>(i));
            if (!insert.execute()) insertFailed = rows->lastError();
            else kept.added += rows->changes();
        });
        if (insertFailed) return insertFailed;
    }
    if (!rows) return nullptr;
    if (!rows->exec("COMMIT")) return rows->lastError();
    for (const auto& keptRows : layout.kept) {
        SqliteStatement count = rows->prepare("SELECT count(*) FROM " + quotedName(keptRows.table));
        if (count.valid() && count.step()) kept.held += count.integer(0);
    }
    rows.reset();
    if (kept.held == 0) return removeStoreWithCompanions(rowsPath);
    return nullptr;
}

// Sets the damaged store at `path` aside as "<path>.damaged" with its companions, once its copy
// made anew is whole and on the disk at `healed`. An older set-aside store there goes first,
// but never with a row that reads in it and that the copy lacks: those are kept in the rows set
// aside (keepRowsTheStoreLacks), said in one line, before it goes.
[[nodiscard]] ErrorPtr setStoreAside(const std::string& path, const std::string& healed, const SqliteStoreLayout& layout) {
    const std::string aside = damagedPathFor(path);
    if (lexists(aside)) {
        RowsSetAside rows;
        if (ErrorPtr unkept = keepRowsTheStoreLacks(path, aside, healed, layout, rows)) return unkept;
        if (rows.added > 0)
            logWarning(kStoreLogTag, path + ": the store set aside before, " + fileNameOf(aside) + ", held " +
                                         std::to_string(rows.added) + " of the user's rows that the store lacks: " +
                                         "they are kept in " + fileNameOf(rowsSetAsidePathFor(path)) + " (" +
                                         std::to_string(rows.held) + " rows in all)");
        if (ErrorPtr error = removeStoreWithCompanions(aside)) return error;
    }
    return moveStoreWithCompanions(path, aside);
}

// Puts the copy at `healed`, whole and on the disk, in the store's place, and has the folder
// keep the rename (on the queue of syncs from the main thread). No companion of another file
// is beside that place by then: the store's moved with it.
[[nodiscard]] ErrorPtr putCopyInPlace(const std::string& path, const std::string& healed) {
    for (const char* suffix : kJournalSuffixes)
        if (removeOwnFileOrLog(path + suffix, kStoreLogTag)) return placeTaken(path + suffix);
    if (ErrorPtr error = moveItem(healed, path)) return error;
    const std::string folder = parentDirectory(path);
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        (void)syncFile(fd);
        ::close(fd);
    }
    return nullptr;
}

// Makes the copy at `healing`, whole, durable and then "<path>.healed": its bytes reach the
// disk before its second name does, and the name before the damaged store is set aside, so that
// a power cut that keeps a later rename never leaves a copy whose blocks it lost in the store's
// place. These syncs run on the healer's thread, the main thread among them (the catalog and the
// cache heal as they open): the next step may not be taken before the disk has the copy.
[[nodiscard]] ErrorPtr makeCopyDurable(const std::string& healing, const std::string& healed) {
    if (ErrorPtr error = syncPathNow(healing)) return error;
    if (ErrorPtr error = moveItem(healing, healed)) return error;
    return syncPathNow(parentDirectory(healed));
}

// Makes the damaged store at `path` anew, so that the user's rows are in a file that its next
// opening reads from at every instant, whenever the process ends and whatever a power cut keeps:
// 1. a copy is made beside it ("<path>.healing"), with its tables and the kept rows that read
//    in the store, which stays in place, as it is, until the copy is whole: a copy cut short
//    is removed at the next opening and made again from the store;
// 2. the whole copy is synced and renamed "<path>.healed", and the folder synced;
// 3. the store is set aside as "<path>.damaged" with its companions (setStoreAside), its mark
//    removed, and the copy renamed into its place. An opening that finds "<path>.healed"
//    finishes what a kill cut short there (finishHealingCutShort).
// A store that gives none of the user's rows (an empty file, a folder in its place) also
// gives the copy the rows of the file an earlier healing set aside.
// When no copy can be made (a full disk, a read-only home), the store is left as it is, read
// as it stands, and said in one line.
std::unique_ptr<SqliteDatabase> makeAnew(const std::string& path, const SqliteStoreLayout& layout,
                                         const std::string& damage, ErrorPtr* error) {
    const HealingStepObserver observer = healingStepObserver();
    const std::string healing = healingPathFor(path);
    const std::string healed = healedPathFor(path);
    const std::string aside = damagedPathFor(path);
    // No healing is under way (an opening finishes one first): companions beside no set-aside
    // store are no one's, and must not join the one set aside now.
    removeCompanionsOfNoStore(aside);
    ErrorPtr failure;
    int64_t kept = 0;
    bool made = false;
    if (clearCopyPlace(healing) && clearCopyPlace(healed)) {
        if (auto copy = SqliteDatabase::open(healing, &failure)) {
            // The copy is worth neither a journal on the disk nor a sync of each commit: one cut
            // short is made again from the store, which stays in place until it is whole; the
            // whole copy is synced once.
            made = copy->exec("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF") &&
                   makeMissingTables(*copy, layout.tables) && makeMissingIndexes(*copy, layout.indexes);
            if (made) {
                tellStep(observer, HealingStep::CopyMade, path);
                kept = copyKeptRowsInto(path, *copy, layout.kept, observer, made);
                if (made && kept == 0) kept = copyKeptRowsInto(aside, *copy, layout.kept, observer, made);
            }
            if (!made) failure = copy->lastError();
        }
    } else {
        failure = makeError(kFileErrorDomain, EEXIST, Json{{"path", healing}, {"message", "its copy's place is taken"}});
    }
    if (made) {
        tellStep(observer, HealingStep::CopyCommitted, path);
        if (ErrorPtr durable = makeCopyDurable(healing, healed)) {
            failure = durable;
            made = false;
        }
    }
    if (!made) {
        (void)clearCopyPlace(healing);
        (void)clearCopyPlace(healed);
        logWarning(kStoreLogTag, path + " is damaged (" + damage + ") and cannot be made anew (" + reasonOf(failure) +
                                     "); it is left as it is and read as it stands");
        ErrorPtr reported = storeWriteFailed(path, failure);
        if (error) *error = reported;
        return nullptr;
    }
    tellStep(observer, HealingStep::CopyComplete, path);
    if (ErrorPtr moved = setStoreAside(path, healed, layout)) {
        // Whatever of it moved is joined again by the next opening, which finishes this.
        logCannotSetAside(path, damage, moved);
        if (error) *error = moved;
        return nullptr;
    }
    tellStep(observer, HealingStep::SetAside, path);
    (void)removeOwnFileOrLog(unsoundMarkPathFor(path), kStoreLogTag);
    tellStep(observer, HealingStep::MarkRemoved, path);
    if (ErrorPtr placed = putCopyInPlace(path, healed)) {
        logWarning(kStoreLogTag, damagedLine(path, damage) + ", and its copy made anew cannot be put in its place (" +
                                     reasonOf(placed) + "); it is put there at the next opening");
        if (error) *error = placed;
        return nullptr;
    }
    tellStep(observer, HealingStep::InPlace, path);
    auto db = openMadeAnew(path, layout, error);
    std::string line = damagedLine(path, damage) + " and made anew";
    if (!layout.kept.empty()) line += "; kept " + std::to_string(kept) + " of the user's rows";
    logWarning(kStoreLogTag, line);
    return db;
}

// What a healing cut short by the end of the process (a kill, a power cut) left beside the
// store at `path`. A copy still being made is removed (the store it was made from is still in
// place and is healed again). A whole copy is on the disk (it was synced before its second
// name): it takes the store's place now, the store set aside with its companions and its mark
// removed as the healing would have, in one line; companions the set-aside cut short left
// beside no file join the store set aside. A copy under its second name that does not read
// whole (a disk that lost blocks it said it kept) is removed, and the store, put back in its
// place if it was set aside, is healed again. With no healing under way, companions beside no
// store are removed. False when a whole copy is left that could not be put in place (said in
// one line): the healing is still under way, for a later opening to finish.
bool finishHealingCutShort(const std::string& path, const SqliteStoreLayout& layout) {
    const std::string healing = healingPathFor(path);
    const std::string healed = healedPathFor(path);
    const std::string aside = damagedPathFor(path);
    if (lexists(healing) || lexists(healing + "-journal")) (void)clearCopyPlace(healing);
    if (!lexists(healed)) {
        removeCompanionsOfNoStore(path);
        removeCompanionsOfNoStore(aside);
        return true;
    }
    if (!otherThanARegularFile(healed, false).empty()) return clearCopyPlace(healed);
    std::string line = path + " was being made anew when an earlier run ended: ";
    {
        ErrorPtr trouble;
        auto copy = SqliteDatabase::openReadOnly(healed);
        const std::string damage = copy ? quickCheckOf(*copy, trouble) : "it cannot be opened";
        copy.reset();
        if (!damage.empty() || trouble) {
            line += "its copy does not read whole (" + (damage.empty() ? reasonOf(trouble) : damage) + "): removed";
            (void)clearCopyPlace(healed);
            if (!lexists(path) && lexists(aside)) {
                line += ", and the store set aside put back to be made anew";
                if (ErrorPtr back = moveStoreWithCompanions(aside, path))
                    line += " (it cannot be: " + reasonOf(back) + ")";
            }
            logWarning(kStoreLogTag, line);
            return true;
        }
    }
    const int64_t kept = layout.kept.empty() ? 0 : keptRowsIn(healed, layout.kept);
    if (lexists(path)) {
        if (ErrorPtr moved = setStoreAside(path, healed, layout)) {
            logWarning(kStoreLogTag, line + "it cannot be set aside (" + reasonOf(moved) + "); it is left as it is");
            return false;
        }
        line += "set aside as " + fileNameOf(aside) + " and ";
    } else {
        // Set aside, and the process ended before its companions followed (as an earlier version
        // moved them): they are that store's, and go with it, never with the copy.
        for (const char* suffix : kJournalSuffixes) {
            if (!lexists(path + suffix) || lexists(aside + suffix) || !lexists(aside)) continue;
            if (ErrorPtr moved = moveItem(path + suffix, aside + suffix))
                logWarning(kStoreLogTag, line + path + suffix + " cannot join the store set aside (" + reasonOf(moved) + ")");
        }
    }
    (void)removeOwnFileOrLog(unsoundMarkPathFor(path), kStoreLogTag);
    if (ErrorPtr placed = putCopyInPlace(path, healed)) {
        logWarning(kStoreLogTag, line + "its copy cannot be put in its place (" + reasonOf(placed) + ")");
        return false;
    }
    line += "its copy made anew put in its place";
    if (!layout.kept.empty()) line += "; kept " + std::to_string(kept) + " of the user's rows";
    logWarning(kStoreLogTag, line);
    return true;
}

}  // namespace

// ---- rows past damage ----------------------------------------------------------------------

namespace {

constexpr int64_t kFirstRowId = std::numeric_limits<int64_t>::min();
constexpr int64_t kLastRowId = std::numeric_limits<int64_t>::max();

// A walk of a table's rows as its pages give them, past the parts of the file that do not
// read. Two things make that more than one pass of a cursor:
// - A damaged page stops the cursor. The walk then seeks the first row id past it from which
//   the table reads again: its interior pages, which lead a seek to the leaf a row id belongs
//   in, still read. Whether a seek from a row id reads is asked of the table itself, never of
//   the rows the caller picks: with damage on both sides of the only rows picked, a question
//   about those would have no answer that moves on along the row ids.
// - A page can give rows out of order (a row id with a bit flipped on the disk, a leaf
//   written where another belongs): the cursor goes on through them in the pages' order, and
//   a row read once (its row id and values) is not handed on again.
// - A page can hold an older image of another (a write that went to the wrong page, of an
//   earlier version of that one): its rows read, with their old values, wherever the cursor
//   meets them. The table knows which of two rows of one row id is current: a seek of the row
//   id through its interior pages leads to the leaf the row belongs on. A row whose row id the
//   table seeks to other values of the same row (the same primary key, or, in a table without
//   one, any) is such an old image and is passed over; a row whose row id leads to no row, or
//   to a row of another key (a flipped bit made its row id another's), or whose seek meets a
//   page that does not read, is handed on as it reads.
class PastDamage {
public:
    PastDamage(SqliteDatabase& db, const std::string& table, const std::string& columns, const std::string& where,
               const std::function<void(const SqliteStatement&)>& row)
        : row_(row), picks_(!where.empty()) {
        // The table's own key, where it declares one that is not its row id.
        std::vector<std::string> key;
        for (const Column& column : columnsOf(db, table))
            if (column.keyPosition != 0) key.push_back(column.name);
        const bool keyIsRowId = key.size() == 1 && rowIdAliasOf(db, table) == key.front();
        std::string keyColumns;
        if (!keyIsRowId && !key.empty()) keyColumns = ", " + joinedNames(key, true);
        const std::string from = " FROM " + quotedName(table) + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid";
        walk_ = db.prepare("SELECT " + columns + ", rowid" +
                           (picks_ ? ", CASE WHEN (" + where + ") THEN 1 ELSE 0 END" : std::string()) + keyColumns +
                           from);
        // The whole row, not its row id only: a seek finds a row id in a torn page's bytes that
        // its row's own do not bear out.
        probe_ = db.prepare("SELECT " + columns + ", rowid" + from + " LIMIT 1");
        // Where the table keeps the row of a row id (NOT INDEXED: a row id is sought through
        // the table's own pages).
        current_ = db.prepare("SELECT " + columns + ", rowid" + keyColumns + " FROM " + quotedName(table) +
                              " NOT INDEXED WHERE rowid = ?");
        if (walk_.valid()) {
            keyEnd_ = walk_.columnCount();
            keyFirst_ = keyEnd_ - static_cast<int>(keyColumns.empty() ? 0 : key.size());
            rowIdColumn_ = keyFirst_ - (picks_ ? 2 : 1);
        }
    }

    bool valid() const { return walk_.valid() && probe_.valid() && current_.valid(); }

    RowsWalked run() {
        RowsWalked walked;
        int64_t start = kFirstRowId;
        for (;;) {
            const Pass pass = walkFrom(start, walked);
            if (pass.ended) break;
            walked.damaged = true;
            if (pass.rows > 0) {
                // The cursor stopped past its last row: a seek of its own from the next row id on.
                // A last row below where this pass began (a page out of order) says nothing of how
                // far it came; the highest row id it read does, and each seek starts further on.
                int64_t last = pass.last >= start ? pass.last : pass.highest;
                last = std::max(last, start);
                if (last == kLastRowId) break;
                start = last + 1;
                continue;
            }
            const std::optional<int64_t> next = firstStartThatReads(start);
            if (!next) break;
            start = *next;
        }
        return walked;
    }

private:
    struct Pass {
        int64_t rows = 0;  // rows read, handed on or not
        int64_t last = 0;  // the row id of the last one, in the pages' order
        int64_t highest = kFirstRowId;
        bool ended = false;
    };

    Pass walkFrom(int64_t start, RowsWalked& walked) {
        Pass pass;
        walk_.reset();
        walk_.bindInt(1, start);
        while (walk_.step()) {
            const int64_t rowId = walk_.integer(rowIdColumn_);
            ++pass.rows;
            pass.last = rowId;
            pass.highest = std::max(pass.highest, rowId);
            // The same row read again (a leaf written where another belongs holds that one's
            // rows too): its row id and values. A row whose row id a flipped bit made another's
            // holds values of its own, and is handed on with it.
            const uint64_t values = walk_.valuesHash(rowIdColumn_);
            if (handedOn_.count(RowSeen{rowId, values})) continue;
            if (isOlderImage(rowId, values)) continue;
            handedOn_.insert(RowSeen{rowId, values});
            if (picks_ && walk_.integer(rowIdColumn_ + 1) == 0) continue;
            ++walked.rows;
            if (row_) row_(walk_);
        }
        pass.ended = !walk_.failed();
        return pass;
    }

    // Whether the row just read (its row id and the hash of its values) is an older image of a
    // row the table keeps elsewhere: a seek of its row id finds other values of a row of the same
    // key.
    bool isOlderImage(int64_t rowId, uint64_t values) {
        current_.reset();
        current_.bindInt(1, rowId);
        if (!current_.step()) return false;  // no such row, or its leaf does not read
        if (current_.valuesHash(rowIdColumn_) == values) return false;
        // A table with a key of its own tells a row whose row id a flipped bit made another's:
        // its key is its own.
        const int keys = keyEnd_ - keyFirst_;
        return keys == 0 || current_.valuesHash(rowIdColumn_ + 1, rowIdColumn_ + 1 + keys) ==
                                walk_.valuesHash(keyFirst_, keyEnd_);
    }

    // What a seek from `start` meets: a row that reads, the table's end, or a page that does not
    // read.
    enum class Seek { Row, End, Fails };
    Seek seekFrom(int64_t start) {
        probe_.reset();
        probe_.bindInt(1, start);
        if (probe_.step()) return Seek::Row;
        return probe_.failed() ? Seek::Fails : Seek::End;
    }

    // The first row id past `failed` (from which a seek does not read) from which the table
    // reads again, sought at distances that grow slowly (doubled after every eight seeks), so
    // that no stretch of pages that read, between two that do not, is as narrow as a step
    // over it; then narrowed down between the last that fails and the first that reads, so
    // that a damaged page costs the rows on it only. Nothing when no row past it reads.
    std::optional<int64_t> firstStartThatReads(int64_t failed) {
        constexpr int kSeeksAStep = 8;
        int64_t fails = failed;
        int64_t reads = 0;
        Seek met = Seek::Fails;
        uint64_t distance = 1;
        for (int seeks = 1;; ++seeks) {
            const uint64_t room = static_cast<uint64_t>(kLastRowId) - static_cast<uint64_t>(fails);
            const int64_t at = distance >= room ? kLastRowId : static_cast<int64_t>(static_cast<uint64_t>(fails) + distance);
            met = seekFrom(at);
            if (met != Seek::Fails) {
                reads = at;
                break;
            }
            if (at == kLastRowId) return std::nullopt;
            fails = at;
            if (seeks % kSeeksAStep == 0 && distance <= std::numeric_limits<uint64_t>::max() / 2) distance *= 2;
        }
        // The distance in unsigned numbers: from the first row id there is no signed one.
        auto distanceBetween = [](int64_t low, int64_t high) { return static_cast<uint64_t>(high) - static_cast<uint64_t>(low); };
        while (distanceBetween(fails, reads) > 1) {
            const int64_t middle = static_cast<int64_t>(static_cast<uint64_t>(fails) + distanceBetween(fails, reads) / 2);
            if (const Seek at = seekFrom(middle); at != Seek::Fails) {
                reads = middle;
                met = at;
            } else {
                fails = middle;
            }
        }
        if (met == Seek::End) return std::nullopt;
        return reads;
    }

    const std::function<void(const SqliteStatement&)>& row_;
    const bool picks_;  // a condition picks the rows handed on
    SqliteStatement walk_;
    SqliteStatement probe_;
    SqliteStatement current_;
    int rowIdColumn_ = 0;
    int keyFirst_ = 0;  // the walk's columns of the table's key: [keyFirst_, keyEnd_)
    int keyEnd_ = 0;
    struct RowSeen {
        int64_t rowId;
        uint64_t values;
        bool operator==(const RowSeen&) const = default;
    };
    struct RowSeenHash {
        size_t operator()(const RowSeen& row) const { return std::hash<int64_t>{}(row.rowId) ^ (row.values * 31); }
    };
    std::unordered_set<RowSeen, RowSeenHash> handedOn_;
};

}  // namespace

RowsWalked walkRowsPastDamage(SqliteDatabase& db, const std::string& table, const std::string& columns,
                              const std::string& where, const std::function<void(const SqliteStatement&)>& row) {
    PastDamage walk(db, table, columns, where, row);
    if (walk.valid()) return walk.run();
    // A table without row ids: walked once, up to a part that does not read.
    RowsWalked walked;
    SqliteStatement plain = db.prepare("SELECT " + columns + " FROM " + quotedName(table) + " NOT INDEXED" +
                                       (where.empty() ? "" : " WHERE " + where));
    while (plain.step()) {
        ++walked.rows;
        if (row) row(plain);
    }
    walked.damaged = !plain.valid() || plain.failed();
    return walked;
}

void setHealingStepObserver(HealingStepObserver observer) {
    std::lock_guard lock(healingSteps().mutex);
    healingSteps().observer = std::move(observer);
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
    bool committed = true;
    return copyKeptRowsInto(fromPath, to, kept, nullptr, committed);
}

std::unique_ptr<SqliteDatabase> openSqliteStore(const std::string& path, const SqliteStoreLayout& layout,
                                                ErrorPtr* error) {
    if (!finishHealingCutShort(path, layout)) {
        // A healing still under way (said): no copy is made again over the one it left, and the
        // store is read as it stands, where it still is, until an opening can finish it.
        ErrorPtr failure;
        std::unique_ptr<SqliteDatabase> db;
        if (otherThanARegularFile(path, false).empty() && lexists(path)) db = SqliteDatabase::open(path, &failure);
        else failure = makeError(kFileErrorDomain, ENOENT, Json{{"path", path}, {"message", "its copy made anew is not in its place yet"}});
        if (!db && error) *error = storeWriteFailed(path, failure);
        return db;
    }
    // A link is never followed: it could lead the store's writes out of the home.
    std::string damage = otherThanARegularFile(path, false);
    // Nor one in the place of its journal, its log or the log's index, which SQLite writes
    // beside it: that name goes (never what it leads to), and the store is set aside as one
    // that lost part of itself.
    for (const char* suffix : kSqliteCompanionSuffixes) {
        if (!damage.empty()) break;
        damage = sqliteCompanionDamage(path, suffix);
        if (!damage.empty()) (void)removeOwnFileOrLog(path + suffix, kStoreLogTag);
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
    return makeAnew(path, layout, damage, error);
}

}  // namespace orv
