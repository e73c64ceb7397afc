#pragma once
// Store files damaged as a user's machine damages them (a write cut short by a full disk or a
// kill, bytes overwritten, a folder or a named pipe made where the file was), and a capture of
// the log lines that report it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sqlite.h"
#include "support/LoggedLines.h"

namespace orv::test {

// Fifo: a named pipe that nothing writes to, which holds whoever opens it (or reads it) waiting.
// MiddlePage (SQLite stores only): a leaf page torn in the middle of the store's largest table
// (damageMiddleLeafOf).
enum class StoreDamage { Empty, Half, RandomBytes, Folder, Fifo, MiddlePage };

inline constexpr std::array<StoreDamage, 5> kStoreDamages = {StoreDamage::Empty, StoreDamage::Half,
                                                             StoreDamage::RandomBytes, StoreDamage::Folder,
                                                             StoreDamage::Fifo};

inline const char* damageName(StoreDamage damage) {
    switch (damage) {
        case StoreDamage::Empty: return "Empty";
        case StoreDamage::Half: return "Half";
        case StoreDamage::RandomBytes: return "RandomBytes";
        case StoreDamage::Folder: return "Folder";
        case StoreDamage::Fifo: return "Fifo";
        case StoreDamage::MiddlePage: return "MiddlePage";
    }
    return "?";
}

inline void PrintTo(StoreDamage damage, std::ostream* os) { *os << damageName(damage); }

// Copies what an SQLite store's write-ahead log holds into the file and empties the log, so
// that a damage of the file is a damage of all the store holds (as a checkpoint leaves it).
inline void foldStoreLog(const std::string& path) {
    orv::waitForSqliteCheckpoints();  // a checkpoint of the queue's would hold this one off
    if (!orv::fileExists(path + "-wal")) return;
    auto db = orv::SqliteDatabase::open(path);
    ASSERT_TRUE(db) << path;
    ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)")) << path;
}

inline int damageMiddleLeafOf(const std::string& path, const std::string& name);

// The table of the SQLite store at `path` that holds the most rows.
inline std::string largestTableOf(const std::string& path) {
    auto db = orv::SqliteDatabase::open(path);
    std::vector<std::string> tables;
    auto names = db ? db->prepare("SELECT name FROM sqlite_master WHERE type = 'table'") : orv::SqliteStatement();
    while (names.step()) tables.push_back(names.text(0).value_or(""));
    std::string largest;
    int64_t most = -1;
    for (const auto& table : tables) {
        auto count = db->prepare("SELECT count(*) FROM \"" + table + "\"");
        if (count.step() && count.integer(0) > most) {
            most = count.integer(0);
            largest = table;
        }
    }
    return largest;
}

// Damages the store file at `path`, which must exist.
inline void damageStoreFile(const std::string& path, StoreDamage damage) {
    foldStoreLog(path);
    auto size = orv::fileSize(path);
    ASSERT_TRUE(size) << path;
    switch (damage) {
        case StoreDamage::Empty: ASSERT_EQ(::truncate(path.c_str(), 0), 0); break;
        case StoreDamage::Half: ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(*size / 2)), 0); break;
        case StoreDamage::RandomBytes: {
            std::mt19937 random(7);  // the same bytes at every run
            std::string bytes(std::max<uint64_t>(*size, 64), '\0');
            for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
            ASSERT_EQ(orv::writeFileAtomically(path, bytes), nullptr);
            break;
        }
        case StoreDamage::Folder:
            ASSERT_EQ(orv::removeItem(path), nullptr);
            ASSERT_EQ(orv::makeDirectories(path), nullptr);
            ASSERT_EQ(orv::writeFileAtomically(path + "/inside", "x"), nullptr);
            break;
        case StoreDamage::Fifo:
            ASSERT_EQ(orv::removeItem(path), nullptr);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
            break;
        case StoreDamage::MiddlePage: ASSERT_GT(damageMiddleLeafOf(path, largestTableOf(path)), 0) << path; break;
    }
}

