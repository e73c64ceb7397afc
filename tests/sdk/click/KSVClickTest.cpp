// The usage-event collector against the local service's collector endpoint and the real user
// defaults file, with the outside kits' recording stand-ins.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <mutex>
#include <map>
#include <regex>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClick.h"
#include "sdk/click/KSVClickPendingList.h"
#include "sdk/click/KSVClickUploader.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/utils/EnDeCoding.h"
#include "support/ChildCase.h"
#include "support/DeepJson.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"
#include "support/service/ClickCollector.h"
#include "support/service/LocalService.h"

using namespace orv::sdk;

namespace {

using orv::Json;

class KSVClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        auto& bundle = orv::Bundle::mainBundle();
        signingKey = bundle.infoString(orv::info_keys::kClickSigningKey);
        ASSERT_EQ(signingKey.size(), 32u);
        bundle.setInfoValue(orv::info_keys::kClickHost, service.baseUrl());
        collector = orv::test::ClickCollector::install(service, signingKey);
        umeng = std::make_shared<orv::RecordingUMengClient>();
        talkingData = std::make_shared<orv::RecordingTalkingDataClient>();
        orv::UMengClient::setShared(umeng);
        orv::TalkingDataClient::setShared(talkingData);
    }
    void TearDown() override {
        // A case that failed half-way may leave its sink, which points into its own frame.
        KSVClick::setLogEnabled(false);
        orv::setLogSink(nullptr);
        service.stop();
    }

    void start(int32_t policy, std::optional<std::string> umengKey = std::nullopt,
               std::optional<std::string> channel = std::string("AppStore")) {
        auto& bundle = orv::Bundle::mainBundle();
        KSVClick::startWithReportPolicy(
            policy, channel, umengKey ? umengKey : bundle.infoString(orv::info_keys::kUmengAppKey),
            bundle.infoString(orv::info_keys::kTalkingDataAppKey));
    }
    bool waitDelivered(const std::string& code, size_t count) {
        return orv::RunLoop::main().runUntil(
            [&] { return collector->deliveredRecords(code).size() >= count; }, orv::test::kWaitBound);
    }
    // Pending records of the collector, by event code.
    std::vector<Json> pending(const std::string& code) {
        std::vector<Json> out;
        for (const Json& r : KSVClick::sharedInstance()->localEventDictArray())
            if (r["basic"]["event_code"] == code) out.push_back(r);
        return out;
    }
    bool waitPending(const std::string& code, size_t count) {
        return orv::RunLoop::main().runUntil([&] { return pending(code).size() >= count; }, orv::test::kWaitBound);
    }

    orv::test::LocalService service;
    std::shared_ptr<orv::test::ClickCollector> collector;
    std::shared_ptr<orv::RecordingUMengClient> umeng;
    std::shared_ptr<orv::RecordingTalkingDataClient> talkingData;
    std::string signingKey;
};

