// Migration of guides kept by older versions: an old tree made in the test's home (its
// database, PDF files, HTML folders and archives), the seed and mapping resources, and the
// local service that answers for the guides.
#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/lists/TransferCenter.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Sandbox.h"
#include "store/db/CacheDB.h"
#include "support/LoggedLines.h"
#include "support/SmallDisk.h"
#include "support/service/ZipArchive.h"

namespace liststest {
namespace {

class TransferCenterTest : public GuideListFixture {
protected:
    static constexpr const char* kPath = "/nb/orvianta/book.php";

    // The old table as a version without the columns geo, my_unique and cityid made it.
    static void oldDatabase() {
        ASSERT_EQ(orv::makeDirectories(orv::parentDirectory(TransferCenter::dataBasePath())), nullptr);
        auto db = orv::SqliteDatabase::open(TransferCenter::dataBasePath());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(
            "CREATE TABLE book (id TEXT PRIMARY KEY, name TEXT, ver TEXT, type TEXT, product_url TEXT, download TEXT, "
            "srb_pkg_size TEXT, srb_pkg_ver TEXT, srb_pkg_file TEXT, avail TEXT, image_name TEXT, image_url TEXT, "
            "ctime TEXT, local_time TEXT, p_mdd_name TEXT, p_mdd_id TEXT, filesize TEXT, is_temp TEXT)"));
    }
    static void oldRow(const std::string& id, const std::string& name, const std::string& avail,
                       const std::string& pkgVer = "") {
        auto db = orv::SqliteDatabase::open(TransferCenter::dataBasePath());
        auto insert = db->prepare("insert into book (id, name, ver, type, product_url, avail, srb_pkg_file, "
                                  "srb_pkg_ver, srb_pkg_size) values (?, ?, '1', '1', '', ?, ?, ?, ?)");
        insert.bindText(1, id).bindText(2, name).bindText(3, avail).bindText(4, "old_" + id + ".zip")
            .bindText(5, pkgVer).bindText(6, "4096");
        ASSERT_TRUE(insert.execute());
    }
    static void write(const std::string& path, const std::string& bytes) {
        ASSERT_EQ(orv::makeDirectories(orv::parentDirectory(path)), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(path, bytes), nullptr);
    }

    // A finished HTML guide (101), one whose archive is broken (104), a PDF guide that the
    // mapping moves to 102, an unfinished HTML guide (103) and a PDF the service has no
    // record of (555).
    void oldTree() {
        oldDatabase();
        oldRow("101", "北京旧版", "1", "3.0");
        oldRow("104", "东京旧版", "1", "3.9");
        oldRow("103", "西安旧版", "0");
        oldRow("555", "失传攻略", "1");
        for (const auto& entry : packages->package("101")->entries)
            write(TransferCenter::htmlBookPathById("101") + "/" + entry.name, entry.content);
        write(TransferCenter::htmlBookZipPathById("104"), "PK\x03\x04 not really a zip");
        write(TransferCenter::htmlBookPathById("103") + "/index.html", "<p>半本</p>");
        write(TransferCenter::pdfBookPathById("9001"), std::string(1024, 'p'));
        write(TransferCenter::pdfBookPathById("555"), "pdf");
        // Names no guide id can have stay out of every list and every statement.
        write(TransferCenter::pdfBookPathById("x');delete from book;--"), "pdf");
    }

