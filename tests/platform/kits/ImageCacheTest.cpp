#include "platform/kits/ImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"
#include "support/service/LocalService.h"

namespace {

// A PNG header (signature and IHDR) is all the cache reads of an image.
std::string pngBytes(uint32_t w, uint32_t h) {
    std::string d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d += static_cast<char>((v >> s) & 0xFF);
    d += std::string("\x08\x06\0\0\0", 5);
    return d;
}

// SOI, an APP0 segment to skip, then a baseline frame header (SOF0) with height and width.
std::string jpegBytes(uint16_t w, uint16_t h) {
    std::string d("\xFF\xD8\xFF\xE0\x00\x06JF\0\0", 10);
    d += std::string("\xFF\xC0\x00\x11\x08", 5);
    d += static_cast<char>(h >> 8);
    d += static_cast<char>(h & 0xFF);
    d += static_cast<char>(w >> 8);
    d += static_cast<char>(w & 0xFF);
    d += std::string(12, '\0');
    return d;
}

}  // namespace

TEST(ImageTest, SizeComesFromThePngOrJpegHeaderAndOtherBytesAreNoImage) {
    auto png = orv::Image::imageWithData(pngBytes(640, 480));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format(), orv::Image::Format::Png);
    EXPECT_EQ(png->size(), (orv::Size{640, 480}));

    auto jpeg = orv::Image::imageWithData(jpegBytes(300, 200));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->format(), orv::Image::Format::Jpeg);
    EXPECT_EQ(jpeg->size(), (orv::Size{300, 200}));

    for (std::string bad : {std::string(), std::string("GIF89a"), pngBytes(1, 1).substr(0, 20),
                            std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::string("{\"rc\":0}")})
        EXPECT_FALSE(orv::Image::imageWithData(bad)) << bad.size();
}

// A picture past the bounds is refused, with one line in the log; its header alone is enough
// to tell (no pixel is decoded, and a padded file is not even read).
TEST(ImageTest, PicturesPastTheBoundsAreRefusedWithOneLogLine) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    struct Case {
        const char* what;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"PNG 4096 x 4096", pngBytes(4096, 4096), true},
        {"PNG 8192 x 8192", pngBytes(8192, 8192), false},
        {"JPEG 8192 x 8192", jpegBytes(8192, 8192), false},
        {"PNG 1 x 20000", pngBytes(1, 20000), false},
        {"PNG padded past the bytes", pngBytes(10, 10) + std::string(orv::kMaxImageBytes, '\0'), false},
    };
    const std::string path = orv::joinPath(orv::Sandbox::temporaryDirectory(), "picture");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv::test::LogCapture log;
        EXPECT_EQ(orv::Image::imageWithData(c.bytes) != nullptr, c.taken);
        ASSERT_FALSE(orv::writeFileAtomically(path, c.bytes));
        EXPECT_EQ(orv::Image::imageWithContentsOfFile(path) != nullptr, c.taken);
        EXPECT_EQ(log.linesWith({"picture refused"}).size(), c.taken ? 0u : 2u) << orv::test::joinLines(log.lines());
    }
}

// The memory cache drops the least recently used pictures past its bytes, and the folder the
// oldest files past its own.
TEST(ImageCacheTest, MemoryAndDiskStayWithinTheirBounds) {
    namespace fs = std::filesystem;
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    orv::ImageCache cache(orv::Sandbox::homeDirectory() + "/bounded", 3000, 3000);
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto store = [&](int i) {
        const std::string key = "k" + std::to_string(i);
        std::string bytes = pngBytes(10 + i, 10);
        bytes.resize(1000, 'x');
        cache.storeImage(orv::Image::imageWithData(bytes), key);
        cache.waitForDiskWrites();
        // Written in this order, whatever the clock's grain.
        std::error_code ec;
        fs::last_write_time(cache.defaultCachePathForKey(key), past + std::chrono::seconds(i), ec);
    };
    for (int i = 0; i < 3; ++i) store(i);
    EXPECT_TRUE(cache.imageFromMemoryCache("k0"));  // now the most recently used
    store(3);
    store(4);
    std::string inMemory, onDisk;
    for (int i = 0; i < 5; ++i) {
        const std::string key = "k" + std::to_string(i);
        if (cache.imageFromMemoryCache(key)) inMemory += key + " ";
        if (cache.diskImageExistsWithKey(key)) onDisk += key + " ";
    }
    EXPECT_EQ(inMemory, "k0 k3 k4 ");
    // Past 3000 bytes at the fourth, trimmed to at most three quarters: the two oldest went.
    EXPECT_EQ(onDisk, "k2 k3 k4 ");
}

