// The catalog database on its two hot roads, each beside plain SQLite doing the same work on
// the same file, schema and rows, in the same run (rounds taken in turn, so that a busy
// machine slows both alike):
// - the destination list of a reply written by the writer (one transaction for 1,000 rows);
//   the reference keeps one connection and one upsert statement and dumps each row's JSON as
//   we do.
// - places read by identifier through the facade, one read each; the references keep one
//   connection and one statement, one with the same JSON parse as ours (the project's
//   parser) and one that only reads the text.
// - the write-ahead logs of the catalog and the key-value cache after a 20,000-entry guide list
//   (the catalog's largest), at its commit, after the queue of checkpoints, and at a later
//   launch (the stores copied to a new folder and opened there, as a new process opens them),
//   in MB.
// Rates are medians over rounds, in rows per second by the wall clock; goal_writes and
// goal_point_reads are ours over the reference with the same work (1.0 or more: the goal is
// met); cpu_ratio is the same by the time the thread ran.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchHome.h"
#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "sdk/utils/KSVJson.h"
#include "store/StoreRegistration.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/PoiItem.h"
#include "MustSucceed.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

constexpr int kRows = 1000;
using StoreClock = std::chrono::steady_clock;

orv::Json records(const char* prefix) {
    orv::Json list = orv::Json::array();
    for (int i = 0; i < kRows; ++i)
        list.push_back({{"id", prefix + std::to_string(10000 + i)},
                        {"name", "北京 " + std::to_string(i)},
                        {"type", std::to_string(i % 3)},
                        {"p_mddname", "中国"},
                        {"img", "http://img.example.invalid/mdd/" + std::to_string(i) + ".jpg"},
                        {"num_want_go", 1234 + i},
                        {"modules_poi", orv::Json::array({{{"title", "故宫"}, {"url", "x"}}})}});
    return list;
}