TEST_F(KSVClickTest, PublicAttributesGoOutsidePrivateOnesOnlyToTheCollector) {
    EXPECT_EQ(KSVClick::sharedInstance(), nullptr);
    KSVClick::event("Before_Start", nullptr, nullptr);  // no collector yet: nothing anywhere
    start(0);
    KSVClick::event("Ab_C", [] { return Json{{"k", "a"}}; },
                    [] { return Json{{"k", "b"}, {"X", 1}}; });
    ASSERT_TRUE(waitDelivered("ab_c", 1));

    auto events = umeng->calls("event");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().texts, std::vector<std::string>{"Ab_C"});
    EXPECT_EQ(events.back().attributes, (orv::AnalyticsAttributes{{"k", "a"}}));
    auto tracked = talkingData->calls("trackEvent");
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].texts, std::vector<std::string>{"Ab_C"});
    EXPECT_EQ(tracked[0].attributes, (orv::AnalyticsAttributes{{"k", "a"}}));
    EXPECT_EQ(umeng->appKey(), orv::Bundle::mainBundle().infoString(orv::info_keys::kUmengAppKey));
    EXPECT_EQ(umeng->calls("startWithAppkey")[0].texts[1], "6");

    const Json record = collector->deliveredRecords("ab_c")[0];
    EXPECT_EQ(record["attr"], (Json{{"k", "b"}, {"x", 1}}));
    const Json& basic = record["basic"];
    std::vector<std::string> keys;
    for (auto it = basic.begin(); it != basic.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"device_type", "app_code", "channel_code", "app_ver",
                                              "sdk_ver", "launch_guid", "open_udid", "idfa", "idfv",
                                              "event_code", "event_guid", "event_time",
                                              "device_token"}));  // no "uid" while signed out
    EXPECT_EQ(basic["device_type"], "ios");
    EXPECT_EQ(basic["app_code"], "com.kestrova.orvianta");
    EXPECT_EQ(basic["channel_code"], "AppStore");
    EXPECT_EQ(basic["sdk_ver"], "20131209");
    EXPECT_EQ(basic["device_token"], "");
    EXPECT_TRUE(std::regex_match(basic["event_guid"].get<std::string>(), std::regex("[0-9A-F]{32}")));
    EXPECT_TRUE(std::regex_match(basic["event_time"].get<std::string>(), std::regex("[0-9]+\\.[0-9]{6}")));
    EXPECT_FALSE(basic["open_udid"].get<std::string>().empty());
    EXPECT_EQ(collector->deliveredRecords("before_start").size(), 0u);

    // A signed-in user is carried from then on; an event without attributes gets the default.
    KSVClick::setUserId("42");
    KSVClick::event("plain", nullptr, nullptr);
    ASSERT_TRUE(waitDelivered("plain", 1));
    const Json plain = collector->deliveredRecords("plain")[0];
    EXPECT_EQ(plain["basic"]["uid"], "42");
    EXPECT_EQ(plain["attr"], (Json{{"default", "default"}}));
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey(kKSVClickUserIdKey), "42");
}

TEST_F(KSVClickTest, AnEmptyOutsideKeyRecordsOneErrorInsteadOfTheEvent) {
    start(0, std::string(""));
    EXPECT_FALSE(KSVClick::umengEnabled());
    KSVClick::event("Shop", [] { return Json{{"k", "a"}}; }, nullptr);
    ASSERT_TRUE(waitDelivered("ksvclick_error", 1));
    EXPECT_TRUE(umeng->calls("event").empty());
    EXPECT_TRUE(talkingData->calls("trackEvent").empty());  // the event ended at the first mirror
    const Json error = collector->deliveredRecords("ksvclick_error")[0];
    EXPECT_EQ(error["attr"], (Json{{"error_event_code", "Shop"}, {"error_details", "未开启友盟同步记录事件"}}));
    EXPECT_TRUE(collector->deliveredRecords("shop").empty());
}

TEST_F(KSVClickTest, TheBodyIsSignedAndOnlyPlusIsEscaped) {
    start(0);
    // Runs of "~" put "+" into the Base64 text whatever the alignment.
    KSVClick::event("tilde", [] { return Json{{"v", "~~~~~~~~~ 中文 a/b&c=d"}}; }, nullptr);
    ASSERT_TRUE(waitDelivered("tilde", 1));
    EXPECT_TRUE(collector->rejectedBodies().empty());

    std::string body;
    for (const auto& b : collector->bodies())
        if (collector->decode(b).dump().find("tilde") != std::string::npos) body = b;
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.find('+'), std::string::npos);
    size_t percents = 0, escapedPlus = 0;
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] == '%') {
            ++percents;
            if (body.compare(i, 3, "%2B") == 0) ++escapedPlus;
        }
    EXPECT_GT(escapedPlus, 0u);
    EXPECT_EQ(percents, escapedPlus);

    // The document, rebuilt by hand from the decoded batch, is the body byte for byte.
    std::string text = body.substr(2);
    for (size_t at = text.find("%2B"); at != std::string::npos; at = text.find("%2B", at + 1))
        text.replace(at, 3, "+");
    const Json document = Json::parse(text);
    const std::string data = document["data"];
    const std::string batchText = *base64Decode(data);
    EXPECT_EQ(Json::parse(batchText).dump(), batchText);  // compact JSON
    EXPECT_EQ(document["sign"], md5Encode(data + signingKey));
    EXPECT_EQ(text, "{\"data\":\"" + data + "\",\"sign\":\"" + md5Encode(data + signingKey) + "\"}");
    EXPECT_EQ(service.lastRequest(orv::test::ClickCollector::kPath).method, "POST");
}

