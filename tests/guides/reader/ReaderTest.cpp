// The guide reader on the real engine: opening an installed and an online guide, loading pages
// one at a time, pages between the bars, turning pages by pan, the catalog, sharing, and pages
// refused for leaving their guide.
#include <signal.h>

#include <atomic>

#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "ReaderFixture.h"
#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "platform/foundation/Log.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "support/service/GuidePackages.h"
#include "support/service/WebProcesses.h"
#include "views/VXRLoadingView.h"

namespace {

using readertest::ReaderFixture;

std::vector<std::string> switchTypes(const std::vector<std::map<std::string, std::string>>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.count("switch_type") ? e.at("switch_type") : "?");
    return out;
}

TEST_F(ReaderFixture, InstalledGuideOpensOfflineLoadsPagesInTurnAndTurnsByPan) {
    installGuide("101");
    service.clearRequests();
    openReader("101");

    // No request, no spinner; the catalog comes from the package.
    EXPECT_EQ(service.requestCount("/nb/orvianta/book.php"), 0u);
    EXPECT_EQ(orv::views::loadingView(*reader->view()), nullptr);
    ASSERT_TRUE(reader->chapters()->isLocal());
    ASSERT_EQ(reader->chapters()->pages().size(), 5u);
    EXPECT_EQ(reader->catalogView()->titles().front(), "概览");
    EXPECT_EQ(reader->getCurTitle(), "概览");
    EXPECT_FALSE(reader->bottomView()->isHidden());

    // One page at a time: the current one first, then the next; no previous on the first page.
    ASSERT_TRUE(pageState(0, 1) || pageState(0, 2));
    EXPECT_EQ(page(1)->state(), page(0)->state() == 2 ? page(1)->state() : 0);
    ASSERT_TRUE(pageState(0, 2));
    ASSERT_TRUE(pageState(1, 2));
    EXPECT_EQ(page(-1), nullptr);
    EXPECT_NE(page(0)->request().find("file://"), std::string::npos);
    EXPECT_NE(page(0)->title().find("概览"), std::string::npos);

    // The page lies between the bars: its first lines below the navigation bar, its last above
    // the bottom bar.
    orv::Rect shown = page(0)->convertRectToView(page(0)->bounds(), nullptr);
    orv::Rect bar = nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), nullptr);
    orv::Rect bottom = reader->bottomView()->convertRectToView(reader->bottomView()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(shown.origin.y, bar.origin.y + bar.size.height);
    EXPECT_DOUBLE_EQ(shown.origin.y + shown.size.height, bottom.origin.y);

    // On the first page a drag to the right moves half as far and springs back with a tip.
    auto held = pan(200, 5, 1, true);
    ASSERT_TRUE(held);
    EXPECT_DOUBLE_EQ(page(0)->center().x, reader->view()->bounds().size.width / 2 + 100);
    orv::DeviceInput::touchUp(held);
    settle(0.5);
    ASSERT_TRUE(reader->tip());
    EXPECT_EQ(reader->tip()->text(), "第一页");
    EXPECT_EQ(reader->scrollView()->curIndex(), 0);

    const double w = reader->view()->bounds().size.width;
    struct Turn {
        const char* name;
        double dx;
        int steps;
        double secondsPerStep;
        int32_t index;  // the page shown after the release
    } turns[] = {
        {"a slow 40% drag to the left turns", -0.4 * w, 8, 1, 1},
        {"a slow 30% drag slides back", -0.3 * w, 8, 1, 1},
        {"a flick of 150 pt/s to the left turns a short drag", -30, 2, 0.1, 2},
        {"a slow 40% drag to the right turns back", 0.4 * w, 8, 1, 1},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.name);
        pan(t.dx, t.steps, t.secondsPerStep);
        EXPECT_EQ(reader->scrollView()->curIndex(), t.index);
        EXPECT_DOUBLE_EQ(page(0)->center().x, w / 2);
        EXPECT_TRUE(reader->showMenu());
    }
    // A right flick after a long left drag cancels out.
    {
        auto touch = pan(-0.5 * w, 6, 1, true);
        orv::Rect f = reader->scrollView()->convertRectToView(reader->scrollView()->bounds(), nullptr);
        orv::RunLoop::main().advance(0.1);
        orv::DeviceInput::touchMove(touch, orv::Point{f.size.width / 2 - 0.5 * w + 15, f.origin.y + f.size.height / 2});
        orv::DeviceInput::touchUp(touch);
        settle();
        EXPECT_EQ(reader->scrollView()->curIndex(), 1);
    }
    EXPECT_EQ(switchTypes(events("book_chapter_read")),
              (std::vector<std::string>{"首次", "横扫", "横扫", "横扫"}));
    EXPECT_EQ(events("book").size(), 1u);

    // Catalog: the button opens it, row 2 loads page 2 and the catalog collapses in 0.4 s.
    ASSERT_TRUE(orv::DeviceInput::tapView(reader->bottomView()->catalogButton()));
    settle(0.5);
    ASSERT_TRUE(reader->catalogView()->show());
    reader->catalogView()->tableView()->tapRowAtIndexPath(orv::NSIndexPath::indexPathForRow(3, 0));
    EXPECT_TRUE(reader->catalogView()->isAnimating());
    orv::RunLoop::main().advance(0.39);
    EXPECT_TRUE(reader->catalogView()->isAnimating());
    settle(0.1);
    EXPECT_FALSE(reader->catalogView()->show());
    EXPECT_EQ(reader->scrollView()->curIndex(), 3);
    EXPECT_EQ(reader->getCurTitle(), "交通？常见问题");
    EXPECT_EQ(switchTypes(events("book_chapter_read")).back(), "目录");
    // Collapsed, the bar shows the current title.
    EXPECT_DOUBLE_EQ(reader->catalogView()->tableView()->contentOffset().y, 3 * 44.0);

    // Back closes an open catalog first, then leaves.
    reader->chapterBtnClick();
    settle(0.5);
    ASSERT_TRUE(reader->catalogView()->show());
    reader->popClick();
    settle(0.5);
    EXPECT_FALSE(reader->catalogView()->show());
    EXPECT_EQ(nav->topViewController(), reader);
    reader->popClick();
    settle();
    EXPECT_NE(nav->topViewController(), reader);
}

