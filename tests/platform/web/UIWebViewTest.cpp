// The platform web view on the real engine, against pages of a loopback service. Each case
// makes its own view (about a second each), so related checks share a case.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/ViewTreeDump.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebTestSupport.h"
#include "support/service/LocalService.h"
#include "support/service/ServerListening.h"

// Last: the engine's own headers, to ask it which agents it takes.
#include <webkit2/webkit2.h>

namespace orv {
namespace {

using webtest::waitFor;
using test::LocalService;
using test::ServiceReply;
using test::ServiceRequest;

class Recorder : public UIWebViewDelegate {
public:
    std::vector<UIWebViewNavigation> asked;
    std::vector<std::string> events;
    std::function<bool(const UIWebViewNavigation&)> decide;

    std::optional<bool> webViewShouldStartLoadWithRequest(UIWebView&, const UIWebViewNavigation& n) override {
        asked.push_back(n);
        return decide ? decide(n) : true;
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(UIWebView&, const ErrorPtr& e) override {
        events.push_back("fail:" + e->infoString(kUIWebViewErrorFailingURLKey));
    }
    size_t finished() const { return size_t(std::count(events.begin(), events.end(), "finish")); }
    const UIWebViewNavigation* lastFor(const std::string& url) const {
        for (auto it = asked.rbegin(); it != asked.rend(); ++it)
            if (it->url == url) return &*it;
        return nullptr;
    }
};

void page(LocalService& service, const std::string& path, std::string html) {
    service.on("GET", path, [html](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html;
    });
}

// A loopback port where nothing listens, held for the test: no other process's server is
// given it meanwhile.
int closedPort() { return orv::test::holdLoopbackPort(); }

// Whether a space-separated list of words holds this one.
bool said(const std::string& words, const std::string& word) {
    return (" " + words + " ").find(" " + word + " ") != std::string::npos;
}

class WebView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(webtest::startEngine());
        service.setVerifySignatures(false);  // plain pages, not the service's interface
        ASSERT_TRUE(service.start());
        view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 400}});
        view->setDelegate(recorder);
    }

    LocalService service;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<UIWebView> view;
};