// Overwrites the page that holds the root of the table or index `name` of an SQLite file with
// garbage: SQLite's quick check then fails while the other tables still read.
inline void corruptSqlitePage(const std::string& path, const std::string& name) {
    foldStoreLog(path);
    int64_t page = 0;
    int64_t pageSize = 0;
    {
        auto db = orv::SqliteDatabase::open(path);
        ASSERT_TRUE(db);
        auto root = db->prepare("SELECT rootpage FROM sqlite_master WHERE name = ?");
        root.bindText(1, name);
        ASSERT_TRUE(root.step()) << name;
        page = root.integer(0);
        auto size = db->prepare("PRAGMA page_size");
        ASSERT_TRUE(size.step());
        pageSize = size.integer(0);
    }
    auto bytes = orv::readFile(path);
    ASSERT_TRUE(bytes);
    ASSERT_GE(static_cast<int64_t>(bytes->size()), page * pageSize);
    for (int64_t i = (page - 1) * pageSize; i < page * pageSize; ++i) (*bytes)[static_cast<size_t>(i)] = '\x5A';
    ASSERT_EQ(orv::writeFileAtomically(path, *bytes), nullptr);
}

// The pages of an SQLite store's file, its log folded in first, to damage one leaf of a table
// as a disk damages it: its cell pointers torn, a bit of a row id flipped, the bytes of another
// leaf written in its place. Each change is written into the file in place at once.
class StorePages {
public:
    explicit StorePages(const std::string& path) : path_(path) {
        foldStoreLog(path);
        auto db = orv::SqliteDatabase::open(path);
        auto size = db ? db->prepare("PRAGMA page_size") : orv::SqliteStatement();
        pageSize_ = size.step() ? static_cast<size_t>(size.integer(0)) : 0;
        auto roots = db ? db->prepare("SELECT name, rootpage FROM sqlite_master WHERE type = 'table'") : orv::SqliteStatement();
        while (roots.step()) roots_.emplace_back(roots.text(0).value_or(""), roots.integer(1));
        auto bytes = orv::readFile(path);
        if (bytes) bytes_ = std::move(*bytes);
        EXPECT_GT(pageSize_, 0u) << path;
    }

    // The leaf of `table` that the interior pages lead a seek of `rowId` to.
    int64_t leafHolding(const std::string& table, int64_t rowId) const {
        int64_t page = rootOf(table);
        for (int depth = 0; depth < 16 && page > 0; ++depth) {
            const size_t header = headerOf(page);
            if (at(header) == 0x0D) return page;
            if (at(header) != 0x05) break;
            const size_t cells = two(header + 3);
            int64_t next = four(header + 8);  // the right-most child
            for (size_t i = 0; i < cells; ++i) {
                const size_t cell = startOf(page) + two(header + 12 + 2 * i);
                size_t offset = cell + 4;
                if (varint(offset) >= rowId) {
                    next = four(cell);
                    break;
                }
            }
            page = next;
        }
        ADD_FAILURE() << "no leaf of " << table << " for row id " << rowId;
        return -1;
    }

    // The leaf down the middle child of each interior page from the table's root.
    int64_t middleLeaf(const std::string& table) const {
        int64_t page = rootOf(table);
        for (int depth = 0; depth < 16 && page > 1; ++depth) {
            const size_t header = headerOf(page);
            if (at(header) == 0x0D) return page;
            if (at(header) != 0x05) break;  // no interior page of a table
            const size_t cells = two(header + 3);
            page = cells == 0 ? four(header + 8) : four(startOf(page) + two(header + 12 + 2 * (cells / 2)));
        }
        ADD_FAILURE() << "no leaf in the middle of " << table << " in " << path_;
        return -1;
    }

    // The row ids on a leaf, in the order of its cells.
    std::vector<int64_t> rowIdsOn(int64_t leaf) const {
        std::vector<int64_t> ids;
        for (const size_t cell : cellsOf(leaf)) {
            size_t offset = cell;
            varint(offset);  // the payload's size
            ids.push_back(varint(offset));
        }
        return ids;
    }

