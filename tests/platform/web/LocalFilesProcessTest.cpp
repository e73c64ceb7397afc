// The page process the engine keeps for local files, told apart by the pids of the engine's
// page processes: views of local files share it and start none, views of the web keep their
// own, a view of local files shows nothing of the web, and a process that ends is made again.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebTestSupport.h"
#include "support/service/WebProcesses.h"
#include "support/service/LocalService.h"

namespace orv {
namespace {

using test::webPageProcesses;
using webtest::waitFor;

// A view of local files (the kind the guide reader makes).
class LocalFilesView : public UIWebView {
public:
    LocalFilesView() : UIWebView(Rect{Point{0, 0}, Size{320, 400}}, UIWebViewProcess::LocalFiles) {}
};

class Loads : public UIWebViewDelegate {
public:
    std::vector<std::string> asked;
    int finished = 0;
    std::vector<std::string> failed;
    std::optional<bool> webViewShouldStartLoadWithRequest(UIWebView&, const UIWebViewNavigation& n) override {
        asked.push_back(n.url);
        return true;
    }
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void webViewDidFailLoadWithError(UIWebView&, const ErrorPtr& e) override {
        failed.push_back(e->infoString(kUIWebViewErrorFailingURLKey));
    }
};

class LocalFilesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(webtest::startEngine());
        service.setVerifySignatures(false);
        service.on("GET", "/web.html", [this](const test::ServiceRequest&, test::ServiceReply& reply) {
            ++webPageRequests;
            reply.contentType = "text/html; charset=utf-8";
            reply.body = "<html><head><title>web</title></head><body>web</body></html>";
        });
        ASSERT_TRUE(service.start());
        folder = Sandbox::temporaryDirectory() + "/local-pages";
        ASSERT_EQ(makeDirectories(folder), nullptr);
    }

    // A file of the folder with this body; its URL.
    // `name` may hold a subfolder.
    std::string file(const std::string& name, const std::string& body) {
        EXPECT_EQ(makeDirectories(parentDirectory(folder + "/" + name)), nullptr);
        EXPECT_EQ(writeFileAtomically(folder + "/" + name,
                                      "<html><head><meta charset='utf-8'></head><body>" + body + "</body></html>"),
                  nullptr);
        return "file://" + folder + "/" + name;
    }

    // A view loaded with the URL, once it finished (or failed); it keeps its page.
    template <typename View>
    std::shared_ptr<View> shown(const std::string& url, const std::shared_ptr<Loads>& loads) {
        auto view = std::make_shared<View>();
        view->setDelegate(loads);
        view->loadRequest(url);
        EXPECT_TRUE(waitFor([&] { return loads->finished > 0 || !loads->failed.empty(); })) << url;
        return view;
    }

    test::LocalService service;
    std::atomic<int> webPageRequests{0};
    std::string folder;
};

TEST_F(LocalFilesProcess, LocalFilesShareTheKeptProcessAndTheWebKeepsItsOwn) {
    // The engine starts none by itself: the first view of local files brings it.
    EXPECT_TRUE(webPageProcesses().empty());
    auto firstLoads = std::make_shared<Loads>(), secondLoads = std::make_shared<Loads>();
    auto first = shown<LocalFilesView>(file("a.html", "a"), firstLoads);
    const auto kept = webPageProcesses();
    EXPECT_EQ(kept.size(), 1u);
    auto second = shown<LocalFilesView>(file("b.html", "b"), secondLoads);
    EXPECT_EQ(firstLoads->finished, 1);
    EXPECT_EQ(secondLoads->finished, 1);
    EXPECT_EQ(first->pageProcess(), UIWebViewProcess::LocalFiles);
    EXPECT_EQ(webPageProcesses(), kept);

    // The next file of the same view stays there too.
    first->loadRequest(file("c.html", "c"));
    ASSERT_TRUE(waitFor([&] { return firstLoads->finished == 2; }));
    EXPECT_EQ(webPageProcesses(), kept);

    // A page of the web gets a process of its own.
    auto webLoads = std::make_shared<Loads>();
    auto web = shown<UIWebView>(service.url("/web.html"), webLoads);
    EXPECT_EQ(webLoads->finished, 1);
    EXPECT_EQ(web->pageProcess(), UIWebViewProcess::Own);
    const auto withWeb = webPageProcesses();
    EXPECT_EQ(withWeb.size(), 2u);
    EXPECT_TRUE(withWeb.count(*kept.begin()));
}

TEST_F(LocalFilesProcess, APageOfTheWebShownFirstHasTheProcessMadeForTheLocalFilesToCome) {
    auto webLoads = std::make_shared<Loads>();
    auto web = shown<UIWebView>(service.url("/web.html"), webLoads);
    ASSERT_EQ(webLoads->finished, 1);
    ASSERT_TRUE(waitFor([&] { return web->snapshot() != nullptr && webPageProcesses().size() == 2; }));
    const auto both = webPageProcesses();
    auto loads = std::make_shared<Loads>();
    auto local = shown<LocalFilesView>(file("a.html", "a"), loads);
    EXPECT_EQ(loads->finished, 1);
    EXPECT_EQ(webPageProcesses(), both);
}

