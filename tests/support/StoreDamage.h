#pragma once
// Store files damaged as a user's machine damages them (a write cut short by a full disk or a
// kill, bytes overwritten, a folder or a named pipe made where the file was), and a capture of
// the log lines that report it.
#include <gtest/gtest.h>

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
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sqlite.h"

namespace orv::test {

// Fifo: a named pipe that nothing writes to, which holds whoever opens it (or reads it) waiting.
enum class StoreDamage { Empty, Half, RandomBytes, Folder, Fifo };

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
    }
    return "?";
}

inline void PrintTo(StoreDamage damage, std::ostream* os) { *os << damageName(damage); }

// Copies what an SQLite store's write-ahead log holds into the file and empties the log, so
// that a damage of the file is a damage of all the store holds (as a checkpoint leaves it).
inline void foldStoreLog(const std::string& path) {
    if (!orv::fileExists(path + "-wal")) return;
    auto db = orv::SqliteDatabase::open(path);
    ASSERT_TRUE(db) << path;
    ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)")) << path;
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

// The log lines (warnings and above) written while it lives, from any thread.
class LogCapture {
public:
    LogCapture() {
        orv::setLogSink([this](orv::LogLevel level, const std::string&, const std::string& line) {
            if (level < orv::LogLevel::Warning) return;
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { orv::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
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
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// "a\nb\n" for failure messages.
inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace orv::test