TEST(ImageCacheTest, MemoryDiskAndReadOnlyFolders) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    const std::string home = orv::Sandbox::homeDirectory();
    orv::ImageCache cache(home + "/cache");
    EXPECT_FALSE(orv::isDirectory(home + "/cache"));  // made by the first store only
    const std::string key = orv::ImageCache::cacheKeyForURL("http://h/a b?.png#x");
    EXPECT_EQ(orv::ImageCache::cachedFileNameForKey(key).size(), 32u);
    EXPECT_EQ(orv::ImageCache::cachedFileNameForKey("abc"), "900150983cd24fb0d6963f7d28e17f72");

    auto image = orv::Image::imageWithData(pngBytes(2, 3));
    cache.storeImage(image, key);
    EXPECT_EQ(cache.imageFromMemoryCache(key), image);
    cache.waitForDiskWrites();
    EXPECT_TRUE(cache.diskImageExistsWithKey(key));
    EXPECT_EQ(orv::readFile(cache.defaultCachePathForKey(key)), image->data());

    cache.clearMemory();
    EXPECT_FALSE(cache.imageFromMemoryCache(key));
    auto fromDisk = cache.imageFromDiskCache(key);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->data(), image->data());
    EXPECT_TRUE(cache.imageFromMemoryCache(key));  // a disk read fills memory

    // A read-only folder answers once the cache's own file is gone, and is never emptied.
    EXPECT_EQ(orv::makeDirectories(home + "/kept"), nullptr);
    EXPECT_EQ(orv::writeFileAtomically(home + "/kept/" + orv::ImageCache::cachedFileNameForKey(key),
                             image->data()), nullptr);
    cache.addReadOnlyCachePath(home + "/kept");
    EXPECT_EQ(cache.clearDisk(), nullptr);
    cache.clearMemory();
    EXPECT_FALSE(cache.diskImageExistsWithKey(key));
    EXPECT_TRUE(cache.imageFromDiskCache(key));
    cache.removeImageForKey(key);
    EXPECT_TRUE(orv::fileExists(home + "/kept/" + orv::ImageCache::cachedFileNameForKey(key)));
}