TEST_F(WebView, LoadsClicksGoesBackAndDrawsThePage) {
    // Another origin on this machine ("localhost" against "127.0.0.1") serves the frame.
    const std::string foreign = "http://localhost:" + std::to_string(service.port());
    page(service, "/a.html",
         "<html><head><title>第一页</title></head><body style='margin:0'>"
         "<a id='next' href='/b.html' style='display:block;width:320px;height:100px;background:#ff0000'>下一页</a>"
         "<iframe id='f' src='" + foreign + "/frame.html' style='border:0;width:320px;height:100px'></iframe>"
         "</body></html>");
    page(service, "/frame.html",
         "<html><body style='margin:0'><a href='/c.html' style='display:block;height:100px;background:#00ff00'>"
         "c</a></body></html>");
    page(service, "/b.html", "<html><head><title>第二页</title></head><body>b</body></html>");
    page(service, "/c.html", "<html><body>c</body></html>");

    view->loadRequest(service.url("/a.html"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 1 && view->title() == "第一页"; }));
    EXPECT_EQ(recorder->events.front(), "start");
    ASSERT_FALSE(recorder->asked.empty());
    EXPECT_TRUE(recorder->asked.front().fromApplication);
    EXPECT_EQ(view->request(), service.url("/a.html"));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "第一页");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('next').offsetWidth"), "320");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("nosuchthing.x"), "");
    EXPECT_EQ(view->textShown(), service.url("/a.html") + " 第一页");

    // The snapshot shows the page: the red link fills the top of the view.
    ASSERT_TRUE(waitFor([&] { return view->snapshot() != nullptr; }));
    view->layoutIfNeeded();
    auto drawn = renderView(*view, 2.0);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->rgbAt(100, 50), 0xFF0000u);

    // A person's click in the foreign frame names that frame, not the page around it; the
    // delegate refuses it and nothing moves.
    ASSERT_TRUE(waitFor([&] { return view->stringByEvaluatingJavaScriptFromString(
                                         "document.getElementById('f').contentWindow ? 'y' : ''") == "y"; }));
    recorder->decide = [](const UIWebViewNavigation& n) { return n.url.find("/c.html") == std::string::npos; };
    view->clickAtPoint(Point{160, 150});
    ASSERT_TRUE(waitFor([&] { return recorder->lastFor(foreign + "/c.html") != nullptr; }));
    const auto* framed = recorder->lastFor(foreign + "/c.html");
    EXPECT_EQ(framed->navigationType, UIWebViewNavigationType::LinkClicked);
    EXPECT_EQ(framed->initiators, std::vector<std::string>({foreign + "/frame.html"}));

    // A script's navigation could come from any document of the page: all are named.
    view->evaluateJavaScript("location.href = '/b.html?by=script'", {});
    ASSERT_TRUE(waitFor([&] { return recorder->lastFor(service.url("/b.html?by=script")) != nullptr; }));
    const auto* scripted = recorder->lastFor(service.url("/b.html?by=script"));
    EXPECT_FALSE(scripted->fromApplication);
    EXPECT_NE(std::find(scripted->initiators.begin(), scripted->initiators.end(), service.url("/a.html")),
              scripted->initiators.end());
    EXPECT_NE(std::find(scripted->initiators.begin(), scripted->initiators.end(), foreign + "/frame.html"),
              scripted->initiators.end());
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 2; }));
    view->goBack();
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 3 && view->request() == service.url("/a.html"); }));

    // A person's tap on the red link, through the view's own touch handling.
    recorder->decide = {};
    view->clickAtPoint(Point{100, 50});
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 4 && view->title() == "第二页"; }));
    const auto* clicked = recorder->lastFor(service.url("/b.html"));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->navigationType, UIWebViewNavigationType::LinkClicked);
    EXPECT_TRUE(clicked->userGesture);
    EXPECT_EQ(clicked->initiators, std::vector<std::string>({service.url("/a.html")}));
    EXPECT_TRUE(view->canGoBack());
    view->goBack();
    ASSERT_TRUE(waitFor([&] { return view->request() == service.url("/a.html") && recorder->finished() == 5; }));
    EXPECT_EQ(recorder->asked.back().navigationType, UIWebViewNavigationType::BackForward);
}

// What a browser would put to a person in a dialog is answered at once: printing prints
// nothing, a file chooser opened by a person's click is cancelled, and location and
// notifications are refused. The application answers at once after each (the print dialog
// used to hold the whole process in its own loop).
TEST_F(WebView, PrintingChoosersAndPermissionsAreAnsweredAtOnce) {
    page(service, "/asks.html",
         "<html><head><title>-</title></head><body style='margin:0'>"
         "<input id='file' type='file' style='display:block;width:320px;height:100px'>"
         "<button id='ask' style='display:block;width:320px;height:100px'>ask</button><script>"
         "var said = [];"
         "function say(what) { said.push(what); document.title = said.join(' '); }"
         "document.getElementById('file').addEventListener('cancel', function () { say('no-file'); });"
         "document.getElementById('ask').onclick = function () {"
         "  navigator.geolocation.getCurrentPosition(function () { say('located'); },"
         "                                           function (e) { say('geo-' + e.code); });"
         "  Notification.requestPermission().then(function (p) { say('notify-' + p); });"
         "};"
         "function printNow() { window.print(); say('printed'); }"
         "</script></body></html>");
    view->loadRequest(service.url("/asks.html"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 1; }));
    const auto title = [&] { return view->title(); };

    view->evaluateJavaScript("setTimeout(printNow, 0)", {});
    ASSERT_TRUE(waitFor([&] { return title() == "printed"; })) << title();
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("6 * 7"), "42");

    view->clickAtPoint(Point{160, 50});
    ASSERT_TRUE(waitFor([&] { return title() == "printed no-file"; })) << title();
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('file').files.length"), "0");

    view->clickAtPoint(Point{160, 150});
    ASSERT_TRUE(waitFor([&] { return said(title(), "geo-1") && said(title(), "notify-denied"); })) << title();
    // Whether a refusal is kept for the page ("denied") or asked again later ("default")
    // differs between engine versions; granted it never is.
    EXPECT_NE(view->stringByEvaluatingJavaScriptFromString("Notification.permission"), "granted");
}

