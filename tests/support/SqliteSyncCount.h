#pragma once
// Counts the syncs SQLite asks of the disk, on each thread and in all, its truncations, the bytes
// it writes on each thread and the
// database files it opens on each thread: a VFS of our own that hands every call to the file
// layer the stores are opened through and counts them on the way; it can also hold the openings
// of other threads. Installed under that layer's name, and as the default, while a SqliteSyncCount lives,
// for the connections opened meanwhile (connections keep the VFS they were opened with: it is
// never freed).
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/foundation/Sqlite.h"

namespace orv::test {

class SqliteSyncCount {
public:
    SqliteSyncCount() {
        Shim& shim = Shim::shared();
        sqlite3_vfs_register(&shim.vfs, 1);
    }
    ~SqliteSyncCount() { sqlite3_vfs_unregister(&Shim::shared().vfs); }
    SqliteSyncCount(const SqliteSyncCount&) = delete;
    SqliteSyncCount& operator=(const SqliteSyncCount&) = delete;

    // Syncs on the calling thread since the program started; on every thread.
    static uint64_t onThisThread() { return Shim::thisThread(); }
    static uint64_t inAll() { return Shim::shared().all.load(); }
    // Files cut short or lengthened (SQLite's truncations) on the calling thread.
    static uint64_t truncationsOnThisThread() { return Shim::thisThreadTruncations(); }
    // Bytes written to the stores' files (database, log, journal) on the calling thread.
    static uint64_t bytesWrittenOnThisThread() { return Shim::thisThreadWritten(); }

    // While held, a file opened through the layer on any other thread than the holder's waits
    // until release() (the checkpoint queue's connection, for one, then starts after it).
    static void holdOpeningsOfOtherThreads() {
        Shim& shim = Shim::shared();
        std::lock_guard lock(shim.gate);
        shim.holder = std::this_thread::get_id();
        shim.held = true;
    }
    static void release() {
        Shim& shim = Shim::shared();
        {
            std::lock_guard lock(shim.gate);
            shim.held = false;
        }
        shim.opened.notify_all();
    }
    // Openings of a database file (not of its log or journal) on the calling thread since the
    // program started.
    static uint64_t databaseOpensOnThisThread() { return Shim::thisThreadOpens(); }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    struct Shim {
        sqlite3_vfs* real = sqlite3_vfs_find(orv::kSqliteStoreVfs);
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        std::atomic<uint64_t> all{0};
        std::mutex gate;
        std::condition_variable opened;
        bool held = false;
        std::thread::id holder;

        static uint64_t& thisThread() {
            thread_local uint64_t count = 0;
            return count;
        }
        static uint64_t& thisThreadTruncations() {
            thread_local uint64_t count = 0;
            return count;
        }
        static uint64_t& thisThreadWritten() {
            thread_local uint64_t count = 0;
            return count;
        }
        static uint64_t& thisThreadOpens() {
            thread_local uint64_t count = 0;
            return count;
        }
        static Shim& shared() {
            static auto* shim = new Shim();  // connections may outlive every counter
            return *shim;
        }
        static sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

        Shim() {
            vfs = *real;
            vfs.zName = orv::kSqliteStoreVfs;  // found before the layer it hands on to
            vfs.pNext = nullptr;
            vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
            vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
                Shim& shim = shared();
                {
                    std::unique_lock lock(shim.gate);
                    shim.opened.wait(lock, [&] { return !shim.held || shim.holder == std::this_thread::get_id(); });
                }
                if (flags & SQLITE_OPEN_MAIN_DB) ++thisThreadOpens();
                auto* ours = reinterpret_cast<File*>(file);
                ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
                const int rc = shim.real->xOpen(shim.real, name, ours->real, flags, outFlags);
                ours->base.pMethods = ours->real->pMethods ? &shim.methods : nullptr;
                return rc;
            };
            vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
                return shared().real->xDelete(shared().real, name, syncDir);
            };
            vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
                return shared().real->xAccess(shared().real, name, flags, out);
            };
            vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
                return shared().real->xFullPathname(shared().real, name, size, out);
            };
            methods.iVersion = 3;
            methods.xClose = [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); };
            methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
                return inner(f)->pMethods->xRead(inner(f), p, n, at);
            };
            methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
                thisThreadWritten() += static_cast<uint64_t>(n);
                return inner(f)->pMethods->xWrite(inner(f), p, n, at);
            };
            methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                ++thisThreadTruncations();
                return inner(f)->pMethods->xTruncate(inner(f), size);
            };
            methods.xSync = [](sqlite3_file* f, int flags) {
                ++thisThread();
                ++shared().all;
                return inner(f)->pMethods->xSync(inner(f), flags);
            };
            methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return inner(f)->pMethods->xFileSize(inner(f), size);
            };
            methods.xLock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); };
            methods.xUnlock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); };
            methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
            };
            methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return inner(f)->pMethods->xFileControl(inner(f), op, arg);
            };
            methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
            methods.xDeviceCharacteristics = [](sqlite3_file* f) {
                return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
            };
            methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
            };
            methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
            };
            methods.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
            methods.xShmUnmap = [](sqlite3_file* f, int remove) {
                return inner(f)->pMethods->xShmUnmap(inner(f), remove);
            };
            methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return inner(f)->pMethods->xFetch(inner(f), at, n, out);
            };
            methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return inner(f)->pMethods->xUnfetch(inner(f), at, p);
            };
        }
    };
};

}  // namespace orv::test