TEST_F(ReaderFixture, PageOutsideItsGuideIsRefusedAndHoldsTheOthersBack) {
    installGuide("102");
    // The first page points out of the package; the second is a file that exists elsewhere.
    std::string pkg = folder("102") + "/pkg";
    ASSERT_EQ(orv::writeFileAtomically(folder("102") + "/outside.html", "<p>outside</p>"), nullptr);
    orv::Json catalog = orv::Json::parse(R"([
        {"title": "外", "pages": [{"title": " ", "file": "../../outside.html"}]},
        {"title": "概览", "pages": [{"title": " ", "file": "概览 overview.html"}]}])");
    ASSERT_EQ(orv::writeFileAtomically(pkg + "/data/catalog.json", catalog.dump()), nullptr);
    openReader("102");
    ASSERT_EQ(reader->chapters()->pages().size(), 2u);
    EXPECT_EQ(reader->chapters()->pages()[0]->file, "");

    ASSERT_TRUE(orv::webtest::waitFor([&] {
        orv::RunLoop::main().runUntilIdle();
        for (const auto& sub : page(0)->subviews())
            if (std::dynamic_pointer_cast<orv::views::VXRRefreshButton>(sub)) return true;
        return false;
    }));
    EXPECT_EQ(page(0)->state(), 1);
    EXPECT_EQ(page(0)->request(), "");  // nothing reached the engine
    settle();
    EXPECT_EQ(page(1)->state(), 0);  // waits for the failed page

    // A file URL elsewhere on the disk is refused as well, whatever the catalog says.
    page(1)->setDelayLoadRequest(KSVFileURLForPath(folder("102") + "/outside.html"));
    page(1)->loadRequest();
    settle();
    EXPECT_EQ(page(1)->request(), "");
}