// A picture goes to the disk off the caller's thread: the caller has it from memory at once,
// the file appears whole (no temporary left beside it), and a write that fails is said by the
// thread that wrote, not the caller's: once for the folder while its writes keep failing, and
// again after one of them succeeded.
TEST(ImageCacheTest, PicturesAreWrittenOffTheCallersThreadWholeOrNotAtAll) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    const std::string home = orv::Sandbox::homeDirectory();
    auto image = orv::Image::imageWithData(pngBytes(4, 4));
    {
        orv::ImageCache cache(home + "/written");
        const uint64_t syncs = orv::fileSyncsOnThisThread();
        cache.storeImage(image, "k");
        EXPECT_EQ(orv::fileSyncsOnThisThread(), syncs);
        EXPECT_EQ(cache.imageFromMemoryCache("k"), image);
        cache.waitForDiskWrites();
        EXPECT_EQ(orv::readFile(cache.defaultCachePathForKey("k")), image->data());
        EXPECT_EQ(orv::listDirectory(home + "/written"),
                  std::vector<std::string>{orv::ImageCache::cachedFileNameForKey("k")});
    }

    // A file in the folder's place: the writes fail where they run.
    const std::string blocked = home + "/blocked";
    ASSERT_EQ(orv::writeFileAtomically(blocked, "a file"), nullptr);
    std::mutex mutex;
    std::vector<std::thread::id> writers;
    orv::setLogSink([&](orv::LogLevel, const std::string&, const std::string& line) {
        if (line.find("cannot write " + blocked) == std::string::npos) return;
        std::lock_guard lock(mutex);
        writers.push_back(std::this_thread::get_id());
    });
    auto said = [&] {
        std::lock_guard lock(mutex);
        return writers.size();
    };
    {
        orv::ImageCache cache(blocked);
        for (const char* key : {"k", "l", "m"}) cache.storeImage(image, key);
        EXPECT_EQ(cache.imageFromMemoryCache("k"), image);
        // Not waitForDiskWrites(), which may run the queue on the thread that waits.
        EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return said() > 0; }, orv::test::kWaitBound));
        cache.storeImage(image, "n");
        // The queue's writes keep their order: once the last is done, all four failed.
        std::thread([&] { cache.waitForDiskWrites(); }).join();
        EXPECT_EQ(said(), 1u) << "four pictures, one folder";
        EXPECT_EQ(orv::readFile(blocked), "a file");

        // A write that succeeds ends the quiet: the next failure is said again.
        ASSERT_EQ(orv::removeItem(blocked), nullptr);
        cache.storeImage(image, "o");
        std::thread([&] { cache.waitForDiskWrites(); }).join();
        EXPECT_TRUE(orv::fileExists(cache.defaultCachePathForKey("o")));
        ASSERT_EQ(orv::removeItem(blocked), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(blocked, "a file"), nullptr);
        cache.storeImage(image, "p");
        std::thread([&] { cache.waitForDiskWrites(); }).join();
        EXPECT_EQ(said(), 2u);
    }
    orv::setLogSink({});
    ASSERT_EQ(writers.size(), 2u);
    EXPECT_NE(writers[0], std::this_thread::get_id());
}