TEST_F(KSVClickTest, TheReplyDecidesWhetherTheBatchLeavesThePendingList) {
    start(1);  // nothing goes out by itself
    auto click = KSVClick::sharedInstance();
    struct Case {
        const char* name;
        int ret;
        std::optional<std::string> message;
        std::optional<std::string> raw;
        bool success;
        std::string expectedMessage;
        bool infoEmpty;
    };
    const Case cases[] = {
        {"ret 1", 1, std::nullopt, std::nullopt, true, "", true},
        {"ret 0 with message", 0, std::string("m"), std::nullopt, false, "m", false},
        {"not JSON", 1, std::nullopt, std::string("<html>oops</html>"), false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collector->setRet(c.ret, c.message);
        collector->setRawReply(c.raw);
        Json record = click->packEventDictWithEventCode("case", Json{{"n", c.name}});
        ASSERT_FALSE(record.is_null());
        std::atomic<int> outcome{-1};
        orv::ErrorPtr error;
        click->sendEventDictArrayInBackground(Json::array({record}),
                                              [&](bool ok, orv::ErrorPtr e) {
                                                  error = e;
                                                  outcome = ok ? 1 : 0;
                                              });
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return outcome.load() >= 0; }, orv::test::kWaitBound));
        EXPECT_EQ(outcome.load() == 1, c.success);
        bool stillPending = false;
        for (const Json& p : click->localEventDictArray())
            stillPending |= p["basic"]["event_guid"] == record["basic"]["event_guid"];
        EXPECT_EQ(stillPending, !c.success);
        // The user defaults hold what memory holds, once the list's fold has run (the first
        // one once the launch has settled).
        EXPECT_TRUE(orv::RunLoop::main().runUntil(
            [&] {
                auto stored = orv::UserDefaults::standardUserDefaults().arrayForKey(kKSVClickPendingListKey);
                return stored && *stored == click->localEventDictArray();
            },
            orv::test::kWaitBound));
        if (!c.success) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain, kKSVClickErrorDomain);
            EXPECT_EQ(error->code, 1);
            EXPECT_EQ(error->infoString("message"), c.expectedMessage);
            EXPECT_EQ(error->userInfo->empty(), c.infoEmpty);
        }
    }

    // Appending records that are already pending stores nothing new.
    const size_t before = click->localEventDictArray().size();
    click->addEventDictArray2Local(click->localEventDictArray());
    EXPECT_EQ(click->localEventDictArray().size(), before);
}

TEST_F(KSVClickTest, ThePendingListKeepsTheNewestRecordsUpToItsLimit) {
    start(1);
    auto click = KSVClick::sharedInstance();
    ASSERT_TRUE(waitPending("device", 1));
    Json batch = Json::array();
    for (size_t i = 0; i < kKSVClickPendingLimit + 5; ++i)
        batch.push_back(Json{{"basic", {{"event_code", "bulk"}, {"event_guid", "g" + std::to_string(i)}}}});
    click->addEventDictArray2Local(batch);
    const Json pendingNow = click->localEventDictArray();
    ASSERT_EQ(pendingNow.size(), kKSVClickPendingLimit);
    EXPECT_EQ(pendingNow.front()["basic"]["event_guid"], "g5");
    EXPECT_EQ(pendingNow.back()["basic"]["event_guid"],
              "g" + std::to_string(kKSVClickPendingLimit + 4));
}

