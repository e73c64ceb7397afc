/*
 * Records calls in public fields and answers queries from others, so a test sets the state first,
 * runs the code under test, then reads what was asked for.
 */
#pragma once
// The application's side of alerts, URLs, notification registration and the badge, recorded for the
// message-center and start tests.
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/message/KSVApplicationPlatform.h"

using namespace orv::sdk;

namespace messagetest {

class RecordingApplicationPlatform : public KSVApplicationPlatform {
public:
    State applicationState() override { return state; }
    bool hasKeyWindow() override { return keyWindow; }
    void showAlert(const std::string& title, const std::string& message,
                   const std::string& cancelButton, const std::string& otherButton,
                   AlertAnswer answer) override {
        alerts.push_back({title, message, cancelButton, otherButton});
        // Kept without being called: the alert stays unanswered until a test calls it. A second
        // alert replaces the answer of the first, while alerts keeps the texts of both.
        pendingAnswer = std::move(answer);
    }
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    void registerForRemoteNotificationTypes(uint32_t types) override { remoteTypes = types; }
    void setApplicationIconBadgeNumber(int64_t number) override { badge = number; }
    double mainScreenHeight() override { return screenHeight; }

    State state = State::Active;
    bool keyWindow = true;
    std::vector<std::vector<std::string>> alerts;
    AlertAnswer pendingAnswer;
    std::vector<std::string> opened;
    uint32_t remoteTypes = 0;
    // Starts at -1 so that a badge set to 0 differs from one not set.
    int64_t badge = -1;
    double screenHeight = 0;
};

}  // namespace messagetest