    bool transfer(TransferCenter& center, bool& success, orv::ErrorPtr& error) {
        bool done = false;
        center.transferWithCompletion([&](bool ok, const orv::ErrorPtr& e) {
            success = ok;
            error = e;
            done = true;
        });
        EXPECT_FALSE(done) << "the completion ran inside the call";
        return spin([&] { return done; });
    }
};

TEST_F(TransferCenterTest, WithoutAnOldTreeTheSeedIsUnpackedAndThereIsNothingToDo) {
    auto center = TransferCenter::defaultCenter();
    EXPECT_TRUE(orv::fileExists(TransferCenter::dataBasePath()));
    EXPECT_TRUE(orv::isDirectory(TransferCenter::htmlBookDir()));
    EXPECT_TRUE(orv::isDirectory(TransferCenter::pdfBookDir()));
    EXPECT_TRUE(center->downloadBooksIds().empty());
    EXPECT_FALSE(center->canTransfer());
    bool success = false;
    orv::ErrorPtr error;
    ASSERT_TRUE(transfer(*center, success, error));
    EXPECT_TRUE(success);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(service.requestCount(kPath), 0u);
    // The seed's table gained the columns of later versions.
    auto db = orv::SqliteDatabase::open(TransferCenter::dataBasePath());
    for (const char* column : {"geo", "my_unique", "cityid", "srb_pkg_file", "srb_pkg_ver", "srb_pkg_size"})
        EXPECT_TRUE(db->tableAndColNameIsExist("book", column)) << column;
}

TEST_F(TransferCenterTest, MigratesAnOldTreeIntoTheDownloadList) {
    oldTree();
    listRow("105", "3.5", "1");  // a guide of this version, left alone
    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    // Prepared: the PDF moved to its current id, missing columns added, unknown names ignored.
    EXPECT_TRUE(orv::fileExists(TransferCenter::pdfBookPathById("102")));
    EXPECT_FALSE(orv::fileExists(TransferCenter::pdfBookPathById("9001")));
    const auto& found = center.downloadBooksIds();
    for (const char* id : {"101", "102", "103", "104", "555"})
        EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << id;
    EXPECT_EQ(found.size(), 5u);
    EXPECT_TRUE(center.booksCenter().count("102"));
    {
        auto db = orv::SqliteDatabase::open(TransferCenter::dataBasePath());
        EXPECT_TRUE(db->tableAndColNameIsExist("book", "cityid"));
    }
    EXPECT_EQ(center.getListIdFinishedHtml(), (std::vector<std::string>{"101", "104"}));
    EXPECT_EQ(center.getListIdFinishedPdf(), (std::vector<std::string>{"555", "102"}));
    EXPECT_EQ(center.getListIdUnfinishedHtml(), std::vector<std::string>{"103"});
    ASSERT_TRUE(center.canTransfer());

    bool success = false;
    orv::ErrorPtr error;
    ASSERT_TRUE(transfer(center, success, error));
    EXPECT_TRUE(success);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(service.requestCount(kPath), 1u);
    settle();

    EXPECT_EQ(finishText("101"), "1");  // installed from its folder
    EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(folder("101"), packages->package("101")->entries), "");
    auto installed = model->getBookItem("101");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->ver(), "3.0");
    EXPECT_EQ(installed->is_transfer(), "1");
    EXPECT_EQ(installed->file(), "old_101.zip");
    EXPECT_EQ(finishText("104"), "3");  // its archive did not unpack
    EXPECT_EQ(finishText("102"), "3");  // a finished PDF guide
    EXPECT_EQ(finishText("103"), "2");  // queued as a new download
    EXPECT_EQ(finishText("555"), "");   // the service does not know it
    EXPECT_EQ(finishText("105"), "1");
    EXPECT_EQ(KSVDownloadManager::defaultManager()->getCount(), 1u);
    EXPECT_EQ(CacheDB::valueForKey(kDataTransferredKey), "1");
    EXPECT_FALSE(center.canTransfer());
    EXPECT_EQ(apptest::recordedEvents(*kit, "transfer_ignore").size(), 1u);
    EXPECT_EQ(apptest::recordedEvents(*kit, "transfer_error").size(), 1u);
    EXPECT_EQ(apptest::recordedEvents(*kit, "transfer_succeeded").size(), 4u);
    // The old tree stays.
    EXPECT_TRUE(orv::isDirectory(TransferCenter::htmlBookPathById("101")));
}

TEST_F(TransferCenterTest, AGuideAlreadyListedIsNotMigratedAgain) {
    oldDatabase();
    oldRow("101", "北京旧版", "1", "3.0");
    for (const auto& entry : packages->package("101")->entries)
        write(TransferCenter::htmlBookPathById("101") + "/" + entry.name, entry.content);
    listRow("101", "9.9", "2");
    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    EXPECT_TRUE(center.getListIdFinishedHtml().empty());
    EXPECT_FALSE(center.canTransfer());
    EXPECT_EQ(model->getBookItem("101")->ver(), "9.9");
}