TEST_F(KSVClickTest, EventsRecordedWhileTheCollectorIsDownArriveOnceWhenItIsBack) {
    // The collector's diagnostics tell when each upload is over.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    orv::setLogSink([&](orv::LogLevel, const std::string&, const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    KSVClick::setLogEnabled(true);
    auto linesWith = [&](const char* text) {
        std::lock_guard lock(linesMutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    auto leftoverFailures = [&] { return linesWith("上次启动遗留的事件发送失败"); };

    start(0);
    ASSERT_TRUE(waitDelivered("device", 1));
    service.stop();  // out of reach: every upload fails in transport
    KSVClick::event("offline_one", nullptr, nullptr);
    KSVClick::event("offline_two", nullptr, nullptr);
    // Kept as soon as they are recorded, before their uploads are over.
    EXPECT_EQ(pending("offline_one").size() + pending("offline_two").size(), 2u);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return linesWith("[failed]") == 2; }, orv::test::kWaitBound));

    // The next start's leftover batch fails too, out of reach and then refused: it is kept,
    // not dropped.
    start(0);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return leftoverFailures() == 1; }, orv::test::kWaitBound));
    collector->setRet(0, std::string("busy"));
    // Back on a port of its own: the old one may have been taken meanwhile by another program.
    ASSERT_TRUE(service.start());
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kClickHost, service.baseUrl());
    start(0);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return leftoverFailures() == 2; }, orv::test::kWaitBound));
    KSVClick::setLogEnabled(false);
    orv::setLogSink(nullptr);
    EXPECT_EQ(pending("offline_one").size() + pending("offline_two").size(), 2u);

    collector->setRet(1);
    start(0);
    ASSERT_TRUE(waitDelivered("offline_two", 1));
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return KSVClick::sharedInstance()->localEventDictArray().empty(); }, orv::test::kWaitBound));
    std::map<std::string, int> seen;
    for (const Json& r : collector->deliveredRecords()) ++seen[r["basic"]["event_guid"]];
    for (const auto& [guid, times] : seen) EXPECT_EQ(times, 1) << guid;
    EXPECT_EQ(collector->deliveredRecords("offline_one").size(), 1u);
}

// A start takes for leftovers the pending records that no upload is still on: a delivered
// batch counts as under way until its outcome has taken it off the pending list, a failed one
// no longer once its failure is told (else a start right then would pass its records over).
TEST_F(KSVClickTest, ABatchIsUnderWayUntilItsOutcomeOnlyWhenItArrived) {
    KSVClickUploader uploader("KSVClickTest.sending");
    for (int ret : {1, 0}) {
        SCOPED_TRACE(ret);
        collector->setRet(ret);
        std::atomic<int> queuedWhenTold{-1};
        const Json record{{"basic", {{"event_code", "batch"}, {"event_guid", "g" + std::to_string(ret)}}}};
        uploader.upload(Json::array({record}), [&](const KSVClickUploader::Outcome&, const Json&) {
            queuedWhenTold = int(uploader.queuedRecords().size());
        });
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return queuedWhenTold.load() >= 0; }, orv::test::kWaitBound));
        EXPECT_EQ(queuedWhenTold.load(), ret == 1 ? 1 : 0);
    }
}

// An event larger than any the application makes (an attribute of megabytes) is neither kept
// nor sent: it would cost every later launch its replay and the collector its upload. The
// events around it go as ever.
TEST_F(KSVClickTest, AnEventLargerThanAnEventMayBeIsNeitherKeptNorSent) {
    start(0);
    ASSERT_TRUE(waitDelivered("device", 1));
    orv::test::LogCapture log;
    KSVClick::event("huge", [] { return Json{{"text", std::string(KSVClickPendingList::kMaxRecordBytes, 'x')}}; },
                    nullptr);
    KSVClick::event("after", nullptr, nullptr);
    ASSERT_TRUE(waitDelivered("after", 1));
    EXPECT_TRUE(collector->deliveredRecords("huge").empty());
    for (const Json& record : KSVClick::sharedInstance()->localEventDictArray())
        EXPECT_NE(record["basic"]["event_code"], "huge");
    EXPECT_EQ(log.linesWith({"more than an event may be"}).size(), 1u) << orv::test::joinLines(log.lines());
}