std::string placeId(int i) {
    std::string id = "p";
    id += std::to_string(10000 + i);
    return id;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The time this thread has run, in seconds: what a busy machine's other programs leave out.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Rows per second of one round of kRows, by the wall clock; by the thread's time in *cpuRate.
template <class Work>
double roundRate(Work&& work, std::vector<double>* cpuRates = nullptr) {
    const double cpuStart = threadSeconds();
    const auto start = StoreClock::now();
    work();
    const double wall = std::chrono::duration<double>(StoreClock::now() - start).count();
    if (cpuRates) cpuRates->push_back(kRows / (threadSeconds() - cpuStart));
    return kRows / wall;
}

// Plain SQLite on the catalog file: one connection, statements prepared once.
class PlainCatalog {
public:
    PlainCatalog() {
        // Through the stores' own file layer: one process holds the file.
        sqlite3_open_v2(DataCenter::mainDatabasePath().c_str(), &db_, SQLITE_OPEN_READWRITE, orv::kSqliteStoreVfs);
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_prepare_v2(db_, "SELECT * FROM t_poi WHERE c_id = ?", -1, &select_, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO t_mdd (c_id,c_json,c_utime,c_ctime,name,type) VALUES(?,?,"
                           "datetime('now','localtime'),datetime('now','localtime'),?,?) ON CONFLICT(c_id) "
                           "DO UPDATE SET c_utime = excluded.c_utime, c_json = excluded.c_json, "
                           "name = excluded.name, type = excluded.type",
                           -1, &upsert_, nullptr);
    }
    ~PlainCatalog() {
        sqlite3_finalize(select_);
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    bool ready() const { return select_ && upsert_; }

    // The JSON text of a place, parsed or not; false when there is no row.
    bool read(const std::string& id, bool parse) {
        sqlite3_bind_text(select_, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        bool found = false;
        if (sqlite3_step(select_) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
            const int bytes = sqlite3_column_bytes(select_, 1);
            found = text != nullptr;
            if (found && parse) {
                auto parsed = orv::parseJsonContainer(std::string_view(text, static_cast<size_t>(bytes)));
                found = parsed && parsed->is_object();
                benchmark::DoNotOptimize(parsed);
            }
        }
        sqlite3_reset(select_);
        return found;
    }

    bool write(const orv::Json& list) {
        bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const auto& element : list) {
            const std::string json = element.dump(-1, ' ', false, orv::Json::error_handler_t::replace);
            const auto& id = element["id"].get_ref<const std::string&>();
            const auto& name = element["name"].get_ref<const std::string&>();
            const auto& type = element["type"].get_ref<const std::string&>();
            sqlite3_bind_text(upsert_, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert_, 2, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert_, 3, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert_, 4, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
            ok = sqlite3_step(upsert_) == SQLITE_DONE && ok;
            sqlite3_reset(upsert_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

void BM_WriteDestinationList(benchmark::State& state) {
    const orv::Json rows = records("m");
    KSVJson list(rows);
    PlainCatalog plain;
    if (!plain.ready()) {
        state.SkipWithError("the plain statements did not compile");
        return;
    }
    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> oursCpu;
    std::vector<double> referenceCpu;
    for (auto _ : state) {
        ours.push_back(roundRate([&] { CacheCenter::cacheJsonListMdd(list); }, &oursCpu));
        reference.push_back(roundRate([&] {
            if (!plain.write(rows)) state.SkipWithError("the plain write failed");
        }, &referenceCpu));
    }
    state.counters["cpu_ratio"] = median(oursCpu) / median(referenceCpu);
    state.SetItemsProcessed(state.iterations() * kRows * 2);
    state.counters["ours_per_s"] = median(ours);
    state.counters["plain_per_s"] = median(reference);
    state.counters["goal_writes"] = median(ours) / median(reference);
}
BENCHMARK(BM_WriteDestinationList)->Unit(benchmark::kMillisecond);

void BM_ReadPlacesById(benchmark::State& state) {
    CacheCenter::cacheJsonListPoi(KSVJson(records("p")));
    std::vector<std::string> ids;
    for (int i = 0; i < kRows; ++i) ids.push_back(placeId(i));
    PlainCatalog plain;
    if (!plain.ready()) {
        state.SkipWithError("the plain statements did not compile");
        return;
    }
    std::vector<double> ours;
    std::vector<double> parsed;
    std::vector<double> bare;
    std::vector<double> oursCpu;
    std::vector<double> parsedCpu;
    for (auto _ : state) {
        ours.push_back(roundRate([&] {
            for (const auto& id : ids) {
                auto poi = CacheCenter::getPoiItem(id);
                benchmark::DoNotOptimize(poi);
                if (!poi) state.SkipWithError("a place was not found");
            }
        }, &oursCpu));
        parsed.push_back(roundRate([&] {
            for (const auto& id : ids)
                if (!plain.read(id, true)) state.SkipWithError("a plain read found nothing");
        }, &parsedCpu));
        bare.push_back(roundRate([&] {
            for (const auto& id : ids)
                if (!plain.read(id, false)) state.SkipWithError("a plain read found nothing");
        }));
    }
    state.SetItemsProcessed(state.iterations() * kRows * 3);
    state.counters["ours_per_s"] = median(ours);
    state.counters["plain_json_per_s"] = median(parsed);
    state.counters["plain_bare_per_s"] = median(bare);
    state.counters["goal_point_reads"] = median(ours) / median(parsed);
    state.counters["ratio_to_bare"] = median(ours) / median(bare);
    state.counters["cpu_ratio"] = median(oursCpu) / median(parsedCpu);
}
BENCHMARK(BM_ReadPlacesById)->Unit(benchmark::kMillisecond);

double logMegabytes(const std::string& database) {
    return static_cast<double>(orv::fileSize(database + "-wal").value_or(0)) / 1e6;
}

void BM_LogsAfterAGuideList(benchmark::State& state) {
    orv::Json books = orv::Json::array();
    for (int i = 0; i < 20000; ++i)
        books.push_back({{"id", std::to_string(30000 + i)},
                         {"data_type", "0"},
                         {"title", "北京攻略 " + std::to_string(i)},
                         {"ver", "3." + std::to_string(i % 10)},
                         {"file", "http://127.0.0.1:1/book/" + std::to_string(i) + ".zip"},
                         {"img", "http://127.0.0.1:1/cover/" + std::to_string(i) + ".jpg"},
                         {"mdd_name", "北京"},
                         {"desc", std::string(120, 'd')}});
    const std::string catalog = DataCenter::mainDatabasePath();
    const std::string cache = CacheDB::database();
    for (auto _ : state) {
        CacheCenter::cacheJsonListBook(KSVJson(books));
        CacheDB::setValueArray(books, "ListBook_20000");
    }
    state.counters["catalog_log_MB_at_commit"] = logMegabytes(catalog);
    state.counters["cache_log_MB_at_commit"] = logMegabytes(cache);
    orv::waitForBackgroundWork(60);
    state.counters["catalog_log_MB_checkpointed"] = logMegabytes(catalog);
    state.counters["cache_log_MB_checkpointed"] = logMegabytes(cache);
    // A later launch: the files as they are, opened anew elsewhere.
    const std::string later = orv::joinPath(orv::Sandbox::homeDirectory(), "later");
    orv::bench::mustSucceed(orv::makeDirectories(later));
    double opened[2] = {0, 0};
    int n = 0;
    for (const auto& [path, tables] : {std::pair{catalog, &DBHelper::mainTables()}, std::pair{cache, &DBHelper::cacheTables()}}) {
        const std::string copy = orv::joinPath(later, path.substr(path.find_last_of('/') + 1));
        for (const char* suffix : {"", "-wal"}) orv::bench::mustSucceed(orv::writeFileAtomically(copy + suffix, orv::readFile(path + suffix).value_or("")));
        orv::SqliteStoreLayout layout;
        layout.tables = *tables;
        layout.writeAheadLog = true;
        auto db = orv::openSqliteStore(copy, layout);
        orv::waitForBackgroundWork(60);
        opened[n++] = logMegabytes(copy);
    }
    state.counters["catalog_log_MB_later_launch"] = opened[0];
    state.counters["cache_log_MB_later_launch"] = opened[1];
}
BENCHMARK(BM_LogsAfterAGuideList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, nullptr, [] {
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
    });
}
