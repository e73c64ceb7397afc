// What the application hands to the system (a call, mail, a web page): recorded in a script
// run; in the program's window handed to the desktop's opener, or said in one line on the
// screen when there is none. The opener is a stand-in here: no desktop program starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "account/share/KSVShare.h"
#include "app/AppDelegate.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Value.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "support/LoopTest.h"
#include "support/process/ProcessTable.h"

namespace {

using orviantatest::OrviantaSession;

class SystemUrls : public OrviantaSession {
protected:
    static bool lineShown(const std::string& url) {
        return orv::DeviceInput::viewWithText(orv::app::unopenedUrlLine(url)) != nullptr;
    }
};

TEST_F(SystemUrls, TheWindowHandsThemToTheDesktopOrSaysTheyCouldNotBeOpened) {
    launch();
    auto& application = *orv::UIApplication::sharedApplication();

    // A script run only records them.
    application.openURL("tel:10086");
    EXPECT_EQ(application.openedURLs().back(), "tel:10086");
    EXPECT_FALSE(lineShown("tel:10086"));

    std::vector<std::string> launched;
    orv::app::handSystemUrlsToDesktop([&](const std::string& url, std::function<void(bool)> done) {
        launched.push_back(url);
        done(true);
    });
    application.openURL("mailto:a@example.com");
    application.openURL("tel:10086");
    // The application's own URLs come back to it, not to the desktop.
    application.openURL("orvianta://msgcenter");
    EXPECT_EQ(launched, (std::vector<std::string>{"mailto:a@example.com", "tel:10086"}));
    EXPECT_FALSE(lineShown("tel:10086"));
    EXPECT_EQ(application.openedURLs().back(), "orvianta://msgcenter") << "every one is still recorded";

    // An opener that fails, and a desktop without one: one line on the screen says so.
    orv::app::handSystemUrlsToDesktop([](const std::string&, std::function<void(bool)> done) { done(false); });
    application.openURL("tel:10010");
    EXPECT_TRUE(lineShown("tel:10010"));
    // The line leaves the navigation bar (its back button) and the tab bar uncovered.
    auto line = orv::DeviceInput::viewWithText(orv::app::unopenedUrlLine("tel:10010"));
    ASSERT_TRUE(line);
    const orv::Rect shown = line->convertRectToView(line->bounds(), nullptr);
    EXPECT_GE(shown.origin.y, 64);
    EXPECT_LE(shown.origin.y + shown.size.height, application.keyWindow()->bounds().size.height - 49);
    orv::app::handSystemUrlsToDesktop({});
    application.openURL("sms:10000");
    EXPECT_TRUE(lineShown("sms:10000"));
}

// A URL handed over at the launch opens only the application's own screens, as another
// application's would: a web page, a call or a URL of no kind opens nothing, and the window
// says why, with the URL; the application's own opens its screen and says nothing.
TEST_F(SystemUrls, ALaunchURLThatIsNotTheApplicationsOwnSaysInTheWindowWhyItIsNotOpened) {
    const std::string url = "http://127.0.0.1:9/h5/topic.html?from=%E5%8C%97%E4%BA%AC";
    orv::app::LaunchRequest request;
    request.url = url;
    launch(request);
    const std::string text = orv::app::unopenedLaunchUrlText(url, false);
    EXPECT_EQ(text, std::string(orv::app::kLaunchUrlOnlyOwnLine) + "\n" + "无法打开：http://127.0.0.1:9/h5/topic.html?from=北京");
    auto said = orv::DeviceInput::viewWithText(text);
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isDescendantOfView(orv::UIApplication::sharedApplication()->keyWindow().get()));
    EXPECT_NE(topScreen(), "VXRBrowserController");
    EXPECT_TRUE(orv::UIApplication::sharedApplication()->openedURLs().empty());

    for (const char* other : {"tel:10086", "javascript:alert(1)", "https://127.0.0.1:9/"})
        EXPECT_NE(orv::app::unopenedLaunchUrlText(other, false).find(std::string("无法打开：") + other), std::string::npos)
            << other;
    EXPECT_EQ(orv::app::unopenedLaunchUrlText("ORVIANTA://msgcenter", true), "");
}

