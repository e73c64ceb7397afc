/*
 * Runs the cover-keeping code against a local HTTP service, an SQLite download table and the
 * shared image cache, then checks which files land on disk. Queuing a book writes its row and
 * posts a notification; the image manager answers by listing the cover address and copying the
 * file the cache already has. A cover not cached yet is copied when it is next downloaded, through
 * the completed filter. Those writes are queued, so the tests wait for them before looking at
 * files. The last two tests rebuild managers from the saved address list and check the model that
 * books ask about updates.
 */
#include "store/images/ImagePersistence.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/kits/ImageCache.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/items/BookItem.h"
#include "sdk/utils/KSVJson.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"
#include "support/service/LocalService.h"

using namespace orv::sdk;
using namespace orv::store;

using orv::Json;

namespace {

// Gives just 29 bytes: 16 fixed ones, width, height and 5 more, with no pixel data after them. The
// explicit lengths 16 and 5 are needed because both literals contain zero bytes, where a plain C
// string would end. Different sizes give different bytes, so a test can tell two covers apart by
// content.
std::string pngBytes(uint32_t w, uint32_t h) {
    std::string d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Most significant byte first: a width of 4 is appended as 00 00 00 04.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d += static_cast<char>((v >> s) & 0xFF);
    d += std::string("\x08\x06\0\0\0", 5);
    return d;
}

class ImagePersistenceTest : public testing::Test {
protected:
    // Storage has to be set up before queueBook opens the main database, and the service has to
    // run before a cover is loaded. If the start fails, the fatal assertion ends SetUp and gtest
    // skips the test body.
    void SetUp() override {
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
        ASSERT_TRUE(service_.start());
        service_.setVerifySignatures(false);
        service_.on("GET", "/covers/cover.png", [this](const orv::test::ServiceRequest&,
                                                     orv::test::ServiceReply& r) {
            // Counts the requests that reach the service, so a test can show that a later load did
            // not go to the network.
            ++served_;
            r.body = pngBytes(4, 3);
            r.contentType = "image/png";
        });
    }

    // The guide download list queues a guide: its row, then the notification.
    void queueBook(const std::string& id, const Json& record) {
        // The row is written before the post because the notification carries just the id; a
        // listener that wants the cover must find the record in the table.
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        EXPECT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, record.dump(), {{"c_finish", "0"}}, *db));
        orv::NotificationCenter::defaultCenter().post(orv::Notification(
            "kNotify_BookDidAddToDownloadQueue", nullptr, Json{{"kNotifiyInfo_Str_Bookid", id}}));
    }

    // An image view's load: through the shared manager, so the completed filter runs.
    orv::ImageCacheType load(const std::string& url) {
        // The callback writes to these locals by reference, so the main run loop is pumped until
        // it has run. Memory is a starting value that no test here expects, so an unfinished load
        // cannot pass for None or Disk.
        bool done = false;
        orv::ImageCacheType type = orv::ImageCacheType::Memory;
        std::shared_ptr<const orv::Image> image;
        orv::WebImageManager::sharedManager().loadImage(
            url, [&](const std::shared_ptr<const orv::Image>& i, const std::string&,
                     const orv::ErrorPtr&, orv::ImageCacheType t, bool) {
                done = true;
                type = t;
                image = i;
            });
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and do
        // not compile in a method that returns one.
        EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return done; }, orv::test::kWaitBound));
        EXPECT_TRUE(image) << url;
        return type;
    }

    std::string coverUrl() const { return service_.url("/covers/cover.png"); }

    // The service's handlers count on its own threads; the counter outlives the service.
    std::atomic<int> served_{0};
    orv::test::LocalService service_;
};

}  // namespace

