#pragma once
// The guide download list against the local service: the model tests' engine and sample
// content, the real guide packages served with byte ranges, the catalog cache filled from
// the service, and a recorder of the list's notifications.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "guides/GuidesRegistration.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "store/models/ModelTestSupport.h"
#include "support/service/GuidePackages.h"

using namespace orv::store;
using namespace orv::guides;

namespace booktest {

// The entries of the sample guide's package with one more of `extraBytes` bytes that do not
// compress (a package as large as the test needs).
inline std::vector<orv::test::ZipFileEntry> packageEntries(const std::string& bookId, size_t extraBytes) {
    auto entries = orv::test::GuidePackages::buildPackage(bookId, "书" + bookId, "3.2").entries;
    std::mt19937 random(static_cast<unsigned>(extraBytes));
    std::string bytes(extraBytes, '\0');
    for (auto& c : bytes) c = static_cast<char>(random() & 0xff);
    entries.push_back({"photos/大 #1.bin", std::move(bytes)});
    return entries;
}

struct Heard {
    std::string name;
    std::string bookId;
    int32_t status = -1;  // the guide's status when a status change was heard
};

class BookFixture : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        modeltest::ModelFixture::SetUp();
        packages = orv::test::GuidePackages::install(service);
        ASSERT_NE(packages, nullptr);
        orv_guides_registerAll();
        model = DownloadBookModel::defaultModel();
        // Cases sharing a process start from an empty list, an empty catalog and no tasks.
        for (const auto& item : model->getListDownload()) model->bookDownloadRemove(item->id());
        EXPECT_TRUE(orv::SqliteDatabase::open(DataCenter::mainDatabasePath())->exec("delete from t_book_down; delete from t_book"));
        auto manager = KSVDownloadManager::defaultManager();
        while (manager->getCount()) manager->deleteByIndex(0, true);
        listen();
    }

    void TearDown() override {
        orv::NotificationCenter::defaultCenter().removeObserver(recorder);
        packages.reset();
        modeltest::ModelFixture::TearDown();
    }

    // Loads the sample guides into the catalog cache through the service.
    void loadCatalog(const std::vector<std::string>& ids = {"101", "102", "103"}) {
        bool done = false;
        ListBookModel::managedModelInstance()->requestListByIds(
            ids, [&](const auto&, const auto&, const auto&) { done = true; });
        ASSERT_TRUE(spin([&] { return done; }));
        for (const auto& id : ids) ASSERT_NE(CacheCenter::getBookItem(id), nullptr) << id;
    }

    // Writes a catalog copy (t_book) with these values; an empty text leaves the key out.
    static void cacheBook(const std::string& id, const std::string& ver, const std::string& skip,
                          const std::string& file = "") {
        orv::Json book = {{"id", id}, {"data_type", "0"}, {"title", "书" + id}};
        if (!ver.empty()) book["ver"] = ver;
        if (!skip.empty()) book["num_skip_version"] = skip;
        if (!file.empty()) book["file"] = file;
        DBEngine::sharedInstance().dbInsertOrUpdateTable("t_book", orv::Json::array({book}), "id", {"title", "ver"});
    }

    // Writes a list row directly, as an earlier run (or the migration) left it.
    static void listRow(const std::string& id, const std::string& ver, const std::string& finish) {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::Json book = {{"id", id}, {"title", "书" + id}};
        if (!ver.empty()) book["ver"] = ver;
        ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(2),
                                                         {{"title", "书" + id}, {"ver", ver}, {"c_finish", finish}}, *db));
    }

    // c_finish as stored, "" without a row.
    static std::string finishText(const std::string& id) {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        auto rows = DBHelper::executeSelectTable("t_book_down", {"c_finish"}, {{"c_id", id}}, "", false, *db);
        return rows.step() ? rows.text(0).value_or("") : "";
    }

    std::string folder(const std::string& id) { return *model->bookDownloadPath(id); }

    // Lists a guide of the catalog with a download that never ran, stopped (paused): queued
    // behind a running limit of none, then paused, so that no request was made for it.
    void listPausedWithoutARequest(const std::string& id) {
        auto manager = KSVDownloadManager::defaultManager();
        const uint32_t limit = manager->MaxConcurrentDownloadCount();
        manager->setMaxConcurrentDownloadCount(0);
        ASSERT_TRUE(model->bookDownloadAdd(id));
        ASSERT_TRUE(model->bookDownloadPause(id));
        manager->setMaxConcurrentDownloadCount(limit);
        ASSERT_TRUE(waitStatus(id, BookStatusPaused));
    }

    bool waitStatus(const std::string& id, int32_t status) {
        return spin([&] { return model->bookStatus(id) == status; });
    }

    // Lets queued notifications and requests of the list settle.
    void settle() {
        spin([this] {
            if (model && model->dailyRefreshPending()) return false;
            for (int q = 0; q < 2; ++q)
                if (KSVHttpEngine::sharedInstance()->networkQueueForType(q)->operationCount()) return false;
            return true;
        });
        orv::RunLoop::main().runUntilIdle();
    }

    std::vector<Heard> heardOf(const std::string& name) const {
        std::vector<Heard> out;
        for (const auto& h : heard)
            if (h.name == name) out.push_back(h);
        return out;
    }

    std::shared_ptr<orv::test::GuidePackages> packages;
    std::shared_ptr<DownloadBookModel> model;
    std::vector<Heard> heard;
    std::shared_ptr<int> recorder = std::make_shared<int>(0);

private:
    void listen() {
        auto& center = orv::NotificationCenter::defaultCenter();
        for (const char* name : {kNotificationBookStatusChanged, kNotificationBookPrecentChanged}) {
            center.addObserver(recorder, name, [this, name](const orv::Notification& n) {
                std::string id = n.userInfo().value(kNotificationBookIdKey, "");
                EXPECT_EQ(n.object().get(), static_cast<void*>(model.get()));
                heard.push_back({name, id, std::string(name) == kNotificationBookStatusChanged ? model->bookStatus(id) : -1});
            });
        }
        center.addObserver(recorder, kNotifyBookDidAddToDownloadQueue, [this](const orv::Notification& n) {
            EXPECT_EQ(n.object(), nullptr);
            heard.push_back({kNotifyBookDidAddToDownloadQueue, n.userInfo().value(kNotifyInfoBookIdKey, ""), -1});
        });
    }
};

}  // namespace booktest