// A URL of the application's own that no screen opens says so in the window too, with the
// URL; one that opens its screen says nothing.
TEST_F(SystemUrls, ALaunchURLOfTheApplicationThatNoScreenOpensSaysSoInTheWindow) {
    const std::string url = "orvianta://page/webapp?url=http%3A%2F%2F127.0.0.1%3A9%2Fh5%2Ftopic.html";
    orv::app::LaunchRequest request;
    request.url = url;
    launch(request);
    EXPECT_EQ(orv::app::AppDelegate::sharedInstance()->launchUrlOpened(), false);
    const std::string text = orv::app::unopenedLaunchUrlText(url, false);
    EXPECT_EQ(text, std::string(orv::app::kNoScreenForLinkText) + "\n" +
                        "无法打开：orvianta://page/webapp?url=http://127.0.0.1:9/h5/topic.html");
    auto said = orv::DeviceInput::viewWithText(text);
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isDescendantOfView(orv::UIApplication::sharedApplication()->keyWindow().get()));
    EXPECT_EQ(orv::app::unopenedLaunchUrlText(url, true), "");
}

// On a first launch the welcome tour lies over the line: the line waits for the tour to go
// before its time runs, so that a person who closes the tour still reads why the link did not
// open.
TEST_F(SystemUrls, ALaunchURLsLineOnAFirstLaunchCountsItsTimeOnceTheWelcomeTourHasGone) {
    const std::string url = "orvianta://page/nothing-here";
    orv::app::LaunchRequest request;
    request.url = url;
    launch(request);
    auto tour = orv::app::WelcomeView::showingWelcome();
    ASSERT_TRUE(tour) << "a first launch";
    const std::string text = orv::app::unopenedLaunchUrlText(url, false);
    ASSERT_FALSE(text.empty());
    auto said = orv::DeviceInput::viewWithText(text);
    ASSERT_TRUE(said);
    EXPECT_EQ(orv::FirstShown::waitingCount(), 1u) << "its time waits under the tour";
    tour->btnClick();
    ASSERT_TRUE(spin([] { return !orv::app::WelcomeView::showingWelcome(); }));
    ASSERT_TRUE(spin([] { return orv::FirstShown::waitingCount() == 0; }));
    EXPECT_TRUE(said->superview()) << "its time starts now";
}

// A launch URL of a page's length shows its start only: the label holds a bounded text,
// cut between characters, whatever the URL's length.
TEST_F(SystemUrls, ALongLaunchURLShowsOnlyItsStart) {
    std::string url = "https://127.0.0.1:9/?q=";
    while (url.size() < 120000) url += "%E5%8C%97a";  // "北a"
    orv::app::LaunchRequest request;
    request.url = url;
    launch(request);
    const std::string line = orv::app::unopenedUrlLine(url);
    EXPECT_EQ(line.rfind("无法打开：https://127.0.0.1:9/?q=北a北a", 0), 0u);
    EXPECT_EQ(orv::codePointLength(line), orv::codePointLength("无法打开：") + orv::app::kUnopenedUrlShownCharacters + 1);
    EXPECT_EQ(line.substr(line.size() - std::string("…").size()), "…");
    EXPECT_TRUE(orv::isValidUtf8(line));
    auto said = std::dynamic_pointer_cast<orv::UILabel>(
        orv::DeviceInput::viewWithText(std::string(orv::app::kLaunchUrlOnlyOwnLine) + "\n" + line));
    ASSERT_TRUE(said);
    EXPECT_EQ(said->numberOfLines(), 2);
}