// An upload that takes long (here held by the collector) blocks no thread: the process could
// end at once. The events queued behind it are kept from the moment they are recorded (a kill
// meanwhile: the test below) and reach the defaults file without waiting for the upload.
TEST_F(KSVClickTest, EventsBehindASlowUploadAreKeptAndNoThreadWaitsForIt) {
    using orv::test::ClickCollector;
    start(0);
    ASSERT_TRUE(waitDelivered("device", 1));
    service.hold(ClickCollector::kPath);
    KSVClick::event("first", nullptr, nullptr);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return service.heldCount(ClickCollector::kPath) == 1; }, orv::test::kWaitBound));
    KSVClick::event("second", nullptr, nullptr);
    KSVClick::event("third", nullptr, nullptr);

    EXPECT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));  // not a worker waits for the main loop
    // The file, written by the list's fold (the first one once the launch has settled).
    auto keptOnDisk = [] {
        const Json onDisk = orv::PropertyList::readJsonFile(orv::UserDefaults::standardUserDefaults().path());
        std::vector<std::string> kept;
        for (const Json& record : onDisk.value(kKSVClickPendingListKey, Json::array()))
            kept.push_back(record["basic"]["event_code"]);
        return kept;
    };
    const std::vector<std::string> all{"first", "second", "third"};
    EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return keptOnDisk() == all; }, orv::test::kWaitBound))
        << testing::PrintToString(keptOnDisk());

    service.release(ClickCollector::kPath);
    ASSERT_TRUE(waitDelivered("third", 1));
    EXPECT_EQ(collector->deliveredRecords("first").size(), 1u);
    EXPECT_EQ(collector->deliveredRecords("second").size(), 1u);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([] { return KSVClick::sharedInstance()->localEventDictArray().empty(); }, orv::test::kWaitBound));
}

// A process killed (SIGKILL) at once after a push was recorded: the record was in the pending
// list's journal before the call that made it returned, and the next use of the list replays
// it. Each run is a process of its own on a home of its own.
ORV_CHILD_CASE(PushRecordedThenKilled) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_KILLED_HOME"), 1);
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kClickHost, std::getenv("ORV_KILLED_COLLECTOR"));
    // Policy 1: records wait in the pending list for the next start.
    const auto& bundle = orv::Bundle::mainBundle();
    KSVClick::startWithReportPolicy(1, std::string("AppStore"), bundle.infoString(orv::info_keys::kUmengAppKey),
                                    bundle.infoString(orv::info_keys::kTalkingDataAppKey));
    KSVMessageCenter::sharedInstance()->eventPushClick(
        "ok", Json{{"aps", {{"alert", "hello"}}}, {"command", "open"}});
    ::kill(::getpid(), SIGKILL);
}

TEST_F(KSVClickTest, APushRecordedRightBeforeAKillIsKept) {
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const std::string home = orv::joinPath(orv::Sandbox::temporaryDirectory(), "killed-" + std::to_string(run));
        ASSERT_EQ(orv::makeDirectories(home), nullptr);
        // -1: no exit status, the child ended by its kill.
        EXPECT_EQ(orv::test::runChildCase("PushRecordedThenKilled",
                                          {{"ORV_KILLED_HOME", home}, {"ORV_KILLED_COLLECTOR", service.baseUrl()}}),
                  -1);
        // The next launch's list, on what the killed one left (its folds are not run).
        KSVClickPendingList left(kKSVClickPendingListKey, kKSVClickPendingLimit,
                                 std::make_shared<orv::UserDefaults>(
                                     orv::joinPath(home, "Library/Preferences/orvianta.plist")),
                                 [](std::function<void()>) {});
        std::vector<Json> pushes;
        for (const Json& record : left.records())
            if (record["basic"]["event_code"] == "ksvsdk_push") pushes.push_back(record);
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_EQ(pushes[0]["attr"], (Json{{"click", "ok"}, {"alert", "hello"}, {"command", "open"}}));
    }
}

