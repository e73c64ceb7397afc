// What the application hands to the system (a call, mail, a web page): recorded in a script
// run; in the program's window handed to the desktop's opener, or said in one line on the
// screen when there is none. The opener is a stand-in here: no desktop program starts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "account/share/KSVShare.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIWindow.h"
#include "support/LoopTest.h"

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

// Share → 邮件 in the window: the share's mail goes to the desktop's opener, and the share is
// said to have succeeded only when the opener opened it; otherwise the window says it could not
// be opened and the share failed.
TEST_F(SystemUrls, AMailShareGoesToTheDesktopAndSucceedsOnlyWhenItOpened) {
    launch();
    settle();
    std::vector<std::string> launched;
    bool opens = false;
    orv::app::handSystemUrlsToDesktop([&](const std::string& url, std::function<void(bool)> done) {
        launched.push_back(url);
        done(opens);
    });
    std::vector<int32_t> states;
    for (bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "opened" : "not opened");
        opens = opening;
        launched.clear();
        auto top = orv::app::AppDelegate::sharedInstance()->curNavigationController()->topViewController();
        orv::account::KSVShare::sharedInstance()->shareText(
            "北京", nullptr, std::nullopt, sample_.baseUrl() + "/mdd/10065", opening ? "北京攻略" : "上海攻略", top,
            [&](int32_t type, int32_t state, const std::optional<std::string>&) {
                if (type == 18) states.push_back(state);
            });
        const auto sheets = orv::UIActionSheet::visibleActionSheets();
        ASSERT_FALSE(sheets.empty());
        for (int64_t i = 0; i < sheets.back()->numberOfButtons(); ++i)
            if (sheets.back()->buttonTitleAtIndex(i) == "邮件") sheets.back()->clickButtonAtIndex(i);
        ASSERT_TRUE(spin([&] { return states.size() == (opening ? 2u : 1u); }));
        EXPECT_EQ(states.back(), opening ? 1 : 2);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0].rfind("mailto:?subject=", 0), 0u) << launched[0];
        EXPECT_EQ(lineShown(launched[0]), !opening);
        EXPECT_TRUE(orv::DeviceInput::viewWithText(opening ? "分享成功" : "分享失败"));
        settle();
    }
}

}  // namespace