// An installed guide whose package the reader refuses (an "info.json" past its bound, or a
// catalog past its own) and that has no catalog online gives no page: the screen shows the
// failure with its retry rather than a blank page and an empty catalog. Once the package
// reads, the retry opens it.
TEST_F(ReaderFixture, AGuideWithoutAPageToShowShowsTheFailureWithItsRetry) {
    installGuide("102");
    const std::string info = folder("102") + "/pkg/info.json";
    const std::string catalog = folder("102") + "/pkg/data/catalog.json";
    const std::string infoBytes = orv::readFile(info).value_or(""), catalogBytes = orv::readFile(catalog).value_or("");
    ASSERT_FALSE(infoBytes.empty());
    ASSERT_FALSE(catalogBytes.empty());
    struct Case {
        const char* what;
        std::string path, bytes;
    } cases[] = {
        {"info.json past 256 KB", info,
         R"({"iPhoneHtmlCatalogFile": "data/catalog.json", "pad": ")" + std::string(300 * 1024, 'x') + "\"}"},
        {"a catalog past 4 MB", catalog, catalogBytes + std::string(5 << 20, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(orv::writeFileAtomically(c.path, c.bytes), nullptr);
        openReader("102");
        EXPECT_EQ(reader->state(), orv::guides::VXRCityChapterViewController::StateError);
        EXPECT_TRUE(reader->chapters()->pages().empty());
        EXPECT_TRUE(reader->bottomView()->isHidden());
        auto retry = orv::views::errReloadButton(*reader->view());
        ASSERT_TRUE(retry);

        ASSERT_EQ(orv::writeFileAtomically(info, infoBytes), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(catalog, catalogBytes), nullptr);
        ASSERT_TRUE(orv::DeviceInput::tapView(retry));
        settle();
        EXPECT_EQ(reader->state(), orv::guides::VXRCityChapterViewController::StateRead);
        EXPECT_FALSE(reader->chapters()->pages().empty());
        EXPECT_EQ(orv::views::errReloadButton(*reader->view()), nullptr);
        EXPECT_FALSE(reader->bottomView()->isHidden());
        reader->popClick();
        settle();
    }
}

TEST_F(ReaderFixture, InstalledGuidePagesShareTheKeptProcessWhichIsMadeAgainWhenItEnds) {
    using orv::test::webPageProcesses;
    installGuide("101");
    openReader("101");
    ASSERT_TRUE(pageState(0, 2));
    ASSERT_TRUE(pageState(1, 2));
    const auto kept = webPageProcesses();
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(page(0)->pageProcess(), orv::UIWebViewProcess::LocalFiles);
    EXPECT_EQ(page(1)->pageProcess(), orv::UIWebViewProcess::LocalFiles);
    EXPECT_EQ(webPageProcesses(), kept);
    reader->popClick();
    settle();

    // The process ends (a crash): a new one is made, and the guide opens in it. A web page of
    // the guide's catalog keeps a process of its own.
    const int ended = *kept.begin();
    ASSERT_EQ(kill(ended, SIGKILL), 0);
    ASSERT_TRUE(orv::webtest::waitFor([&] {
        orv::RunLoop::main().runUntilIdle();
        const auto now = webPageProcesses();
        return now.size() == 1 && !now.count(ended);
    }));
    const auto remade = webPageProcesses();
    service.on("GET", "/guide-web.html", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<html><head><title>网页</title></head><body>网页</body></html>";
    });
    service.setVerifySignature("/guide-web.html", false);  // a page, not the service's interface
    orv::Json catalog = orv::Json::parse(R"([
        {"title": "概览", "pages": [{"title": " ", "file": "概览 overview.html"}]},
        {"title": "网页", "pages": [{"title": " ", "url": ")" + service.url("/guide-web.html") + R"("}]}])");
    ASSERT_EQ(orv::writeFileAtomically(folder("101") + "/pkg/data/catalog.json", catalog.dump()), nullptr);
    openReader("101");
    ASSERT_TRUE(pageState(0, 2));
    EXPECT_EQ(webPageProcesses(), remade);
    ASSERT_TRUE(pageState(1, 2));
    EXPECT_EQ(page(1)->pageProcess(), orv::UIWebViewProcess::Own);
    EXPECT_TRUE(orv::webtest::waitFor([&] { return page(1)->title() == "网页"; }));
    EXPECT_EQ(webPageProcesses().size(), 2u);
}