// The line reads as a person reads the URL: its escapes decoded (where they make text), its
// line breaks blanks, and cut at its end, so that the address at its start stays whole.
TEST_F(SystemUrls, TheUnopenedLineShowsTheURLDecodedAndCutAtItsEnd) {
    launch();
    orv::app::handSystemUrlsToDesktop({});
    auto& application = *orv::UIApplication::sharedApplication();
    const struct Row {
        const char* url;
        const char* line;
    } rows[] = {
        {"mailto:anan@example.com?subject=%E5%8C%97%E4%BA%AC%E6%B8%B8%E8%AE%B0&body=%E7%AC%AC%E4%B8%80%E5%A4%A9%0A"
         "http%3A%2F%2Fwww.orvianta.test%2Fnote%2F1",
         "无法打开：mailto:anan@example.com?subject=北京游记&body=第一天 http://www.orvianta.test/note/1"},
        // Escapes that make no text stay as they came.
        {"sms:?body=%FF%FE", "无法打开：sms:?body=%FF%FE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(orv::app::unopenedUrlLine(row.url), row.line);
        application.openURL(row.url);
        auto line = std::dynamic_pointer_cast<orv::UILabel>(orv::DeviceInput::viewWithText(row.line));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->lineBreakMode(), orv::NSLineBreakMode::ByTruncatingTail);
        line->removeFromSuperview();
    }
}

}  // namespace

