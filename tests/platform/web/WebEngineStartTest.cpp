// When the engine starts and what waits for it: nothing starts it before the first web view;
// an engine that cannot start (its module missing or of another build) fails the pages, not
// the process, and says why in one line; in a home that cannot be written it keeps the pages'
// data in memory; the session's hidden loads and cookie work run before
// any page loads; loads kept for a request filter that does not compile fail rather than run
// unconfined.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/web/EngineWebSession.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineInternal.h"
#include "platform/web/WebTestSupport.h"
#include "support/ChildCase.h"
#include "support/ReadOnlyMount.h"
#include "support/process/ProcessTable.h"
#include "support/service/LocalService.h"

namespace orv {
namespace {

using test::LocalService;
using test::ServiceReply;
using test::ServiceRequest;
using webtest::waitFor;

struct LoadEnds : UIWebViewDelegate {
    std::vector<std::string> finished;
    std::vector<ErrorPtr> failures;
    void webViewDidFinishLoad(UIWebView& view) override { finished.push_back(view.title()); }
    void webViewDidFailLoadWithError(UIWebView&, const ErrorPtr& error) override { failures.push_back(error); }
};

struct Breakage {
    const char* name;
    void (*apply)();
    // What the one line the engine logs says.
    const char* reason;
};

class EngineThatCannotStart : public ::testing::TestWithParam<Breakage> {};

TEST_P(EngineThatCannotStart, FailsEachPageThroughItsDelegateAndSaysWhyInOneLine) {
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& tag, const std::string& line) {
        if (tag == "WebEngine") lines.push_back(line);
    });
    GetParam().apply();
    auto ends = std::make_shared<LoadEnds>();
    auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
    view->setDelegate(ends);
    EXPECT_FALSE(WebEngine::isStarted());
    view->loadRequest("http://127.0.0.1:9/page.html");
    view->loadHTMLString("<p>x</p>", "http://127.0.0.1:9/base/");
    ASSERT_TRUE(waitFor([&] { return ends->failures.size() == 2; }));
    EXPECT_EQ(ends->failures[0]->domain, "WebEngineUnavailable");
    EXPECT_EQ(ends->failures[0]->infoString(kUIWebViewErrorFailingURLKey), "http://127.0.0.1:9/page.html");
    EXPECT_EQ(ends->failures[1]->infoString(kUIWebViewErrorFailingURLKey), "http://127.0.0.1:9/base/");
    EXPECT_TRUE(ends->finished.empty());
    // The session makes no hidden page either, as before the engine arrived.
    EXPECT_EQ(EngineWebSession().makeHiddenPage({}), nullptr);
    setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(GetParam().reason), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineThatCannotStart,
    ::testing::Values(Breakage{"ModuleMissing", [] { setenv("ORVIANTA_WEB_ENGINE_MODULE", "/nonexistent/engine.so", 1); },
                               "cannot load the web engine module: /nonexistent/engine.so"},
                      // Modules of another build are refused before their engine is asked for.
                      Breakage{"ModuleOfAnotherInterfaceVersion",
                               [] { setenv("ORVIANTA_WEB_ENGINE_MODULE", ORV_FOREIGN_MODULE_OTHER_VERSION, 1); },
                               "is of another build (interface 0000000000000000, this program's "},
                      Breakage{"ModuleNamingNoInterfaceVersion",
                               [] { setenv("ORVIANTA_WEB_ENGINE_MODULE", ORV_FOREIGN_MODULE_NO_VERSION, 1); },
                               "is of another build (interface unnamed, this program's "}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

// Once threads run, the environment's table must not move: adding a variable (the private X
// server's display) would free the table while other threads read it. The program settles its
// environment first; the engine's start then only replaces values.
ORV_CHILD_CASE(EngineStartAddsNoEnvironmentVariable) {
    unsetenv("DISPLAY");  // the engine starts a private X server
    WebEngine::prepareProcessEnvironment();
    char** const table = environ;
    std::string why;
    ASSERT_TRUE(WebEngine::start(&why)) << why;
    EXPECT_EQ(environ, table);
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display);
    EXPECT_STRNE(display, "");
}

TEST(WebEngineEnvironment, StartingTheEngineAddsNoVariable) {
    EXPECT_EQ(test::runChildCase("EngineStartAddsNoEnvironmentVariable"), 0);
}

// Sandboxes as the engine starts them, played by scripts of the sandbox's name: "<dir>/a/bwrap
// INNER..." starts INNER and waits for it, writing "its id, INNER's id" to the file the
// environment names; "<dir>/b/bwrap" is a sleep of the sandbox's name.
constexpr const char* kSandboxDirVariable = "ORV_SANDBOX_DIR";
constexpr const char* kSandboxIdsVariable = "ORV_SANDBOX_IDS";

std::vector<std::pair<pid_t, pid_t>> sandboxIds(const std::string& file) {
    std::vector<std::pair<pid_t, pid_t>> ids;
    std::istringstream lines(readFile(file).value_or(""));
    long outer = 0, inner = 0;
    while (lines >> outer >> inner) ids.emplace_back(pid_t(outer), pid_t(inner));
    return ids;
}

bool processRuns(pid_t pid) {
    const char state = test::processState(pid);
    return state != 0 && state != 'Z';
}

// One sandbox in the making (its second process waits for ever) and one that holds its
// program, then the end of the process.
ORV_CHILD_CASE(StartsTwoSandboxesAndEnds) {
    web_internal::endUnstartedSandboxesAtExit();
    const std::string dir = std::getenv(kSandboxDirVariable);
    auto start = [](std::vector<std::string> args) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    };
    ASSERT_GT(start({dir + "/a/bwrap", dir + "/b/bwrap", "600"}), 0);
    ASSERT_GT(start({dir + "/a/bwrap", dir + "/a/bwrap", "/bin/sleep", "600"}), 0);
    ASSERT_TRUE(webtest::waitFor([&] { return sandboxIds(std::getenv(kSandboxIdsVariable)).size() == 3; }));
}

