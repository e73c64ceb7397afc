/*
 * Sets up the surroundings in which the sign-in tests run. The fixture starts a service on this
 * machine, registers with it the consumer and default token from the bundle, and then points both
 * the login kit and the engine at its address. Tests start the kit themselves, through startKit or
 * startKitAndSettle, because doing so already sends a request. The fakes stand in for a share
 * wrapper and what it returns: a test changes their public fields and later reads the recorded
 * calls. Notifications and log lines are collected in the same way, for checking afterwards.
 */
#pragma once
// Shared pieces of the sign-in tests: a fixture that starts the local service with the login
// fixtures, points the login kit and the engine at it and captures the log; a scriptable share
// wrapper; a recorder of notifications.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "support/LoggedLines.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/SdkRegistration.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/IKSVShare.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "support/LoopTest.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"

using namespace orv::sdk;

namespace logintest {

// Records the names of the notifications it hears, in order.
class NotificationLog {
public:
    // One target serves all names, so a single removeObserver call ends them all. The handlers
    // keep a pointer to this object, which must therefore stay where it was built.
    explicit NotificationLog(std::vector<std::string> names) : target_(std::make_shared<int>(0)) {
        for (const auto& name : names)
            orv::NotificationCenter::defaultCenter().addObserver(
                target_, name, [this](const orv::Notification& n) {
                    heard.push_back(n.name());
                    infos.push_back(n.userInfo());
                });
    }
    ~NotificationLog() { orv::NotificationCenter::defaultCenter().removeObserver(target_); }
    size_t count(const std::string& name) const {
        return static_cast<size_t>(std::count(heard.begin(), heard.end(), name));
    }
    std::vector<std::string> heard;
    // Filled together with heard, so infos[i] is the user info of the notification named heard[i].
    std::vector<orv::Json> infos;

private:
    // The number is never read; the pointer only identifies this log to the notification center.
    std::shared_ptr<int> target_;
};

// Availability follows the token alone: a fresh credential is unavailable until the test sets
// tokenText, whatever uidText or expiry say.
struct FakeCredential : IKSVShareCredentialInfo {
    std::string uidText, tokenText;
    std::optional<orv::Date> expiry;
    std::string uid() const override { return uidText; }
    std::string token() const override { return tokenText; }
    std::string secret() const override { return ""; }
    std::optional<orv::Date> expired() const override { return expiry; }
    orv::Json extInfo() const override { return nullptr; }
    bool available() const override { return !tokenText.empty(); }
};

// Only the nickname and the image can be set; the other answers are fixed at empty, zero or null.
struct FakeProfile : IKSVShareUserInfo {
    std::string name, image;
    std::string uid() const override { return ""; }
    int32_t gender() const override { return 0; }
    std::string nickname() const override { return name; }
    std::string profileImage() const override { return image; }
    std::string birthday() const override { return ""; }
    std::string verifyReason() const override { return ""; }
    int32_t verifyType() const override { return 0; }
    std::string url() const override { return ""; }
    int32_t followerCount() const override { return 0; }
    int32_t friendCount() const override { return 0; }
    int32_t shareCount() const override { return 0; }
    int32_t level() const override { return 0; }
    orv::Json educations() const override { return nullptr; }
    orv::Json works() const override { return nullptr; }
    std::string aboutMe() const override { return ""; }
    orv::Json sourceData() const override { return nullptr; }
};

// A share wrapper that answers what the test tells it, a turn of the run loop later.
class ScriptedShare : public IKSVShare {
public:
    // Any other value makes getUserInfoWithType answer with no profile and the error text
    // "denied".
    int32_t state = kKSVShareStateSuccess;
    std::shared_ptr<FakeCredential> credential = std::make_shared<FakeCredential>();
    std::shared_ptr<FakeProfile> profile = std::make_shared<FakeProfile>();
    std::optional<std::string> appKey = "3906418825";
    // Each entry is the call's short name and the type, such as "getUserInfo 1" for type 1. Asking
    // for the app key leaves no entry.
    std::vector<std::string> calls;