// A reply nested far deeper than any reader accepts fails the upload like any reply that is
// not the collector's answer; the records stay pending and arrive with the next start.
TEST_F(KSVClickTest, ADeeplyNestedReplyFailsTheUploadAndKeepsTheRecords) {
    start(1);
    auto click = KSVClick::sharedInstance();
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        collector->setRawReply(orv::test::deeplyNestedJson(orv::test::kHostileDepth, objects));
        Json record = click->packEventDictWithEventCode("deep", Json::object());
        std::atomic<int> outcome{-1};
        orv::ErrorPtr error;
        click->sendEventDictArrayInBackground(Json::array({record}), [&](bool ok, orv::ErrorPtr e) {
            error = e;
            outcome = ok ? 1 : 0;
        });
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return outcome.load() >= 0; }, orv::test::kWaitBound));
        EXPECT_EQ(outcome.load(), 0);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, kKSVClickErrorDomain);
    }
    EXPECT_EQ(pending("deep").size(), 2u);
    collector->setRawReply(std::nullopt);
    start(1);
    ASSERT_TRUE(waitDelivered("deep", 2));
}

TEST_F(KSVClickTest, BackgroundEndsTheVisitAndOpenPagesWhichComeBackWithANewVisit) {
    orv::Clock::setNow(1000);
    start(1);
    auto click = KSVClick::sharedInstance();
    const std::string firstVisit = click->launch_guid();
    KSVClick::beginLogPageView("A");
    orv::Clock::advance(2);
    KSVClick::beginLogPageView("B");
    KSVClick::endLogPageView("never begun");  // nothing
    orv::Clock::advance(3);
    orv::NotificationCenter::defaultCenter().post(kKSVClickWillResignActiveNotification);
    ASSERT_TRUE(waitPending("page", 2));
    ASSERT_TRUE(waitPending("launch", 1));
    EXPECT_EQ(pending("launch")[0]["attr"],
              (Json{{"duration", "5.000000"}, {"launch_time", "1000.000000"}}));
    std::map<std::string, std::string> durations;
    for (const Json& p : pending("page")) {
        durations[p["attr"]["name"]] = p["attr"]["duration"];
        EXPECT_EQ(p["attr"]["start"], "1005.000000");  // when the view ended
    }
    EXPECT_EQ(durations, (std::map<std::string, std::string>{{"A", "5.000000"}, {"B", "3.000000"}}));
    EXPECT_TRUE(click->pageViewingNames().empty());
    EXPECT_EQ(umeng->calls("endLogPageView").size(), 1u);  // the collector ends them unmirrored

    orv::NotificationCenter::defaultCenter().post(kKSVClickDidBecomeActiveNotification);
    EXPECT_NE(click->launch_guid(), firstVisit);
    auto reopened = click->pageViewingNames();
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, (std::vector<std::string>{"A", "B"}));

    // The same name begun twice and ended once ends the later one.
    KSVClick::beginLogPageView("A");
    orv::Clock::advance(1);
    KSVClick::endLogPageView("A");
    ASSERT_TRUE(waitPending("page", 3));
    EXPECT_EQ(pending("page")[2]["attr"]["duration"], "1.000000");
    EXPECT_EQ(click->pageViewingNames().size(), 2u);
}

