#pragma once
// The statements the main thread runs, as SQLite traces them on each connection opened while a
// MainThreadStatements lives.
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

// The statements the main thread runs, on every connection opened while it lives: each
// statement's text, once per run.
class MainThreadStatements {
public:
    MainThreadStatements() {
        std::lock_guard lock(mutex());
        texts().clear();
        mainThread() = std::this_thread::get_id();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    }
    ~MainThreadStatements() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&traceConnection)); }
    // Those whose text holds `part`.
    static std::vector<std::string> holding(const std::string& part) {
        std::lock_guard lock(mutex());
        std::vector<std::string> out;
        for (const auto& text : texts())
            if (text.find(part) != std::string::npos) out.push_back(text);
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    static std::thread::id& mainThread() {
        static std::thread::id id;
        return id;
    }
    static int traceConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void* sql) {
            std::lock_guard lock(mutex());
            if (std::this_thread::get_id() == mainThread() && sql) texts().emplace_back(static_cast<const char*>(sql));
            return 0;
        }, nullptr);
        return SQLITE_OK;
    }
};

}  // namespace orv::test