    void cancelAuthWithType(int32_t type) override {
        calls.push_back("cancelAuth " + std::to_string(type));
    }
    void getUserInfoWithType(int32_t type, UserInfoResult result) override {
        calls.push_back("getUserInfo " + std::to_string(type));
        // State and profile pointer are taken at the time of the call, so a test that changes
        // either field afterwards affects only later calls. The lambda copies these locals and so
        // doesn't need the wrapper to be alive when it runs.
        auto profileNow = profile;
        int32_t stateNow = state;
        orv::dispatchMain([=] {
            if (result)
                result(type, stateNow == kKSVShareStateSuccess ? profileNow : nullptr, stateNow,
                       stateNow == kKSVShareStateSuccess ? std::nullopt
                                                         : std::optional<std::string>("denied"));
        });
    }
    // Answers at once and regardless of state, handing out the shared object itself, so the test's
    // later edits to it are visible to the caller.
    std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type) override {
        calls.push_back("getCredential " + std::to_string(type));
        return credential;
    }
    std::optional<std::string> getAppKeyWithType(int32_t type) override { return appKey; }
};

class LoginTest : public orv::test::LoopTest {
protected:
    // The log level is raised before capturing starts, and the service is started before its
    // address is handed out. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        orv_sdk_registerAll();
        orv::setLogLevel(orv::LogLevel::Debug);
        log.emplace();
        auto& bundle = orv::Bundle::mainBundle();
        consumerKey = bundle.infoString(orv::info_keys::kConsumerKey);
        consumerSecret = bundle.infoString(orv::info_keys::kConsumerSecret);
        ASSERT_FALSE(consumerKey.empty());
        ASSERT_TRUE(service.start());
        // The service needs the same secrets as the kit, since it computes each signature again to
        // compare.
        service.addConsumer(consumerKey, consumerSecret);
        service.addToken(bundle.infoString(orv::info_keys::kDefaultToken),
                         bundle.infoString(orv::info_keys::kDefaultTokenSecret));
        orv::test::installLoginFixtures(service);
        bundle.setInfoValue(orv::info_keys::kLoginHost, service.baseUrl());
        KSVHttpEngine::setApiHost(service.baseUrl());
    }

    // The run loop is drained after the service stops and before the capture ends, so that
    // callbacks still queued run while the log exists.
    void TearDown() override {
        service.stop();
        orv::RunLoop::main().runUntilIdle();
        log.reset();
    }

    // The SDK start's part for the login kit: credentials, then the configured default pair.
    void startKit() {
        auto& bundle = orv::Bundle::mainBundle();
        WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
        WZKLoginManager::setXAuthDefaultToken(bundle.infoString(orv::info_keys::kDefaultToken),
                                              bundle.infoString(orv::info_keys::kDefaultTokenSecret));
        // The environment keeps the consumer pair apart from the login kit, so both are given the
        // same values.
        auto& env = *KSVSdkEnvironment::sharedInstance();
        env.setConsumerKey(consumerKey);
        env.setConsumerSecret(consumerSecret);
    }

    // Starts the kit and waits for its default-token request to end.
    void startKitAndSettle() {
        // Tests that count or inspect requests settle first, or the default-token request could
        // mix with their own.
        startKit();
        ASSERT_TRUE(spin([] { return !WZKLoginManager::sharedInstance()->defaultTokenRequest(); }));
    }

    orv::test::LocalService service;
    std::string consumerKey, consumerSecret;
    // What was logged so far, each line as "tag line".
    std::string logged() const { return log ? log->text() : std::string(); }
    // Optional so that capturing begins in SetUp and ends in TearDown; outside that span logged()
    // returns an empty text.
    std::optional<orv::test::LoggedLines> log;
};

}  // namespace logintest