TEST_F(TransferCenterTest, AFailedRequestIsReportedAndLeavesEveryGuideForALaterLaunch) {
    oldTree();
    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    service.setStatus(kPath, 500);
    bool success = true;
    orv::ErrorPtr error;
    ASSERT_TRUE(transfer(center, success, error));
    EXPECT_FALSE(success);
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(CacheDB::valueForKey(kDataTransferredKey), std::nullopt);
    EXPECT_EQ(model->bookDownloadCountTotal(), 0);
    EXPECT_EQ(apptest::recordedEvents(*kit, "transfer_ignore").size(), 0u);
    // The next try (a later launch) migrates.
    service.clearBehaviours(kPath);
    ASSERT_TRUE(center.canTransfer());
    ASSERT_TRUE(transfer(center, success, error));
    EXPECT_TRUE(success);
    EXPECT_EQ(finishText("101"), "1");
    EXPECT_EQ(CacheDB::valueForKey(kDataTransferredKey), "1");
}

// A partial PDF guide whose file cannot be emptied (its folder refuses writes) is recorded
// as unfinished under its current id all the same and queued as a new download; the mark is
// set, so that no later launch migrates again.
TEST_F(TransferCenterTest, APartialGuideThatCannotBeEmptiedIsQueuedAsANewDownload) {
    oldDatabase();
    ASSERT_EQ(orv::makeDirectories(TransferCenter::pdfBookDir()), nullptr);
    orv::test::SmallDisk disk;
    const std::string refused = disk.mount(TransferCenter::pdfBookDir(), 1 << 20);
    if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
    write(TransferCenter::pdfBookPathById("9001"), "partial");  // the mapping's sizes are 1024
    ASSERT_TRUE(disk.setReadOnly(true));
    orv::test::LoggedLines logged("cannot empty the partial guide");

    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    EXPECT_EQ(logged.lines().size(), 1u);
    EXPECT_EQ(center.downloadBooksIds(), std::vector<std::string>{"102"});
    ASSERT_TRUE(center.booksCenter().count("102"));
    EXPECT_EQ(center.booksCenter().at("102").value("avail", ""), "0");
    // The file stays under its old name, and is listed under its current id.
    EXPECT_EQ(orv::readFile(TransferCenter::pdfBookPathById("9001")), "partial");
    EXPECT_EQ(center.getListIdUnfinishedPdf(), std::vector<std::string>{"102"});
    EXPECT_TRUE(center.getListIdFinishedPdf().empty());
    ASSERT_TRUE(center.canTransfer());

    bool success = false;
    orv::ErrorPtr error;
    ASSERT_TRUE(transfer(center, success, error));
    EXPECT_TRUE(success);
    settle();
    EXPECT_EQ(finishText("102"), "2");  // queued as a new download
    EXPECT_EQ(CacheDB::valueForKey(kDataTransferredKey), "1");
    EXPECT_FALSE(center.canTransfer());
    ASSERT_TRUE(disk.setReadOnly(false));
}

TEST_F(TransferCenterTest, TwoQuickCallsMigrateOnce) {
    oldTree();
    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    int completions = 0;
    bool allSucceeded = true;
    for (int i = 0; i < 2; ++i)
        center.transferWithCompletion([&](bool ok, const orv::ErrorPtr&) {
            ++completions;
            allSucceeded = allSucceeded && ok;
        });
    ASSERT_TRUE(spin([&] { return completions == 2; }));
    EXPECT_TRUE(allSucceeded);
    settle();
    EXPECT_EQ(service.requestCount(kPath), 1u);
    EXPECT_EQ(apptest::recordedEvents(*kit, "transfer_succeeded").size(), 4u);
}

TEST_F(TransferCenterTest, AnOldArchiveWithAnEntryOutsideItsFolderIsRefusedWhole) {
    oldDatabase();
    oldRow("104", "东京旧版", "1", "3.9");
    write(TransferCenter::htmlBookZipPathById("104"),
          orv::test::zipArchive({{"index.html", "<p>东京</p>"}, {"../../escaped.html", "outside"}}));
    auto shared = std::make_shared<TransferCenter>();
    TransferCenter& center = *shared;
    bool success = false;
    orv::ErrorPtr error;
    ASSERT_TRUE(transfer(center, success, error));
    EXPECT_TRUE(success);
    EXPECT_EQ(finishText("104"), "3");
    EXPECT_FALSE(orv::fileExists(TransferCenter::htmlBookDir() + "/escaped.html"));
    EXPECT_FALSE(orv::fileExists(TransferCenter::privateDir() + "/escaped.html"));
    EXPECT_FALSE(orv::fileExists(TransferCenter::htmlBookPathById("104") + "/index.html"));
}

}  // namespace
}  // namespace liststest