TEST_F(WebView, RedirectsAreAskedAndFailuresReported) {
    service.on("GET", "/moved", [](const ServiceRequest&, ServiceReply& reply) {
        reply.status = 302;
        reply.headers.push_back({"Location", "/there.html"});
        reply.body = "";
    });
    page(service, "/there.html", "<html><head><title>there</title></head></html>");
    view->loadRequest(service.url("/moved"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 1; }));
    const auto* redirected = recorder->lastFor(service.url("/there.html"));
    ASSERT_TRUE(redirected);
    EXPECT_TRUE(redirected->redirect);
    EXPECT_EQ(redirected->initiators.front(), service.url("/moved"));

    // A refused navigation loads nothing; a page that does not answer fails once.
    recorder->decide = [](const UIWebViewNavigation&) { return false; };
    view->loadRequest(service.url("/refused.html"));
    ASSERT_TRUE(waitFor([&] { return recorder->lastFor(service.url("/refused.html")) != nullptr; }));
    EXPECT_EQ(view->request(), service.url("/there.html"));
    recorder->decide = {};
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/nothing-listens";
    view->loadRequest(closed);
    ASSERT_TRUE(waitFor([&] { return recorder->events.back().rfind("fail:", 0) == 0; }));
    EXPECT_EQ(recorder->events.back(), "fail:" + closed);
    EXPECT_EQ(recorder->finished(), 1u);
    // The document that was showing stays: no page of the engine's own takes its place.
    for (const std::string& failing : {closed, std::string("nosuchscheme://x")}) {
        const size_t before = recorder->events.size();
        view->loadRequest(failing);
        ASSERT_TRUE(waitFor([&] { return recorder->events.size() > before + 1 && !view->isLoading(); }));
        EXPECT_EQ(recorder->events.back(), "fail:" + failing);
        EXPECT_EQ(view->request(), service.url("/there.html"));
        EXPECT_EQ(view->title(), "there");
    }
}

// A loopback listener standing in for the refusing proxy: it records the first line of each
// request it gets and answers 403.
class ProxyRecorder {
public:
    ProxyRecorder() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 8);
        thread_ = std::thread([this] {
            for (;;) {
                int c = accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                char buf[2048];
                ssize_t n = read(c, buf, sizeof buf);
                if (n > 0) {
                    std::string text(buf, size_t(n));
                    std::lock_guard lock(mutex_);
                    lines_.push_back(text.substr(0, text.find("\r\n")));
                }
                const char reply[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!write(c, reply, sizeof reply - 1);
                close(c);
            }
        });
    }
    ~ProxyRecorder() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(WebEngineNetwork, WithTheLoopbackSwitchAPublicHostIsNeverReached) {
    ProxyRecorder proxy;
    WebEngine::setRefusingProxyForTesting("http://127.0.0.1:" + std::to_string(proxy.port()));
    ASSERT_TRUE(webtest::startEngine());
    ASSERT_TRUE(WebEngine::isLoopbackOnly());
    LocalService service;
    service.setVerifySignatures(false);
    ASSERT_TRUE(service.start());
    page(service, "/img.html",
         "<html><body><img id='i' src='http://203.0.113.9/pixel.png' "
         "onerror=\"document.title='refused'\"></body></html>");
    auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
    view->loadRequest(service.url("/img.html"));
    // The page itself came straight from loopback; the picture went to the refusing proxy.
    ASSERT_TRUE(waitFor([&] { return view->title() == "refused"; }));
    EXPECT_EQ(service.requestCount("/img.html"), 1u);
    const auto lines = proxy.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("GET http://203.0.113.9/pixel.png", 0), 0u) << lines[0];
}

class ScrollRecorder : public UIScrollViewDelegate {
public:
    int scrolled = 0, beganDragging = 0, endedDragging = 0;
    void scrollViewDidScroll(UIScrollView&) override { ++scrolled; }
    void scrollViewWillBeginDragging(UIScrollView&) override { ++beganDragging; }
    void scrollViewDidEndDragging(UIScrollView&, bool) override { ++endedDragging; }
};