TEST(WebImageManagerTest, LoadsFromNetworkThenMemoryThenDiskAndFilterRunsFirst) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    std::atomic<int> served{0};  // counted on the service's threads; outlives the service
    orv::test::LocalService service;
    ASSERT_TRUE(service.start());
    service.setVerifySignatures(false);
    service.on("GET", "/img/cover.png", [&](const orv::test::ServiceRequest&, orv::test::ServiceReply& r) {
        ++served;
        r.body = pngBytes(10, 20);
        r.contentType = "image/png";
    });
    service.on("GET", "/img/missing.png", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& r) {
        r.status = 404;
        r.body = "no";
    });
    service.on("GET", "/img/text.png", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& r) {
        r.body = "not an image";
    });
    service.on("GET", "/img/padded.png", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& r) {
        r.body = pngBytes(10, 10) + std::string(orv::kMaxImageBytes, '\0');
        r.contentType = "image/png";
    });

    orv::ImageCache cache(orv::Sandbox::homeDirectory() + "/webcache");
    orv::WebImageManager manager(cache);
    std::vector<std::string> order;
    orv::WebImageManager::setWebImageCompletedFilter(
        [&](const std::shared_ptr<const orv::Image>&, const std::string& url, const orv::ErrorPtr&,
            orv::ImageCacheType type, bool finished) {
            EXPECT_TRUE(finished);
            order.push_back("filter " + std::to_string(static_cast<int>(type)));
        });

    struct Result {
        bool done = false;
        std::shared_ptr<const orv::Image> image;
        orv::ErrorPtr error;
        orv::ImageCacheType type = orv::ImageCacheType::Memory;
    };
    auto load = [&](const std::string& url) {
        auto r = std::make_shared<Result>();
        manager.loadImage(url, [&, r](const std::shared_ptr<const orv::Image>& image, const std::string&,
                                      const orv::ErrorPtr& error, orv::ImageCacheType type, bool) {
            order.push_back("completion");
            r->done = true;
            r->image = image;
            r->error = error;
            r->type = type;
        });
        EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return r->done; }, orv::test::kWaitBound));
        return *r;
    };

    const std::string url = service.url("/img/cover.png");
    auto first = load(url);
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.type, orv::ImageCacheType::None);
    EXPECT_EQ(first.image->size(), (orv::Size{10, 20}));
    EXPECT_EQ(order, (std::vector<std::string>{"filter 0", "completion"}));
    cache.waitForDiskWrites();
    EXPECT_TRUE(cache.diskImageExistsWithKey(url));

    EXPECT_EQ(load(url).type, orv::ImageCacheType::Memory);
    cache.clearMemory();
    EXPECT_EQ(load(url).type, orv::ImageCacheType::Disk);
    EXPECT_EQ(served.load(), 1);

    auto missing = load(service.url("/img/missing.png"));
    EXPECT_FALSE(missing.image);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain, orv::kWebImageErrorDomain);
    EXPECT_EQ(missing.error->code, 2);
    auto text = load(service.url("/img/text.png"));
    ASSERT_TRUE(text.error);
    EXPECT_EQ(text.error->code, 1);
    EXPECT_FALSE(cache.diskImageExistsWithKey(service.url("/img/text.png")));
    {
        orv::test::LogCapture log;
        auto padded = load(service.url("/img/padded.png"));
        ASSERT_TRUE(padded.error);
        EXPECT_EQ(padded.error->code, 1);
        EXPECT_FALSE(cache.diskImageExistsWithKey(service.url("/img/padded.png")));
        EXPECT_EQ(log.linesWith({"picture refused", "/img/padded.png"}).size(), 1u) << orv::test::joinLines(log.lines());
    }

    orv::WebImageManager::setWebImageCompletedFilter({});
    order.clear();
    load(url);
    EXPECT_EQ(order, std::vector<std::string>{"completion"});
}

// A load whose transfer ends without its report ever running (a process that ends with the
// transfer under way drops it) keeps nothing alive: the transfer holds the load, never both
// each other.
TEST(WebImageManagerTest, ALoadWhoseReportIsDroppedHoldsNothing) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    orv::test::LocalService service;
    ASSERT_TRUE(service.start());
    service.setVerifySignatures(false);
    service.hold("/img/late.png");
    orv::ImageCache cache(orv::Sandbox::homeDirectory() + "/webcache");
    orv::WebImageManager manager(cache);
    bool called = false;
    auto operation = manager.downloadWithURL(service.url("/img/late.png"), orv::WebImageRetryFailed,
                                             [&](const std::shared_ptr<const orv::Image>&, const std::string&,
                                                 const orv::ErrorPtr&, orv::ImageCacheType, bool) { called = true; });
    std::weak_ptr<orv::WebImageOperation> load = operation;
    std::weak_ptr<orv::HttpOperation> transfer = operation->transfer();
    ASSERT_FALSE(transfer.expired());
    operation.reset();
    EXPECT_FALSE(load.expired()) << "a load the caller dropped is still called back";

    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return service.heldCount("/img/late.png") == 1; },
                                              orv::test::kWaitBound));
    service.release("/img/late.png");
    // Once no transfer is under way its report waits on the main loop, which does not turn
    // meanwhile; it is dropped there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(orv::test::kWaitBound);
    while (orv::HttpClient::shared().activeTransferCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(orv::HttpClient::shared().activeTransferCount(), 0u);
    orv::RunLoop::main().resetForTesting();
    EXPECT_TRUE(transfer.expired());
    EXPECT_TRUE(load.expired());
    EXPECT_FALSE(called);
}