// The steps depend on each other: the download fills the cache, queuing copies the file, and the
// later loads find out which copy answers.
TEST_F(ImagePersistenceTest, AQueuedCoverIsKeptAndOutlivesTheCachesOwnFile) {
    VXRImagePersistenceManager::start();
    auto& kept = CachedImagePersistenceManager::sharedInstance();
    auto& cache = orv::ImageCache::sharedImageCache();
    const std::string url = coverUrl();

    // The cover is in the image cache already: queuing the guide copies it at once.
    ASSERT_EQ(load(url), orv::ImageCacheType::None);
    // Without this wait a write still in the queue would let the absence check below pass too
    // early.
    kept.waitForPendingWrites();
    EXPECT_FALSE(orv::fileExists(kept.managedImageCachePathForImageUrl(url)));  // not kept yet
    queueBook("b1", {{"id", "b1"}, {"cover", url}});
    // No wait comes between the post and these checks, so the listing and the copy must both be
    // finished when post returns.
    EXPECT_EQ(kept.persistencedImageUrls(), std::vector<std::string>{url});
    const std::string managed = kept.managedImageCachePathForImageUrl(url);
    EXPECT_EQ(orv::readFile(managed), pngBytes(4, 3));

    // The cache drops its own file: image views still get the cover, from the kept folder.
    EXPECT_EQ(cache.clearDisk(), nullptr);
    cache.waitForDiskWrites();  // its second clear, after the writes queued before it
    // The memory copy has to go as well, or the next load would answer Memory and prove nothing
    // about the kept file.
    cache.clearMemory();
    EXPECT_EQ(load(url), orv::ImageCacheType::Disk);
    // Still one request, the first load's: the second was answered from disk.
    EXPECT_EQ(served_.load(), 1);

    // An image served from a cache is not written again.
    EXPECT_EQ(orv::removeItem(managed), nullptr);
    cache.clearMemory();
    // The kept file is gone, so the cache's own file is put back by hand to make the next load a
    // Disk hit.
    EXPECT_EQ(orv::writeFileAtomically(cache.defaultCachePathForKey(url), pngBytes(4, 3)), nullptr);
    EXPECT_EQ(load(url), orv::ImageCacheType::Disk);
    kept.waitForPendingWrites();
    EXPECT_FALSE(orv::fileExists(managed));

    // A second queueing of the same cover keeps one entry; a book without a cover adds none.
    EXPECT_TRUE(kept.addPersistenceImageUrlString(url));
    queueBook("b2", {{"id", "b2"}});
    queueBook("b3", {{"id", "b3"}, {"cover", ""}});
    EXPECT_EQ(kept.persistencedImageUrls(), std::vector<std::string>{url});
    EXPECT_FALSE(kept.addPersistenceImageUrlString(std::nullopt));
    // The filter is set through a static call and would outlast this test, so it is emptied here.
    orv::WebImageManager::setWebImageCompletedFilter({});
}

// Listing an address succeeds without a cached image, and the file appears once that address is
// downloaded.
TEST_F(ImagePersistenceTest, ACoverNotCachedYetIsWrittenAtItsNextDownloadOnly) {
    VXRImagePersistenceManager::start();
    auto& kept = CachedImagePersistenceManager::sharedInstance();
    const std::string url = coverUrl();
    EXPECT_TRUE(kept.addPersistenceImageUrl(url));
    EXPECT_FALSE(orv::fileExists(kept.managedImageCachePathForImageUrl(url)));

    // Another address downloaded: not copied.
    service_.on("GET", "/covers/other.png", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& r) {
        // 1 by 1 here against 4 by 3 for the listed cover, so a mix-up of the two would show in
        // the bytes.
        r.body = pngBytes(1, 1);
    });
    const std::string other = service_.url("/covers/other.png");
    load(other);
    load(url);
    // One wait covers both loads, the unlisted address first, so the absence check on it is
    // meaningful too.
    kept.waitForPendingWrites();
    EXPECT_EQ(orv::readFile(kept.managedImageCachePathForImageUrl(url)), pngBytes(4, 3));
    EXPECT_FALSE(orv::fileExists(kept.managedImageCachePathForImageUrl(other)));
    orv::WebImageManager::setWebImageCompletedFilter({});
}