TEST(WebEngineSandboxes, OnesInTheMakingEndWithTheProcessAndOnesHoldingTheirProgramAreLeft) {
    const std::string dir = Sandbox::temporaryDirectory() + "/sandboxes";
    const std::string ids = dir + "/ids";
    ASSERT_EQ(makeDirectories(dir + "/a"), nullptr);
    ASSERT_EQ(makeDirectories(dir + "/b"), nullptr);
    ASSERT_EQ(writeFileAtomically(dir + "/a/bwrap", "#!/bin/sh\n\"$@\" &\necho \"$$ $!\" >> \"$ORV_SANDBOX_IDS\"\nwait\n"),
              nullptr);
    ASSERT_EQ(::chmod((dir + "/a/bwrap").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/bin/sleep", (dir + "/b/bwrap").c_str()), 0);
    struct EndAll {
        std::string file;
        ~EndAll() {
            for (auto [outer, inner] : sandboxIds(file)) {
                ::kill(inner, SIGKILL);
                ::kill(outer, SIGKILL);
            }
        }
    } endAll{ids};

    ASSERT_EQ(test::runChildCase("StartsTwoSandboxesAndEnds", {{kSandboxDirVariable, dir}, {kSandboxIdsVariable, ids}}), 0);
    const auto started = sandboxIds(ids);
    ASSERT_EQ(started.size(), 3u);
    // The lines come as the scripts run: the waiting sleep's, the inner script's, its program's.
    int waiting = 0, holding = 0;
    for (auto [outer, inner] : started) {
        const std::string name = readFile("/proc/" + std::to_string(inner) + "/comm").value_or("");
        if (processRuns(inner) && name == "sleep\n") ++holding;
        else if (!processRuns(inner) && !processRuns(outer)) ++waiting;
    }
    EXPECT_EQ(waiting, 1) << "the sandbox in the making, both of its processes, ended";
    EXPECT_EQ(holding, 1) << "the sandbox holding its program is left to end as it does";
}

// The children of this process that have ended and wait to be reaped.
size_t endedChildren() {
    size_t ended = 0;
    for (const auto& [pid, entry] : test::processTable())
        if (entry.parent == ::getpid() && test::processState(pid) == 'Z') ++ended;
    return ended;
}

size_t entriesOf(const std::string& folder) {
    std::error_code ec;
    return size_t(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

constexpr const char* kPagesUrlVariable = "ORV_PAGES_URL";

// Pages opened and closed one after another, as a person opens notes and goes back: each
// page's sandbox ends with its page, and what of it this process took in is reaped. The threads
// and open files grow by less than one a page after the first few (the engine opens a few
// files of its own once, a while after it starts).
ORV_CHILD_CASE(OpensPagesOneAfterAnother) {
    ASSERT_TRUE(webtest::startEngine());
    constexpr int kPages = 25, kFirstFew = 5;
    size_t threadsAfterFew = 0, filesAfterFew = 0;
    for (int i = 1; i <= kPages; ++i) {
        auto ends = std::make_shared<LoadEnds>();
        auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
        view->setDelegate(ends);
        view->loadRequest(std::string(std::getenv(kPagesUrlVariable)) + "?" + std::to_string(i));
        ASSERT_TRUE(waitFor([&] { return !ends->finished.empty() || !ends->failures.empty(); }));
        ASSERT_TRUE(ends->failures.empty()) << ends->failures.front()->description();
        view.reset();
        if (i == kFirstFew || i == kPages) {
            ASSERT_TRUE(waitFor([] { return endedChildren() == 0; }))
                << endedChildren() << " ended children never reaped, after " << i << " pages";
        }
        if (i == kFirstFew) {
            threadsAfterFew = entriesOf("/proc/self/task");
            filesAfterFew = entriesOf("/proc/self/fd");
        }
    }
    EXPECT_LT(entriesOf("/proc/self/task"), threadsAfterFew + (kPages - kFirstFew));
    EXPECT_LT(entriesOf("/proc/self/fd"), filesAfterFew + (kPages - kFirstFew));
}

TEST(WebEngineSandboxes, PagesOpenedOneAfterAnotherLeaveNoEndedProcessAndNoGrowth) {
    LocalService service;
    service.setVerifySignatures(false);
    service.on("GET", "/note.html", [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<html><head><title>游记</title></head><body>雪后故宫</body></html>";
    });
    ASSERT_TRUE(service.start());
    EXPECT_EQ(test::runChildCase("OpensPagesOneAfterAnother", {{kPagesUrlVariable, service.url("/note.html")}}), 0);
}

TEST(WebEngineSession, KeepsItsWorkForTheFirstViewAndRunsItBeforeThatViewsPage) {
    LocalService service;
    service.setVerifySignatures(false);
    // The sign-in page sets the site's cookie; the page shows the cookies it was sent.
    service.on("GET", "/signin", [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html";
        reply.headers.push_back({"Set-Cookie", "who=traveller; Path=/"});
        reply.body = "<html></html>";
    });
    service.on("GET", "/page.html", [](const ServiceRequest& request, ServiceReply& reply) {
        reply.contentType = "text/html";
        reply.body = "<html><head><title>[" + request.header("Cookie") + "]</title></head></html>";
    });
    service.hold("/signin");
    ASSERT_TRUE(service.start());

    EngineWebSession session;
    std::vector<std::string> hiddenEnds;
    auto hidden = session.makeHiddenPage([&](bool finished, const std::string& url) {
        hiddenEnds.push_back((finished ? "finished " : "failed ") + url);
    });
    ASSERT_NE(hidden, nullptr);
    hidden->loadRequest(service.url("/replaced"));
    hidden->loadRequest(service.url("/signin"));
    bool listed = false;
    session.allCookies([&](std::vector<WebCookie>) { listed = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(WebEngine::isStarted());
    EXPECT_FALSE(listed);
    // The replaced load ends as a replaced load does; the other waits for the engine.
    EXPECT_EQ(hiddenEnds, std::vector<std::string>{"failed " + service.url("/replaced")});

    ASSERT_TRUE(XvfbDisplay::ensure());
    auto ends = std::make_shared<LoadEnds>();
    auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
    view->setDelegate(ends);
    view->loadRequest(service.url("/page.html"));
    EXPECT_TRUE(WebEngine::isStarted());
    // The sign-in goes first; the page waits for it to end.
    ASSERT_TRUE(waitFor([&] { return service.heldCount("/signin") == 1; }));
    EXPECT_TRUE(listed);
    for (const auto& request : service.requests()) EXPECT_NE(request.path, "/page.html");
    service.release("/signin");
    ASSERT_TRUE(waitFor([&] { return !ends->finished.empty() || !ends->failures.empty(); }));
    ASSERT_EQ(ends->finished.size(), 1u);
    EXPECT_TRUE(ends->failures.empty());
    // The engine may tell the title after the load's end.
    EXPECT_TRUE(waitFor([&] { return !view->title().empty(); }));
    EXPECT_EQ(view->title(), "[who=traveller]");
    EXPECT_EQ(hiddenEnds.back(), "finished " + service.url("/signin"));
}

// A display that cannot be opened when the first page asks costs the pages asked for within
// the pause after it; the first page after the pause starts the engine.
TEST(WebEngineDisplay, AStartThatFoundNoDisplayIsTriedAgainAfterAPause) {
    std::string why;
    ASSERT_TRUE(XvfbDisplay::ensure(&why)) << why;
    const std::string display = std::getenv("DISPLAY");
    LocalService service;
    service.setVerifySignatures(false);
    service.on("GET", "/page.html", [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html";
        reply.body = "<html><head><title>shown</title></head></html>";
    });
    ASSERT_TRUE(service.start());
    const auto loadPage = [&] {
        auto ends = std::make_shared<LoadEnds>();
        auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
        view->setDelegate(ends);
        view->loadRequest(service.url("/page.html"));
        EXPECT_TRUE(waitFor([&] { return !ends->finished.empty() || !ends->failures.empty(); }));
        return ends->failures.empty() ? std::string("finished")
                                      : ends->failures[0]->domain;
    };

    WebEngine::setStartRetryPauseForTesting(3600);
    setenv("DISPLAY", ":65000", 1);  // no server there
    EXPECT_FALSE(WebEngine::start(&why));
    EXPECT_NE(why.find("cannot open the display :65000"), std::string::npos) << why;
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(loadPage(), "WebEngineUnavailable") << "within the pause the failure stands";
    EXPECT_FALSE(WebEngine::isStarted());

    WebEngine::setStartRetryPauseForTesting(0);
    EXPECT_EQ(loadPage(), "finished");
    EXPECT_TRUE(WebEngine::isStarted());
}

// A home on a disk that cannot be written (the system remounted it read-only): the engine
// starts with the pages' data in memory and says so in one line; pages load, one behind a
// request filter too (its rules compiled outside the home), and a cookie a page sets lasts the
// run.
TEST(WebEngineReadOnlyHome, PagesLoadWithTheirDataKeptInMemory) {
    if (std::string why = test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(Sandbox::prepare(), nullptr);
    test::ReadOnlyMount disk;
    ASSERT_EQ(disk.mount(Sandbox::homeDirectory()), "");
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& tag, const std::string& line) {
        if (tag == "WebEngine") lines.push_back(line);
    });
    LocalService service;
    service.setVerifySignatures(false);
    service.on("GET", "/page.html", [](const ServiceRequest& request, ServiceReply& reply) {
        reply.contentType = "text/html";
        reply.headers.push_back({"Set-Cookie", "who=traveller; Path=/"});
        reply.body = "<html><head><title>[" + request.header("Cookie") + "]</title></head></html>";
    });
    ASSERT_TRUE(service.start());
    const auto loadPage = [&](bool filtered) {
        auto ends = std::make_shared<LoadEnds>();
        auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
        view->setDelegate(ends);
        if (filtered) view->setRequestFilter(UIWebViewRequestFilter{{service.url("/")}, true});
        view->loadRequest(service.url("/page.html"));
        EXPECT_TRUE(waitFor([&] { return !ends->finished.empty() || !ends->failures.empty(); }));
        if (!ends->failures.empty()) return ends->failures[0]->description();
        EXPECT_TRUE(waitFor([&] { return !view->title().empty(); }));
        return view->title();
    };
    EXPECT_EQ(loadPage(false), "[]");
    EXPECT_EQ(loadPage(true), "[who=traveller]");
    setLogSink(nullptr);
    std::string said;
    std::vector<std::string> cannotWrite;
    for (const auto& line : lines) {
        said += line + "\n";
        if (line.find("cannot") != std::string::npos) cannotWrite.push_back(line);
    }
    ASSERT_EQ(cannotWrite.size(), 1u) << said;
    EXPECT_NE(cannotWrite[0].find("cannot write the web data folder " + Sandbox::libraryDirectory()), std::string::npos)
        << said;
    EXPECT_NE(cannotWrite[0].find("kept in memory"), std::string::npos) << said;
}

TEST(WebEngineFilter, LoadsKeptForAFilterThatDoesNotCompileFailAndReachNothing) {
    ASSERT_TRUE(webtest::startEngine());
    LocalService service;
    service.setVerifySignatures(false);
    ASSERT_TRUE(service.start());
    auto ends = std::make_shared<LoadEnds>();
    auto view = std::make_shared<UIWebView>(Rect{Point{0, 0}, Size{320, 200}});
    view->setDelegate(ends);
    // The engine takes only ASCII patterns.
    view->setRequestFilter(UIWebViewRequestFilter{{"file:///guides/北京/"}, false});
    view->loadRequest(service.url("/kept.html"));
    ASSERT_TRUE(waitFor([&] { return !ends->failures.empty() || !ends->finished.empty(); }));
    ASSERT_EQ(ends->failures.size(), 1u);
    EXPECT_EQ(ends->failures[0]->domain, "WebRequestFilterUnavailable");
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace orv