TEST_F(WebView, ScrollViewScrollsThePageAndTheSnapshotFollows) {
    // Three screens of white, with blocks below the first screen: blue at 500, red at 1000.
    const std::string block = "<div style='position:absolute;left:0;width:320px;height:100px;";
    page(service, "/long.html",
         "<html><body style='margin:0;overflow-x:hidden'><div style='height:1200px;position:relative'>" + block +
             "top:500px;background:#0000ff'></div>" + block + "top:1000px;background:#ff0000'></div></div></body></html>");
    page(service, "/short.html", "<html><body style='margin:0'><p>short</p></body></html>");
    auto scroll = view->scrollView();
    auto heard = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(heard);
    auto pageY = [&] { return view->stringByEvaluatingJavaScriptFromString("String(window.scrollY)"); };
    // The drawn view's colour at a point of the view, once the snapshot there is the page's.
    auto drawnAt = [&](double x, double y) {
        view->layoutIfNeeded();
        auto drawn = renderView(*view, 1.0);
        return drawn ? drawn->rgbAt(int(x), int(y)) : 0u;
    };

    view->loadRequest(service.url("/long.html"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 1 && scroll->contentSize().height == 1200; }));
    EXPECT_EQ(scroll->contentOffset().y, 0);
    ASSERT_TRUE(waitFor([&] { return view->snapshot() != nullptr; }));
    EXPECT_EQ(drawnAt(100, 50), 0xFFFFFFu);

    // A finger drags the content up by 300 points: the page scrolls with it and the blue
    // block, at 500 on the page, is drawn at 200 in the view.
    const int scrolledBefore = heard->scrolled;
    scroll->drag(Point{0, -300});
    EXPECT_EQ(scroll->contentOffset().y, 300);
    EXPECT_GT(heard->scrolled, scrolledBefore);
    EXPECT_EQ(heard->beganDragging, 1);
    EXPECT_EQ(heard->endedDragging, 1);
    ASSERT_TRUE(waitFor([&] { return pageY() == "300"; })) << pageY();
    ASSERT_TRUE(waitFor([&] { return drawnAt(100, 250) == 0x0000FFu; }));
    EXPECT_EQ(drawnAt(100, 180), 0xFFFFFFu);
    EXPECT_EQ(scroll->contentOffset().y, 300);

    // An offset set in code scrolls the page too: the last screen shows the red block.
    scroll->setContentOffset(Point{0, 800});
    ASSERT_TRUE(waitFor([&] { return pageY() == "800"; })) << pageY();
    ASSERT_TRUE(waitFor([&] { return drawnAt(100, 250) == 0xFF0000u; }));

    // An offset the page cannot take (above its top, inside an inset) stays where it was put.
    scroll->setContentInset(EdgeInsets{64, 0, 0, 0});
    scroll->setContentOffset(Point{0, -64});
    bool synced = false;
    view->refreshSnapshot([&](bool) { synced = true; });
    ASSERT_TRUE(waitFor([&] { return synced; }));
    EXPECT_EQ(pageY(), "0");
    EXPECT_EQ(scroll->contentOffset().y, -64);
    scroll->setContentInset(EdgeInsets{});

    // The page scrolls itself, and then grows: the scroll view follows both.
    view->evaluateJavaScript("window.scrollTo(0, 120)", {});
    ASSERT_TRUE(waitFor([&] { return scroll->contentOffset().y == 120; })) << scroll->contentOffset().y;
    view->evaluateJavaScript("document.body.firstChild.style.height = '2000px'", {});
    ASSERT_TRUE(waitFor([&] { return scroll->contentSize().height == 2000; })) << scroll->contentSize().height;

    // A page shorter than the view does not scroll: the next document starts at the top.
    view->loadRequest(service.url("/short.html"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 2 && scroll->contentSize().height == 400; }));
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->drag(Point{0, -300});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(pageY(), "0");
}