TEST_F(KSVClickTest, DeviceFactsAndPushTokenAreSentWhenNewOrChanged) {
    start(0);
    ASSERT_TRUE(waitDelivered("device", 1));
    Json device = collector->deliveredRecords("device")[0]["attr"];
    EXPECT_EQ(device["first"], "1");
    for (const char* key : {"time_zone", "country_code", "language_code", "sys_ver", "device_model",
                            "identifier_for_vendor", "adid", "mac"})
        EXPECT_TRUE(device.contains(key)) << key;
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return defaults.dictionaryForKey(kKSVClickDeviceInfoKey).has_value(); }, orv::test::kWaitBound));

    auto click = KSVClick::sharedInstance();
    click->eventDeviceInfoIfChanged();  // unchanged: nothing
    Json changed = *defaults.dictionaryForKey(kKSVClickDeviceInfoKey);
    changed["time_zone"] = "Somewhere/Else";
    defaults.setObject(changed, kKSVClickDeviceInfoKey);
    click->eventDeviceInfoIfChanged();
    ASSERT_TRUE(waitDelivered("device", 2));
    EXPECT_EQ(collector->deliveredRecords("device").size(), 2u);
    EXPECT_EQ(collector->deliveredRecords("device")[1]["attr"]["first"], "0");

    const uint8_t token[] = {0x0a, 0xbc, 0xff, 0x01};
    KSVClick::eventDeviceTokenIfChanged(token);
    ASSERT_TRUE(waitDelivered("device_token", 1));
    EXPECT_EQ(collector->deliveredRecords("device_token")[0]["attr"],
              (Json{{"device_token", "0abcff01"}, {"first", "1"}}));
    auto labels = umeng->calls("event");
    EXPECT_EQ(labels.back().texts, (std::vector<std::string>{"device_token", "首次"}));
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return click->device_token() == "0abcff01"; }, orv::test::kWaitBound));
    KSVClick::eventDeviceTokenIfChanged(token);  // the same token again: nothing
    KSVClick::event("after_token", nullptr, nullptr);
    ASSERT_TRUE(waitDelivered("after_token", 1));
    EXPECT_EQ(collector->deliveredRecords("after_token")[0]["basic"]["device_token"], "0abcff01");
    EXPECT_EQ(collector->deliveredRecords("device_token").size(), 1u);
}

TEST_F(KSVClickTest, OnlyTheFirstLocationFixOfTheRunIsRecorded) {
    start(1);
    EXPECT_EQ(umeng->calls("event").back().texts, (std::vector<std::string>{"gps", "待定"}));
    auto click = KSVClick::sharedInstance();
    orv::AnalyticsLocation fix;
    fix.latitude = 39.5;
    fix.longitude = 116.25;
    click->locationManagerDidUpdateLocations({fix});
    click->locationManagerDidUpdateLocations({fix});
    ASSERT_TRUE(waitPending("gps", 1));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(pending("gps").size(), 1u);
    EXPECT_EQ(pending("gps")[0]["attr"]["latitude"], "39.500000");
    EXPECT_EQ(pending("gps")[0]["attr"]["longitude"], "116.250000");
    EXPECT_EQ(talkingData->calls("setLatitude").size(), 1u);
}

TEST(KSVClickChannelTest, AppStoreChannelsAreSentEmpty) {
    const std::pair<const char*, const char*> cases[] = {
        {"App Store", ""}, {"apple store", ""}, {"APP STORE", ""}, {"AppStore", "AppStore"},
        {"91", "91"}};
    for (const auto& [given, sent] : cases) {
        KSVClick::startWithReportPolicy(7, std::string(given), "", "");  // 7 records nothing
        EXPECT_EQ(KSVClick::sharedInstance()->channel_code(), sent) << given;
    }
    KSVClick::startWithReportPolicy(7, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(KSVClick::sharedInstance()->channel_code(), "");
}

TEST(KSVClickCodecTest, Base64AndIdentifiers) {
    const std::string text = "any carnal pleas";
    EXPECT_EQ(KSVClick::baseEncode(text.data(), 1, nullptr, true), "YQ==");
    EXPECT_EQ(KSVClick::baseEncode(text.data(), 2, nullptr, false), "YW4");
    EXPECT_EQ(KSVClick::baseEncode(text.data(), text.size(), nullptr, true),
              "YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_TRUE(std::regex_match(KSVClick::GetUUID(), std::regex("[0-9A-F]{32}")));
    EXPECT_NE(KSVClick::GetUUID(), KSVClick::GetUUID());
    KSVClick click;
    EXPECT_EQ(click.getUTCFormateDate(0), "1970-01-01 00:00:00");
    EXPECT_EQ(click.getSigningWithString("ab", "c"), md5Encode("abc"));
}

}  // namespace