TEST_F(LocalFilesProcess, AViewOfLocalFilesShowsNothingOfTheWeb) {
    // Asked for a page of the web, the view asks its delegate, then refuses it; a frame of the
    // web in a local file fares the same. The file loaded after it shows that the refused
    // load never went out.
    auto loads = std::make_shared<Loads>();
    auto view = std::make_shared<LocalFilesView>();
    view->setDelegate(loads);
    view->loadRequest(service.url("/web.html"));
    ASSERT_TRUE(waitFor([&] { return loads->asked.size() == 1; }));
    const std::string framed = file("framed.html", "<iframe src='" + service.url("/web.html") + "'></iframe>");
    view->loadRequest(framed);
    ASSERT_TRUE(waitFor([&] { return loads->finished == 1 && loads->asked.size() == 3; }));
    EXPECT_EQ(loads->asked, (std::vector<std::string>{service.url("/web.html"), framed, service.url("/web.html")}));
    EXPECT_EQ(view->request(), framed);
    EXPECT_EQ(webPageRequests.load(), 0);
    EXPECT_EQ(webPageProcesses().size(), 1u);
}

TEST_F(LocalFilesProcess, AViewLetGoServesTheNextOneWithNothingOfItsEarlierPage) {
    // The first view is confined to a folder; its rules go with it, and the next view, with
    // none, loads beside that folder.
    const std::string a = file("first/a.html", "<title>甲</title>a"),
                      b = file("second/b.html", "<title>乙</title>b"),
                      c = file("second/c.html", "<title>丙</title>c");
    auto earlier = std::make_shared<Loads>();
    auto first = std::make_shared<LocalFilesView>();
    first->setDelegate(earlier);
    first->setRequestFilter(UIWebViewRequestFilter{{"file://" + folder + "/first/"}, false});
    first->loadRequest(a);
    ASSERT_TRUE(waitFor([&] { return earlier->finished == 1; }));
    const auto kept = webPageProcesses();
    ASSERT_EQ(earlier->finished, 1);
    ASSERT_TRUE(waitFor([&] { return first->title() == "甲"; }));
    first.reset();
    RunLoop::main().runUntilIdle();  // the loop's own work held the view a while

    // Before its own first page the next view shows, tells and runs nothing of the one before.
    auto loads = std::make_shared<Loads>();
    auto next = std::make_shared<LocalFilesView>();
    next->setDelegate(loads);
    EXPECT_EQ(next->request(), "");
    EXPECT_EQ(next->title(), "");
    EXPECT_FALSE(next->canGoBack());
    EXPECT_EQ(next->stringByEvaluatingJavaScriptFromString("document.title"), "");
    std::optional<bool> shown;
    next->refreshSnapshot([&](bool taken) { shown = taken; });
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_FALSE(*shown);
    EXPECT_EQ(next->snapshot(), nullptr);

    // Its own pages: the history before them is there (it is the same engine view) but out
    // of reach, of the view and of the page's scripts alike.
    next->loadRequest(b);
    ASSERT_TRUE(waitFor([&] { return loads->finished == 1; }));
    EXPECT_EQ(next->stringByEvaluatingJavaScriptFromString("String(history.length)"), "2");
    EXPECT_FALSE(next->canGoBack());
    next->evaluateJavaScript("history.back()", {});
    next->loadRequest(c);
    ASSERT_TRUE(waitFor([&] { return loads->finished == 2; }));
    EXPECT_EQ(next->request(), c);
    EXPECT_EQ(std::count(loads->asked.begin(), loads->asked.end(), a), 0);
    ASSERT_TRUE(next->canGoBack());
    next->goBack();
    ASSERT_TRUE(waitFor([&] { return loads->finished == 3; }));
    EXPECT_EQ(next->request(), b);
    EXPECT_FALSE(next->canGoBack());
    ASSERT_TRUE(waitFor([&] { return next->snapshot() != nullptr && next->title() == "乙"; }));
    EXPECT_EQ(webPageProcesses(), kept);
}

TEST_F(LocalFilesProcess, AnEndedProcessIsMadeAgainAndServesTheNextViews) {
    auto before = std::make_shared<Loads>();
    auto view = shown<LocalFilesView>(file("a.html", "a"), before);
    ASSERT_EQ(before->finished, 1);
    const auto kept = webPageProcesses();
    ASSERT_EQ(kept.size(), 1u);
    const int ended = *kept.begin();
    ASSERT_EQ(kill(ended, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] {
        const auto now = webPageProcesses();
        return now.size() == 1 && !now.count(ended);
    }));
    const auto remade = webPageProcesses();

    auto after = std::make_shared<Loads>();
    auto next = shown<LocalFilesView>(file("b.html", "b"), after);
    EXPECT_EQ(after->finished, 1);
    EXPECT_EQ(webPageProcesses(), remade);
}

}  // namespace
}  // namespace orv