    // Overwrites the leaf's cell pointers: none of its rows reads. The number of rows on it.
    int tear(int64_t leaf) {
        const size_t header = headerOf(leaf);
        const size_t cells = two(header + 3);
        write(header + 8, std::string(2 * cells, '\x5A'));
        return static_cast<int>(cells);
    }

    // Sets the first byte of the row id of the row `rowId` on the leaf to 0xFF (a row id of two
    // bytes or more, whose first byte only grows: the row reads on under a higher row id).
    void flipRowId(int64_t leaf, int64_t rowId) {
        for (const size_t cell : cellsOf(leaf)) {
            size_t offset = cell;
            varint(offset);
            const size_t idAt = offset;
            if (varint(offset) != rowId) continue;
            ASSERT_GE(offset - idAt, 2u) << "a row id of one byte";
            write(idAt, std::string(1, '\xFF'));
            return;
        }
        ADD_FAILURE() << "no row id " << rowId << " on page " << leaf;
    }

    // Writes the bytes of page `from` over page `to`, as a write misdirected leaves them.
    void copy(int64_t from, int64_t to) { put(page(from), to); }
    // The bytes of a page as they are now; an image of a page written over page `to`.
    std::string page(int64_t number) const { return bytes_.substr(startOf(number), pageSize_); }
    void put(const std::string& image, int64_t to) { write(startOf(to), image); }

private:
    int64_t rootOf(const std::string& table) const {
        for (const auto& [name, root] : roots_)
            if (name == table) return root;
        ADD_FAILURE() << "no table " << table << " in " << path_;
        return -1;
    }
    size_t startOf(int64_t page) const { return static_cast<size_t>(page - 1) * pageSize_; }
    size_t headerOf(int64_t page) const { return startOf(page) + (page == 1 ? 100 : 0); }
    uint8_t at(size_t offset) const { return offset < bytes_.size() ? static_cast<uint8_t>(bytes_[offset]) : 0; }
    size_t two(size_t offset) const { return static_cast<size_t>(at(offset) << 8 | at(offset + 1)); }
    int64_t four(size_t offset) const { return static_cast<int64_t>(two(offset) << 16 | two(offset + 2)); }
    // SQLite's variable-length integer at `offset`, which moves past it.
    int64_t varint(size_t& offset) const {
        uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            const uint8_t byte = at(offset++);
            if (i == 8) return static_cast<int64_t>(value << 8 | byte);
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) break;
        }
        return static_cast<int64_t>(value);
    }
    std::vector<size_t> cellsOf(int64_t leaf) const {
        const size_t header = headerOf(leaf);
        std::vector<size_t> cells;
        for (size_t i = 0; i < two(header + 3); ++i) cells.push_back(startOf(leaf) + two(header + 8 + 2 * i));
        return cells;
    }
    void write(size_t offset, const std::string& bytes) {
        bytes_.replace(offset, bytes.size(), bytes);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path_;
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    std::string path_;
    size_t pageSize_ = 0;
    std::vector<std::pair<std::string, int64_t>> roots_;
    std::string bytes_;
};

// Overwrites the cell-pointer array of a leaf page in the middle of the table `name` (down the
// middle child of each interior page from its root), as a write torn across it leaves it: the
// rows on that page no longer read, the rows of the pages on either side do. The number of rows
// on it; -1 (with a failure) when the table has no such page.
inline int damageMiddleLeafOf(const std::string& path, const std::string& name) {
    StorePages pages(path);
    const int64_t leaf = pages.middleLeaf(name);
    return leaf > 0 ? pages.tear(leaf) : -1;
}

// The log lines (warnings and above) written while it lives, from any thread.
class LogCapture : public LoggedLines {
public:
    LogCapture() : LoggedLines(atLeast(orv::LogLevel::Warning)) {}
    // The lines that hold every one of the texts.
    std::vector<std::string> linesWith(std::initializer_list<std::string> texts) const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            bool all = true;
            for (const auto& text : texts) all = all && line.find(text) != std::string::npos;
            if (all) out.push_back(line);
        }
        return out;
    }
};

// "a\nb\n" for failure messages.
inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace orv::test