TEST_F(ReaderFixture, OnlineGuideAsksForItsItemRetriesAfterAnErrorAndReadsTheService) {
    const std::string id = orv::test::kOnlineGuideId;
    service.clearRequests();
    service.setStatus("/nb/orvianta/book.php", 500);
    // Held, so that the screen is seen loading however quickly the failure would come.
    service.hold("/nb/orvianta/book.php");
    openReader(id);
    EXPECT_EQ(reader->state(), orv::guides::VXRCityChapterViewController::StateLoading);
    EXPECT_NE(orv::views::loadingView(*reader->view()), nullptr);
    service.release("/nb/orvianta/book.php");
    ASSERT_TRUE(spin([&] { return reader->state() == orv::guides::VXRCityChapterViewController::StateError; }));
    EXPECT_EQ(service.requestCount("/nb/orvianta/book.php"), 1u);
    EXPECT_TRUE(reader->bottomView()->isHidden());
    auto retry = orv::views::errReloadButton(*reader->view());
    ASSERT_TRUE(retry);

    service.clearBehaviours("/nb/orvianta/book.php");
    ASSERT_TRUE(orv::DeviceInput::tapView(retry));
    ASSERT_TRUE(spin([&] { return reader->state() == orv::guides::VXRCityChapterViewController::StateRead; }));
    EXPECT_EQ(service.requestCount("/nb/orvianta/book.php"), 2u);
    ASSERT_TRUE(reader->bookItem());
    EXPECT_EQ(reader->bookItem()->id(), id);
    EXPECT_FALSE(reader->chapters()->isLocal());
    EXPECT_EQ(orv::views::errReloadButton(*reader->view()), nullptr);
    EXPECT_FALSE(reader->bottomView()->isHidden());

    // The catalog came with the item; its pages come from the service's mobile site.
    EXPECT_EQ(reader->catalogView()->titles(), (std::vector<std::string>{"概览", "美食", "交通"}));
    const std::string first = service.baseUrl() + orv::test::kOnlineGuidePath + id + "/overview.html";
    EXPECT_EQ(reader->chapters()->pages().front()->file, first);
    ASSERT_TRUE(pageState(0, 2));
    EXPECT_EQ(page(0)->request(), first);
    // The engine tells the document's title after the load has finished.
    EXPECT_TRUE(spin([&] { return page(0)->title().find("概览") != std::string::npos; })) << page(0)->title();
    ASSERT_TRUE(pageState(1, 2));
    EXPECT_EQ(service.requestCount("/nb/orvianta/book.php"), 2u) << "pages ask for no item";
}

TEST_F(ReaderFixture, ShareSendsTheGuideToTheShareSheet) {
    orv::app::ShareServicesInterface::setSharedServices(orv::account::KSVShare::sharedInstance());
    orv::account::KSVShare::sharedInstance()->connectMail();
    installGuide("101");
    // The installed copy of the item, with its cover.
    const std::string cover = "http://img.orvianta.test/book/101.jpg";
    orv::Json book = {{"id", "101"}, {"title", "北京"}, {"ver", "3.2"}, {"cover", cover}};
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    ASSERT_TRUE(db && DBHelper::executeInsertOrUpdateTable("t_book_down", "101", book.dump(),
                                                           {{"title", "北京"}, {"ver", "3.2"}, {"c_finish", "1"}}, *db));
    openReader("101");
    ASSERT_TRUE(reader->bookItem());
    ASSERT_EQ(reader->bookItem()->cover(), cover);
    const std::string link = service.baseUrl() + "/mobile/public/sharejump.php?share_type=1&id=101";
    EXPECT_EQ(reader->shareUrl(), link);

    struct Case {
        const char* name;
        std::function<void()> share;
        std::string text, title;
        orv::Json image;
    } cases[] = {
        {"the bar's share button", [&] { reader->shareClick(); },
         "最近好想去旅游，我刚用#KestrovaOrvianta#客户端下载了#北京Orvianta# 靠谱又实用，各种推荐~ " + link +
             "（分享自 @OrviantaApp家族）",
         "分享", orv::Json{{"url", cover}}},
        {"a text selection", [&] { reader->KSVSectionView_didShareString(*page(0), "故宫 开放时间"); },
         "故宫 开放时间 -摘选自Kestrova#北京#，靠谱又实用，各种推荐！+" + link + " （分享自@OrviantaApp家族）", "",
         nullptr},
    };
    size_t shared = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.share();
        auto sheet = orv::ShareKit::shared().lastShareSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ((*sheet->content)["content"], c.text);
        EXPECT_EQ((*sheet->content)["url"], link);
        EXPECT_EQ((*sheet->content)["title"], c.title);
        EXPECT_EQ((*sheet->content)["image"], c.image);
        EXPECT_TRUE(sheet->inContainer) << "shown over the reader";
        // Only a finished share is recorded.
        EXPECT_EQ(events("global_book_share").size(), shared);
        orv::ShareKit::shared().reportShare(18, orv::ShareKitState::Success, "", true);
        auto heard = events("global_book_share");
        ASSERT_EQ(heard.size(), ++shared);
        EXPECT_EQ(heard.back()["share_type"], "18");
    }
    orv::ShareKit::shared().reset();
    orv::account::KSVShareManager::sharedInstance().resetForTesting();
    orv::app::ShareServicesInterface::setSharedServices(nullptr);
}

}  // namespace