namespace {

class DesktopOpener : public orv::test::LoopTest {};

// The desktop's opener gets the URL as its one argument, without a shell; a desktop without
// one has no launcher. A script stands in for the opener.
TEST_F(DesktopOpener, TheOneFoundOnThePathGetsTheURLAsItsOneArgument) {
    const std::string bin = std::string(std::getenv("ORVIANTA_HOME")) + "/bin";
    const std::string said = bin + "/said";
    ASSERT_EQ(orv::makeDirectories(bin), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(bin + "/xdg-open",
                                       "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " +
                                           said + "\n",
                                       0755),
              nullptr);
    EXPECT_FALSE(orv::app::findDesktopUrlLauncher("/nonexistent:" + std::string(std::getenv("ORVIANTA_HOME"))));
    auto launcher = orv::app::findDesktopUrlLauncher("/nonexistent:" + bin);
    ASSERT_TRUE(launcher);
    const std::string url = "tel:10086;$(touch x) 'a b'";
    std::optional<bool> opened;
    launcher(url, [&](bool done) { opened = done; });
    ASSERT_TRUE(spin([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
    ASSERT_TRUE(orv::fileExists(said));
    EXPECT_EQ(orv::readFile(said).value_or(""), "1|" + url);
}

// Once a page of the web has started the engine, the program takes in the orphans of its
// children. The opener leaves one program running and one that ends right after the opener:
// the one that ended is reaped (else it stays a zombie until the program ends), and the other
// runs on. A script stands in for the opener.
TEST_F(DesktopOpener, WhatItLeavesIsReapedWhenItEndsAndRunsOnUntilThen) {
    std::string why;
    ASSERT_TRUE(orv::WebEngine::start(&why)) << why;
    const std::string bin = std::string(std::getenv("ORVIANTA_HOME")) + "/bin";
    const std::string ids = bin + "/ids";
    ASSERT_EQ(orv::makeDirectories(bin), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(bin + "/xdg-open",
                                       "#!/bin/sh\nsleep 600 </dev/null >/dev/null 2>&1 &\nruns=$!\n"
                                       // Reads until the opener has ended (and closed the pipe).
                                       "mkfifo \"$0.fifo\"\ncat \"$0.fifo\" >/dev/null &\nexec 3>\"$0.fifo\"\n"
                                       "echo \"$! $runs\" > " + ids + ".tmp && mv " + ids + ".tmp " + ids + "\n",
                                       0755),
              nullptr);
    long ended = 0, runs = 0;
    struct EndLeft {
        long& pid;
        ~EndLeft() {
            if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0) ::waitpid(pid_t(pid), nullptr, 0);
        }
    } endLeft{runs};
    auto launcher = orv::app::findDesktopUrlLauncher(bin);
    ASSERT_TRUE(launcher);
    std::optional<bool> opened;
    launcher("mailto:a@example.com", [&](bool done) { opened = done; });
    ASSERT_TRUE(spin([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
    std::istringstream(orv::readFile(ids).value_or("")) >> ended >> runs;
    ASSERT_GT(ended, 0);
    ASSERT_GT(runs, 0);
    EXPECT_TRUE(spin([&] { return orv::test::processState(int(ended)) != 'Z'; }))
        << "what the opener left that ended is never reaped";
    const char state = orv::test::processState(int(runs));
    EXPECT_TRUE(state != 0 && state != 'Z') << "what the opener left running ended";
}

}  // namespace

namespace {

// An opener that starts but ends with a failure (the desktop has no program for the scheme)
// opened nothing: the window says so as when no opener could be started. A script stands in for
// the opener.
TEST_F(SystemUrls, AnOpenerThatEndsWithAFailureIsSaidToHaveOpenedNothing) {
    launch();
    const std::string bin = std::string(std::getenv("ORVIANTA_HOME")) + "/bin";
    ASSERT_EQ(orv::makeDirectories(bin), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(bin + "/xdg-open", "#!/bin/sh\ncase \"$1\" in tel:*) exit 4;; esac\nexit 0\n", 0755),
              nullptr);
    auto launcher = orv::app::findDesktopUrlLauncher(bin);
    ASSERT_TRUE(launcher);
    size_t ended = 0;
    orv::app::handSystemUrlsToDesktop([&](const std::string& url, std::function<void(bool)> done) {
        launcher(url, [&ended, done](bool opened) {
            ++ended;
            done(opened);
        });
    });
    auto& application = *orv::UIApplication::sharedApplication();
    application.openURL("mailto:a@example.com");
    ASSERT_TRUE(spin([&] { return ended == 1; }));
    EXPECT_FALSE(lineShown("mailto:a@example.com"));
    application.openURL("tel:10086");
    ASSERT_TRUE(spin([&] { return lineShown("tel:10086"); }));
    EXPECT_EQ(ended, 2u);
}

}  // namespace

namespace {

// Share → 邮件 or 短信 in the window: the share's mail or message goes to the desktop's opener,
// and the share is said to have succeeded only when the opener opened it; otherwise the window
// says it could not be opened and the share failed.
TEST_F(SystemUrls, AMailOrMessageShareGoesToTheDesktopAndSucceedsOnlyWhenItOpened) {
    launch();
    settle();
    std::vector<std::string> launched;
    bool opens = false;
    orv::app::handSystemUrlsToDesktop([&](const std::string& url, std::function<void(bool)> done) {
        launched.push_back(url);
        done(opens);
    });
    const struct Row {
        const char* service;
        int32_t type;
        const char* scheme;
        bool opening;
        const char* bar;
    } rows[] = {{"邮件", 18, "mailto:?subject=", false, "分享失败：无法打开邮件"},
                {"邮件", 18, "mailto:?subject=", true, "分享成功"},
                {"短信", 19, "sms:?body=", false, "分享失败：无法打开短信"},
                {"短信", 19, "sms:?body=", true, "分享成功"}};
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.service) + (row.opening ? " opened" : " not opened"));
        opens = row.opening;
        launched.clear();
        std::optional<int32_t> state;
        auto top = orv::app::AppDelegate::sharedInstance()->curNavigationController()->topViewController();
        // Each share's text of its own, so that each unopened line is its own too.
        orv::account::KSVShare::sharedInstance()->shareText(
            "北京 " + std::to_string(++serial), nullptr, std::nullopt, sample_.baseUrl() + "/mdd/10065", "北京攻略", top,
            [&](int32_t type, int32_t finished, const std::optional<std::string>&) {
                if (type == row.type) state = finished;
            });
        const auto sheets = orv::UIActionSheet::visibleActionSheets();
        ASSERT_FALSE(sheets.empty());
        for (int64_t i = 0; i < sheets.back()->numberOfButtons(); ++i)
            if (sheets.back()->buttonTitleAtIndex(i) == row.service) sheets.back()->clickButtonAtIndex(i);
        ASSERT_TRUE(spin([&] { return state.has_value(); }));
        EXPECT_EQ(*state, row.opening ? 1 : 2);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0].rfind(row.scheme, 0), 0u) << launched[0];
        EXPECT_EQ(lineShown(launched[0]), !row.opening);
        EXPECT_TRUE(orv::DeviceInput::viewWithText(row.bar));
        settle();
    }
}

}  // namespace
