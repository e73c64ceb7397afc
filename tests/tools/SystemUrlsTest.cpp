// What the application hands to the system (a call, mail, a web page): recorded in a script
// run; in the program's window handed to the desktop's opener, or said in one line on the
// screen when there is none. The opener is a stand-in here: no desktop program starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "platform/ui/DeviceInput.h"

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