// Uses separate manager objects instead of the shared instance: each new one has to learn the
// addresses from disk, which stands for a restart.
TEST_F(ImagePersistenceTest, TheAddressListSurvivesARestartAndSoDoesARemoval) {
    const std::string a = "http://example.invalid/a.png", b = "http://example.invalid/b.png";
    {
        CachedImagePersistenceManager first;
        EXPECT_TRUE(first.addPersistenceImageUrl(a));
        EXPECT_TRUE(first.addPersistenceImageUrl(b));
        // Only a gets a file, written directly, so that the two removals below can differ in their
        // result.
        EXPECT_EQ(orv::writeFileAtomically(first.managedImageCachePathForImageUrl(a), pngBytes(1, 1)), nullptr);
    }
    // The saved form is a plain array of addresses in the order they were added.
    auto list = orv::PropertyList::readJsonFile(orv::Sandbox::libraryDirectory() + "/managed_image_ulrs.plist");
    EXPECT_EQ(list, Json::parse(R"(["http://example.invalid/a.png","http://example.invalid/b.png"])"));
    {
        CachedImagePersistenceManager second;
        EXPECT_EQ(second.persistencedImageUrls(), (std::vector<std::string>{a, b}));
        // The result tells whether a kept file was deleted, not whether the address was listed: b
        // gives false, yet the third manager finds both addresses gone.
        EXPECT_TRUE(second.removePersistenceImageUrl(a));   // the file was there
        EXPECT_FALSE(second.removePersistenceImageUrl(b));  // no file kept for b
    }
    CachedImagePersistenceManager third;
    EXPECT_TRUE(third.persistencedImageUrls().empty());
    EXPECT_FALSE(orv::fileExists(third.managedImageCachePathForImageUrl(a)));

    // A list file that cannot be read is set aside with a line and starts an empty list; the
    // next addition writes a sound one.
    EXPECT_EQ(orv::writeFileAtomically(third.imgUrlSetFilePath(), "<plist><broken"), nullptr);
    // Capturing starts after the broken file is written and before a manager reads it, so the one
    // expected line comes from that read.
    orv::test::LogCapture log;
    CachedImagePersistenceManager fourth;
    EXPECT_TRUE(fourth.persistencedImageUrls().empty());
    EXPECT_EQ(log.linesWith({fourth.imgUrlSetFilePath(), "damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    // The unreadable bytes are preserved unchanged under the added suffix, leaving the original
    // path free for a new list.
    EXPECT_EQ(orv::readFile(fourth.imgUrlSetFilePath() + ".damaged"), "<plist><broken");
    EXPECT_TRUE(fourth.addPersistenceImageUrl(b));
    // A further manager reads the rewritten list from disk; the line count after it stays at one,
    // so this read reported no damage.
    EXPECT_EQ(CachedImagePersistenceManager().persistencedImageUrls(), std::vector<std::string>{b});
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
}

TEST_F(ImagePersistenceTest, TheStandInAnswersFromTheDownloadTable) {
    auto model = DownloadBookModelInterface::defaultModel();
    ASSERT_TRUE(model);
    queueBook("g1", {{"id", "g1"}, {"ver", "2"}, {"cover", "c"}});
    // Fetched once and kept through the steps below: needUpdate has to look up the versions when
    // called, because the catalog changes after the book was made.
    auto book = model->getBookItem("g1");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->cover(), "c");
    EXPECT_FALSE(model->getBookItem(""));
    EXPECT_FALSE(model->getBookItem("nope"));

    // Catalog ver 5, downloaded ver 2: due when 5 - 2 exceeds num_skip_version.
    KSVJson catalog(Json::parse(R"([{"id":"g1","data_type":"0","ver":"5","num_skip_version":"3"}])"));
    CacheCenter::cacheJsonListBook(catalog);
    // 5 - 2 is 3, which equals the skip count of 3 but does not exceed it, so no update is due.
    EXPECT_FALSE(book->needUpdate());
    // The same id is cached again with the same versions and a blank skip count; the difference of
    // 3 is now enough.
    CacheCenter::cacheJsonListBook(KSVJson(Json::parse(R"([{"id":"g1","data_type":"0","ver":"5","num_skip_version":""}])")));
    EXPECT_TRUE(book->needUpdate());

    // Overrides just the update question, to show that a replacement model can be installed behind
    // the interface.
    struct Fixed : DownloadBookModelStandIn {
        bool bookDownloadNeedUpdate(const std::string& id) override { return id == "g1"; }
    };
    DownloadBookModelInterface::setDefaultModel(std::make_shared<Fixed>());
    EXPECT_TRUE(book->needUpdate());
    // Null brings back the built-in model, as the cast below confirms, and keeps the replacement
    // from outlasting this test.
    DownloadBookModelInterface::setDefaultModel(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<DownloadBookModelStandIn>(DownloadBookModelInterface::defaultModel()));
}