namespace {

// A guide's links: its own pages turn to, web addresses open the browser, calls, mail, messages
// and store links go to the system, and anything else of the disk, a
// script or a data: page opens nothing (one log line each).
TEST_F(ReaderFixture, AGuidesLinksOpenItsOwnPagesWebPagesAndTheSystemsLinksOnly) {
    installGuide("101");
    ASSERT_EQ(orv::writeFileAtomically(folder("101") + "/outside.html", "<p>outside</p>"), nullptr);
    openReader("101");
    ASSERT_TRUE(pageState(0, 2));
    std::atomic<int> refusals = 0;
    orv::setLogSink([&](orv::LogLevel, const std::string& tag, const std::string&) {
        if (tag == "VXRUrlRouter") ++refusals;
    });
    struct SinkReset {
        ~SinkReset() { orv::setLogSink({}); }
    } sinkReset;
    const std::string outside = KSVFileURLForPath(folder("101") + "/outside.html");
    const std::string refused[] = {
        "file:///etc/passwd",   outside, "FILE" + outside.substr(4), " " + outside,
        "data:text/html,<b>x</b>", "javascript:alert(1)", "view-source:" + outside, "about:blank", "foo:bar",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        const int before = refusals;
        reader->KSVSectionView_willOpenUnkonwUrl(*page(0), url);
        settle();
        EXPECT_EQ(nav->topViewController(), reader);
        EXPECT_EQ(reader->scrollView()->curIndex(), 0);
        EXPECT_EQ(refusals - before, 1);
    }

    // The guide's own page, however its link writes the scheme.
    const auto& food = reader->chapters()->pages()[2]->file;
    ASSERT_TRUE(food && !food->empty() && food->front() == '/');
    reader->KSVSectionView_willOpenUnkonwUrl(*page(0), " FILE" + KSVFileURLForPath(*food).substr(4));
    settle();
    EXPECT_EQ(reader->scrollView()->curIndex(), 2);

    // Calls, mail, messages and store links go to the system as they come (only a person's
    // tap reaches here), with no alert of the reader's.
    auto& application = *orv::UIApplication::sharedApplication();
    for (const std::string url : {"tel:10086", "MAILTO:a@b.c", "sms:10000", "itms-apps://itunes.apple.com/app/id1"}) {
        SCOPED_TRACE(url);
        const size_t opened = application.openedURLs().size();
        reader->KSVSectionView_willOpenUnkonwUrl(*page(0), url);
        EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
        ASSERT_EQ(application.openedURLs().size(), opened + 1);
        EXPECT_EQ(application.openedURLs().back(), url == "MAILTO:a@b.c" ? "mailto:a@b.c" : url);
        settle();
        EXPECT_EQ(nav->topViewController(), reader);
    }

    reader->KSVSectionView_willOpenUnkonwUrl(*page(0), service.url("/elsewhere.html"));
    settle();
    EXPECT_EQ(nav->topViewController()->className(), "VXRBrowserController");
    EXPECT_EQ(refusals, static_cast<int>(std::size(refused)));
}

}  // namespace
