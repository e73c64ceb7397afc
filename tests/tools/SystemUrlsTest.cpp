// What the application hands to the system (a call, mail, a web page): recorded in a script
// run; in the program's window handed to the desktop's opener, or said in one line on the
// screen when there is none. The opener is a stand-in here: no desktop program starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/DeviceInput.h"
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
    orv::app::handSystemUrlsToDesktop([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    application.openURL("mailto:a@example.com");
    application.openURL("tel:10086");
    // The application's own URLs come back to it, not to the desktop.
    application.openURL("orvianta://msgcenter");
    EXPECT_EQ(launched, (std::vector<std::string>{"mailto:a@example.com", "tel:10086"}));
    EXPECT_FALSE(lineShown("tel:10086"));
    EXPECT_EQ(application.openedURLs().back(), "orvianta://msgcenter") << "every one is still recorded";

    // An opener that fails, and a desktop without one: one line on the screen says so.
    orv::app::handSystemUrlsToDesktop([](const std::string&) { return false; });
    application.openURL("tel:10010");
    EXPECT_TRUE(lineShown("tel:10010"));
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
    ASSERT_TRUE(launcher(url));
    ASSERT_TRUE(spin([&] { return orv::fileExists(said); }));
    EXPECT_EQ(orv::readFile(said).value_or(""), "1|" + url);
}

}  // namespace