TEST_F(WebView, CookiesAreSharedAndDeletedBySite) {
    service.on("GET", "/set", [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html";
        reply.headers.push_back({"Set-Cookie", "who=me; Path=/"});
        reply.body = "<html><title>set</title></html>";
    });
    view->loadRequest(service.url("/set"));
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 1; }));
    view->loadRequest("http://localhost:" + std::to_string(service.port()) + "/set");
    ASSERT_TRUE(waitFor([&] { return recorder->finished() == 2; }));

    std::vector<WebCookie> cookies;
    bool listed = false;
    WebCookieStore::allCookies([&](std::vector<WebCookie> c) { cookies = std::move(c), listed = true; });
    ASSERT_TRUE(waitFor([&] { return listed; }));
    ASSERT_EQ(cookies.size(), 2u);

    size_t deleted = 99;
    WebCookieStore::deleteCookiesOfDomains({"127.0.0.1"}, [&](size_t n) { deleted = n; });
    ASSERT_TRUE(waitFor([&] { return deleted != 99; }));
    EXPECT_EQ(deleted, 1u);
    listed = false;
    WebCookieStore::allCookies([&](std::vector<WebCookie> c) { cookies = std::move(c), listed = true; });
    ASSERT_TRUE(waitFor([&] { return listed; }));
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].domain, "localhost");
}

// Each row's agent is checked against the engine itself: it keeps an agent it takes and
// silently falls back to its own for one it refuses.
TEST(WebUserAgent, RegisteredAgentsBecomeOnesTheEngineTakes) {
    ASSERT_TRUE(webtest::startEngine());
    const std::string own = WebEngine::defaultUserAgent();
    ASSERT_FALSE(own.empty());
    const std::string sdk = "ksvappcode/com.kestrova.orvianta ksvappver/0.1.0 ksvsdk/20131018";
    struct Row {
        std::string registered, expected;
    };
    const Row rows[] = {
        // The SDK's agent when it could not read a web view's own: the engine's fills the gap.
        {sdk + " ", sdk + " " + own},
        {sdk + " Mozilla/5.0 (X11; Linux x86_64)", sdk + " Mozilla/5.0 (X11; Linux x86_64)"},
        {"ksvappcode/ ksvappver/1.0\xe6\xb5\x8b ksvsdk/1 (X11; \xe4\xb8\xad) W/1",
         "ksvappcode ksvappver/1.0%E6%B5%8B ksvsdk/1 (X11; %E4%B8%AD) W/1"},
        {"  a/b/c \t d@e (open (nested)", "a/b%2Fc d%40e (open (nested))"},
        {"(lead) a/1 (x\\) y) /2 b(c)", "a/1 (x\\) y) b (c)"},
        {"   ", ""},
        {"(only a comment)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.registered);
        const std::string agent = webUserAgent(row.registered, own);
        EXPECT_EQ(agent, row.expected);
        if (agent.empty()) continue;
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_user_agent(settings, agent.c_str());
        EXPECT_EQ(webkit_settings_get_user_agent(settings), agent);
        g_object_unref(settings);
    }
}

TEST(WebUserAgent, PagesAndTheirRequestsCarryTheRegisteredAgent) {
    // As the SDK's start registers it when its agent lacks the web view's own.
    const std::string sdk = "ksvappcode/com.kestrova.orvianta ksvappver/0.1.0 ksvsdk/20131018";
    UserDefaults::standardUserDefaults().registerDefaults(Json{{"UserAgent", sdk + " "}});
    ASSERT_TRUE(webtest::startEngine());
    LocalService service;
    service.setVerifySignatures(false);
    ASSERT_TRUE(service.start());
    page(service, "/ua.html", "<html><head><script src='/ua.js'></script></head><body></body></html>");
    service.on("GET", "/ua.js", [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/javascript";
        reply.body = "document.title = 'ran';";
    });
    auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
    view->loadRequest(service.url("/ua.html"));
    ASSERT_TRUE(waitFor([&] { return view->title() == "ran"; }));
    const std::string expected = sdk + " " + WebEngine::defaultUserAgent();
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), expected);
    EXPECT_EQ(service.lastRequest("/ua.html").header("User-Agent"), expected);
    EXPECT_EQ(service.lastRequest("/ua.js").header("User-Agent"), expected);
}

}  // namespace
}  // namespace orv
