// The message center against the local service's message paths: pulls, the kept list and read flags
// in real property-list files, feedback, token registration and push payloads.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "../engine/EngineTestSupport.h"
#include "RecordingApplicationPlatform.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/message/MSMessage.h"
#include "sdk/message/ShareJump.h"
#include "support/StoreDamage.h"
#include "support/service/MessageFixtures.h"

using namespace orv::sdk;

namespace {

using orv::Json;
using orv::test::MessageFixtures;

// Builds one message as the service would list it. There is no "is_read" key, so a read state seen
// in a test comes from the center or its files, not from the reply.
Json message(const std::string& id, const std::string& timestamp,
             const std::string& type = "system") {
    return {{"msg_id", id},
            {"msg_type", type},
            {"msg_content", "text " + id},
            {"timestamp", timestamp}};
}

// Keeps the order of the list, so one comparison checks both which messages are held and how they
// are sorted.
std::vector<std::string> timestamps(const KSVMessageCenter::MessageList& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->timestamp());
    return out;
}

using RecordingPlatform = messagetest::RecordingApplicationPlatform;

// Each case gets a service with the message paths installed, a center without earlier files and a
// counter of its announcements.
class MessageCenterTest : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        fixtures = MessageFixtures::install(service);
        // Cases sharing a process share its home folder.
        EXPECT_EQ(orv::removeItem(KSVMessageCenter::messageListPath()), nullptr);
        EXPECT_EQ(orv::removeItem(KSVMessageCenter::readFlagsPath()), nullptr);
        // Made after the two removals, because a new center takes up whatever list and read flags
        // the files hold. A leftover list would also put "last_timestamp" into a first pull.
        center = std::make_shared<KSVMessageCenter>();
        // Counts the unread-count notification; the cases expect one for each finished pull,
        // failed pulls included.
        orv::NotificationCenter::defaultCenter().addObserver(
            orv::WeakReference(center), kKSVMessageCenterUnreadMessageCountInMessageCenterDidChange,
            [this](const orv::Notification&) { ++changes; });
    }

    // Pulls and waits; the outcome of the block.
    bool pull(KSVMessageCenter& c, KSVMessageCenter::MessageList* fresh = nullptr,
              orv::ErrorPtr* error = nullptr) {
        // The block writes to these locals by reference, so pull has to wait for it before it
        // returns.
        bool done = false, ok = false;
        c.requestMessageMoreListCompletion(
            [&](bool success, const KSVMessageCenter::MessageList& list, const orv::ErrorPtr& e) {
                done = true;
                ok = success;
                if (fresh) *fresh = list;
                if (error) *error = e;
            });
        // An EXPECT and not an ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. If the wait fails, ok is still false and the caller's own check fails
        // too.
        EXPECT_TRUE(spin([&] { return done; }));
        return ok;
    }

    std::shared_ptr<MessageFixtures> fixtures;
    std::shared_ptr<KSVMessageCenter> center;
    // Not reset between pulls; a case that makes earlier pulls compares with a value saved before.
    int changes = 0;
};

TEST_F(MessageCenterTest, PullsNewerMessagesKeepsThemSortedAndAsksFromTheNewest) {
    fixtures->setMessages(Json::array({message("a", "15")}));
    ASSERT_TRUE(pull(*center));
    auto first = service.lastRequest(MessageFixtures::kGetPath);
    EXPECT_EQ(first.param("msg_type"), "all");
    // An empty center has no newest message to ask from, so the parameter is left out altogether
    // and not sent empty.
    EXPECT_FALSE(first.hasParam("last_timestamp"));

    // The service answers what it holds for that time; here three more, one of them older.
    fixtures->setFilterByTimestamp(false);
    fixtures->setMessages(
        Json::array({message("d", "30"), message("b", "10"), message("c", "20")}));
    KSVMessageCenter::MessageList fresh;
    ASSERT_TRUE(pull(*center, &fresh));
    EXPECT_EQ(service.lastRequest(MessageFixtures::kGetPath).param("last_timestamp"), "15");
    // The block receives the new messages in the order of the reply, 30, 10, 20. Sorting applies
    // to the center's own list below, where the older "10" goes in before the "15" already held.
    EXPECT_EQ(timestamps(fresh), (std::vector<std::string>{"30", "10", "20"}));
    EXPECT_EQ(timestamps(center->arrayMessage()),
              (std::vector<std::string>{"10", "15", "20", "30"}));
    EXPECT_EQ(changes, 2);

    // The list survives in its file, and the next pull asks from the newest.
    auto reloaded = std::make_shared<KSVMessageCenter>();
    // No pull has run on this center, so these four messages can come only from the file.
    EXPECT_EQ(timestamps(reloaded->arrayMessage()),
              (std::vector<std::string>{"10", "15", "20", "30"}));
    // An empty reply is enough here, as only the request is looked at. It must carry 30, the
    // highest time, not 15 from the first pull.
    fixtures->setMessages(Json::array());
    ASSERT_TRUE(pull(*reloaded));
    EXPECT_EQ(service.lastRequest(MessageFixtures::kGetPath).param("last_timestamp"), "30");
}

// What counts as the same message depends on the type as well as the id. The two "a" entries
// differ only in type and both stay, so three messages sent twice make six arrivals and three kept
// entries, in memory and in the file.
TEST_F(MessageCenterTest, AMessageTheServiceSendsAgainIsKeptOnce) {
    fixtures->setFilterByTimestamp(false);
    fixtures->setMessages(
        Json::array({message("a", "15"), message("a", "15", "feedback"), message("b", "16")}));
    ASSERT_TRUE(pull(*center));
    ASSERT_TRUE(pull(*center));
    EXPECT_EQ(center->arrayMessage().size(), 3u);
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 3);
    EXPECT_EQ(orv::PropertyList::readJsonFile(KSVMessageCenter::messageListPath()).size(), 3u);
}

TEST_F(MessageCenterTest, TheKeptListHoldsTheNewestThousandOfAFloodOnce) {
    fixtures->setFilterByTimestamp(false);
    // More than the list keeps, each sent twice, the later copy with other text.
    const size_t sent = kMSMaxKeptMessages + 500;
    Json flood = Json::array();
    // Starting at 100000 gives the times the same number of digits, so sorting them as text or as
    // numbers gives the same order and the expected ends of the list are plain sums.
    for (size_t i = 0; i < sent; ++i) flood.push_back(message("m" + std::to_string(i), std::to_string(100000 + i)));
    for (size_t i = 0; i < sent; ++i) {
        Json again = message("m" + std::to_string(i), std::to_string(100000 + i));
        again["msg_content"] = "again";
        flood.push_back(again);
    }
    fixtures->setMessages(flood);
    KSVMessageCenter::MessageList fresh;
    ASSERT_TRUE(pull(*center, &fresh));
    // The block's list has duplicates merged but is not cut to the limit: two copies of each
    // message arrive, and one of each is handed over, including the 500 that the kept list drops.
    EXPECT_EQ(fresh.size(), sent);
    const auto& kept = center->arrayMessage();
    ASSERT_EQ(kept.size(), kMSMaxKeptMessages);
    // The oldest are dropped. The indices run from 0, so with 500 too many the first survivor is
    // number 500, with time 100500.
    EXPECT_EQ(kept.front()->timestamp(), std::to_string(100000 + sent - kMSMaxKeptMessages));
    EXPECT_EQ(kept.back()->timestamp(), std::to_string(100000 + sent - 1));
    // When one reply holds two copies of a message, the later copy's text wins.
    EXPECT_EQ(kept.back()->msgContent(), "again");
    EXPECT_EQ(orv::PropertyList::readJsonFile(KSVMessageCenter::messageListPath()).size(), kMSMaxKeptMessages);
}

// `levels` arrays nested inside one another around a text.
Json nested(int levels) {
    Json value = "core";
    for (int i = 0; i < levels; ++i) value = Json::array({std::move(value)});
    return value;
}

TEST_F(MessageCenterTest, ADeeplyNestedMessageIsStoredAndReadBackWithTheOthers) {
    // As deep as a reply may carry it: the reply adds four levels above the message's own.
    Json deep = message("deep", "20");
    // The 5 is the four levels of the reply plus one for the message's own dictionary: 4 + 1 +
    // (limit - 5) lands exactly on the limit, so one more array would be too deep for the reply.
    deep["extra"] = nested(orv::kMaxNestingDepth - 5);
    fixtures->setMessages(Json::array({message("a", "10"), deep}));
    ASSERT_TRUE(pull(*center));
    ASSERT_EQ(center->arrayMessage().size(), 2u);
    // Index 0 is the message with time 10, as the list is sorted. Setting its flag lets the reload
    // below check the read state along with the deep message.
    center->setMessage(center->arrayMessage()[0], true);

    // The next start reads the whole list back, read flag included.
    auto reloaded = std::make_shared<KSVMessageCenter>();
    ASSERT_EQ(timestamps(reloaded->arrayMessage()), (std::vector<std::string>{"10", "20"}));
    EXPECT_TRUE(reloaded->arrayMessage()[0]->isRead());
    // Both sides are dereferenced to compare the dictionaries by content, so every level of the
    // nested value has to survive the file.
    EXPECT_EQ(*reloaded->arrayMessage()[1]->source(), *center->arrayMessage()[1]->source());

    // A message the file could not hold back is left out of it, and the save says so.
    Json deeper = message("deeper", "30");
    // The arrays alone use up the whole limit here, and the message's dictionary around them takes
    // it past.
    deeper["extra"] = nested(orv::kMaxNestingDepth);
    // arrayMessage() gives access to the center's own list, so a message can be put there without
    // a pull and is then part of the next save.
    reloaded->arrayMessage().push_back(reloaded->messageWithDictionary(deeper));
    orv::ErrorPtr error = reloaded->saveArrayMessage();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kMSErrorMessageNotStorable);
    // The error does not cost the other messages: a new center still reads 10 and 20 from the
    // file.
    EXPECT_EQ(timestamps(std::make_shared<KSVMessageCenter>()->arrayMessage()),
              (std::vector<std::string>{"10", "20"}));
}

TEST_F(MessageCenterTest, ReadFlagsAreWrittenOnlyWhenTheyChangeAndSurviveAResend) {
    fixtures->setMessages(Json::array({message("a", "15"), message("b", "16")}));
    ASSERT_TRUE(pull(*center));
    // The front of the list is "a", because 15 sorts before 16.
    auto a = center->getMessageListByMsgType("system").front();
    center->setMessage(a, true);
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 1);
    const std::string flags = KSVMessageCenter::readFlagsPath();
    ASSERT_TRUE(orv::fileExists(flags));

    // With the file gone, its existence afterwards shows whether a call wrote it. Setting the same
    // value again must leave it absent, while a real change to unread must bring it back.
    ASSERT_EQ(orv::removeItem(flags), nullptr);
    center->setMessage(a, true);
    EXPECT_FALSE(orv::fileExists(flags)) << "marking read again must not write the file";
    center->setMessage(a, false);
    EXPECT_TRUE(orv::fileExists(flags));
    // Leaves "a" recorded as read in the flags file, which the rest of the case relies on.
    center->setMessage(a, true);

    // The list file is lost; the service sends the message again without "is_read".
    ASSERT_EQ(orv::removeItem(KSVMessageCenter::messageListPath()), nullptr);
    // This center has the flags file but no list. It therefore asks without a time and gets both
    // messages again, and the read state of "a" can come only from the flags.
    auto fresh = std::make_shared<KSVMessageCenter>();
    ASSERT_TRUE(pull(*fresh));
    EXPECT_FALSE(service.lastRequest(MessageFixtures::kGetPath).hasParam("last_timestamp"));
    // The second argument true narrows the list to read messages, so "b" is not in it.
    ASSERT_EQ(fresh->getMessageListByMsgType("system", true).size(), 1u);
    EXPECT_EQ(fresh->getMessageListByMsgType("system", true).front()->msgId(), "a");
    EXPECT_EQ(fresh->getUnreadMessageCountInMessageCenter(), 1);
}

TEST_F(MessageCenterTest, DamagedListsAreSetAsideWithALineAndTheNextSaveWritesSoundOnes) {
    fixtures->setMessages(Json::array({message("a", "15"), message("b", "16")}));
    ASSERT_TRUE(pull(*center));
    center->setMessage(center->getMessageListByMsgType("system").front(), true);
    const std::string list = KSVMessageCenter::messageListPath();
    const std::string flags = KSVMessageCenter::readFlagsPath();
    orv::test::damageStoreFile(list, orv::test::StoreDamage::Half);
    orv::test::damageStoreFile(flags, orv::test::StoreDamage::Folder);

    // Capturing has to begin before the next center is made, since the lines about the damaged
    // files are written while it takes them up.
    orv::test::LogCapture log;
    auto restarted = std::make_shared<KSVMessageCenter>();
    // Damage to either file leaves that part empty; the center is still usable and can pull again.
    EXPECT_TRUE(restarted->arrayMessage().empty());
    EXPECT_TRUE(restarted->isReadMessages().empty());
    EXPECT_EQ(log.linesWith({list, "damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({flags, "damaged"}).size(), 1u) << orv::test::joinLines(log.lines());

    // The pull starts from the newest again and saves sound files that read back.
    ASSERT_TRUE(pull(*restarted));
    EXPECT_FALSE(service.lastRequest(MessageFixtures::kGetPath).hasParam("last_timestamp"));
    // The back of the list is "16", the message that was not read before the damage.
    restarted->setMessage(restarted->getMessageListByMsgType("system").back(), true);
    auto again = std::make_shared<KSVMessageCenter>();
    EXPECT_EQ(timestamps(again->arrayMessage()), (std::vector<std::string>{"15", "16"}));
    // The unread one is now "15". Its flag was lost with the damaged file; had that flag survived,
    // both messages would be read and the count would be 0.
    EXPECT_EQ(again->getUnreadMessageCountInMessageCenter(), 1);
    // Nothing more about the two files (other parts may log meanwhile, a sign-in's token).
    EXPECT_EQ(log.linesWith({list}).size() + log.linesWith({flags}).size(), 2u) << orv::test::joinLines(log.lines());
}

TEST_F(MessageCenterTest, FeedbackArrivesThroughThePullAndTheBadgeIgnoresTheUsersOwn) {
    fixtures->setMessages(Json::array({message("r1", "10", "feedback")}));
    bool done = false, ok = false;
    // The case never calls pull itself: sending the feedback also fetches messages, which is how
    // both "r1" and the new text reach the center.
    center->sendFeedBackMessage("地图打不开", [&](bool success, const orv::ErrorPtr&) {
        done = true;
        ok = success;
    });
    // The list is checked right after this wait, so the block must not run until the center has
    // taken in the pulled messages.
    ASSERT_TRUE(spin([&] { return done; }));
    EXPECT_TRUE(ok);
    auto posted = service.lastRequest(MessageFixtures::kPostPath);
    EXPECT_EQ(posted.param("msg_type"), "feedback");

    auto feedback = center->getMessageListByMsgType("feedback");
    // One is the service's "r1" and the other the text just sent, which is newer and so comes
    // last.
    ASSERT_EQ(feedback.size(), 2u);
    auto own = std::dynamic_pointer_cast<MSMessageFeedback>(feedback.back());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->fromUser());
    EXPECT_EQ(own->msgContent(), "地图打不开");
    // The user's own text is unread like any new message, yet it is left out of the message center
    // list and the badge. Both therefore give 1, for "r1", and not 2.
    EXPECT_FALSE(own->isRead());
    EXPECT_EQ(center->getMessageListInMessageCenter().size(), 1u);
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 1);
}

TEST_F(MessageCenterTest, FailedPullsLeaveTheListAndStillAnnounce) {
    fixtures->setMessages(Json::array({message("a", "15")}));
    ASSERT_TRUE(pull(*center));
    // Taken after the successful pull, so that the checks below count only the failed ones.
    const int before = changes;

    // The three ways to fail give different errors: the service's own rc is passed on as the code,
    // a malformed list has the message domain, and an HTTP 500 shows up as code 10000, not as 500.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string domain;
        int64_t code;
    };
    std::vector<Case> cases = {
        {"service error", [&] { service.setRc(MessageFixtures::kGetPath, 7, "忙"); },
         "KSVErrorDomain", 7},
        {"list not an array",
         [&] {
             service.clearBehaviours(MessageFixtures::kGetPath);
             service.setRawBody(MessageFixtures::kGetPath, R"({"rc":0,"data":{"list":{}}})");
         },
         kMSErrorDomain, kMSErrorListNotArray},
        {"HTTP status",
         [&] {
             service.clearBehaviours(MessageFixtures::kGetPath);
             service.setStatus(MessageFixtures::kGetPath, 500);
         },
         "KSVErrorDomain", 10000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs just before its own pull and not while the table is built. The cases share one
        // service, so the later ones first clear what the case before them set up.
        c.arrange();
        orv::ErrorPtr error;
        EXPECT_FALSE(pull(*center, nullptr, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(timestamps(center->arrayMessage()), std::vector<std::string>{"15"});
        // One announcement for each failed pull: before + 1 after the first case, before + 3 after
        // the third.
        EXPECT_EQ(changes, before + ++n);
    }
}

TEST_F(MessageCenterTest, RegistersTheTokenAsHexDigits) {
    // Includes bytes below 0x10, which must keep their leading zero: 0x0a becomes "0a" and 0x06
    // becomes "06", so 8 bytes give 16 digits.
    const uint8_t bytes[] = {0x0a, 0x1b, 0x2c, 0x3d, 0xe4, 0xf5, 0x06, 0x70};
    center->registerDeviceToken(bytes, Json());
    ASSERT_TRUE(spin([&] { return service.requestCount(MessageFixtures::kRegPath) == 1; }));
    auto request = service.lastRequest(MessageFixtures::kRegPath);
    EXPECT_EQ(request.param("device_token"), "0a1b2c3de4f50670");
    EXPECT_TRUE(request.hasParam("device_model"));
    EXPECT_EQ(KSVSdkEnvironment::sharedInstance()->pushDeviceToken(), "0a1b2c3de4f50670");

    // An empty token must not be sent. The main loop is drained before the count is compared, so
    // that work queued there has had its turn.
    center->registerDeviceToken({}, Json());
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(MessageFixtures::kRegPath), 1u);
}

// ---- Push payloads --------------------------------------------------------------------------

class PushTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<RecordingPlatform>();
        // The platform is shared by the whole process, so TearDown takes it away again; otherwise
        // a later test would reach this case's recorder.
        KSVApplicationPlatform::setShared(platform);
        center = std::make_shared<KSVMessageCenter>();
        // The return value says whether the block took the URL. When it is false, the center goes
        // on to the platform, which the test of the schemes depends on.
        center->setBlockCanHandlePushNotificationUrl([this](const std::string& url) {
            urls.push_back(url);
            return takeUrls;
        });
        center->setBlockCanHandlePushNotificationJumpValues(
            [this](const std::string& first, const std::vector<std::string>& others) {
                values.push_back(first);
                values.insert(values.end(), others.begin(), others.end());
                // Marks the end of one call, so that "3,12,7" in a single call reads 3, 12, 7, |
                // and can't be confused with three calls.
                values.push_back("|");
                return true;
            });
        center->setBlockCanHandlePushNotificationJump(
            [this](const std::string& type, const Json& params) {
                jumps.push_back({type, params});
                return true;
            });
    }
    void TearDown() override { KSVApplicationPlatform::setShared(nullptr); }

    std::shared_ptr<RecordingPlatform> platform;
    std::shared_ptr<KSVMessageCenter> center;
    std::vector<std::string> urls, values;
    std::vector<std::pair<std::string, Json>> jumps;
    // Read at each call of the block, so a test can change it after SetUp.
    bool takeUrls = true;
};

TEST_F(PushTest, WhileActiveTheAlertAsksAndItsButtonRunsTheCommands) {
    // The "url:" inside the query checks that only the leading prefix is cut off. "command" and
    // "j" are handled independently, so one payload can run both.
    Json payload = {{"aps", {{"alert", {{"body", "新攻略上线"}}}}},
                    {"command", "url:orvianta://guide?id=7&x=url:y"},
                    {"j", "3,12,7"}};
    center->processRemoteNotificationWithCommand(payload, false);
    ASSERT_EQ(platform->alerts.size(), 1u);
    // The recorder lists title, text and then the buttons. The title and the confirm button are
    // defaults here, as the payload names neither.
    EXPECT_EQ(platform->alerts[0],
              (std::vector<std::string>{"收到远程通知!", "新攻略上线", "取消", "确定"}));
    EXPECT_TRUE(center->remoteMessageWaitForAlertView());
    EXPECT_TRUE(urls.empty());

    // Buttons count from 0 in the order shown, so 0 is cancel and 1 confirms.
    platform->pendingAnswer(0);  // cancel keeps the payload
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(center->remoteMessageWaitForAlertView());

    // Confirming runs the kept commands and then drops the payload, so they can't run a second
    // time from it.
    platform->pendingAnswer(1);
    EXPECT_EQ(urls, std::vector<std::string>{"orvianta://guide?id=7&x=url:y"});
    EXPECT_EQ(values, (std::vector<std::string>{"3", "12", "7", "|"}));
    EXPECT_FALSE(center->remoteMessageWaitForAlertView());
    EXPECT_TRUE(center->remoteMessage().is_null());
}

TEST_F(PushTest, TitleAndButtonComeFromThePayload) {
    // Here "alert" is plain text and not a dictionary with a "body"; both forms must give the
    // alert's text. The cancel button keeps its own label.
    center->processRemoteNotificationWithCommand(
        {{"aps", {{"alert", "到达目的地"}}}, {"title", "提醒"}, {"button", "查看"}}, false);
    ASSERT_EQ(platform->alerts.size(), 1u);
    EXPECT_EQ(platform->alerts[0],
              (std::vector<std::string>{"提醒", "到达目的地", "取消", "查看"}));
}

TEST_F(PushTest, InTheBackgroundItIsOnlyLogged) {
    platform->state = KSVApplicationPlatform::State::Background;
    center->processRemoteNotificationWithCommand({{"command", "url:http://a.b/"}, {"j", "3"}},
                                                 false);
    EXPECT_TRUE(platform->alerts.empty());
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(values.empty());
    // The payload is not kept for later either, unlike the one that arrives before there is a
    // window.
    EXPECT_TRUE(center->remoteMessage().is_null());
}

TEST_F(PushTest, OpenedFromTheNotificationItRunsAtOnceOrKeepsThePayload) {
    platform->state = KSVApplicationPlatform::State::Inactive;
    center->processRemoteNotificationWithCommand({{"j", "3"}}, false);
    // A single number reaches the block as the first value with an empty list of others.
    EXPECT_EQ(values, (std::vector<std::string>{"3", "|"}));

    platform->keyWindow = false;
    center->processRemoteNotificationWithCommand({{"j", "4"}}, false);
    // Still the two entries from before: without a key window the payload waits in remoteMessage()
    // and nothing runs.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(center->remoteMessage()["j"], "4");

    platform->state = KSVApplicationPlatform::State::Active;
    platform->keyWindow = true;
    // The last argument marks a payload the application was launched with. An active application
    // would otherwise ask first.
    center->processRemoteNotificationWithCommand({{"j", "5"}}, true);
    EXPECT_TRUE(platform->alerts.empty()) << "a payload of the launch runs without asking";
    EXPECT_EQ(values.back(), "|");
    EXPECT_EQ(values[values.size() - 2], "5");
}

TEST_F(PushTest, OnlyWebAndOwnSchemesLeaveTheApplication) {
    // The block now refuses each URL, so what may leave the application is decided by the center's
    // own rules.
    takeUrls = false;
    struct Case {
        std::string command;
        std::optional<std::string> opened;
    } cases[] = {
        {"url:www.example.com/a", "http://www.example.com/a"},
        {"url:https://example.com/", "https://example.com/"},
        {"url:HTTP://example.com/", "http://example.com/"},
        {"url: https://example.com/\n", "https://example.com/"},
        {"url:orvianta://home", "orvianta://home"},
        {"url:tel:10086", std::nullopt},
        {"url:javascript:alert(1)", std::nullopt},
        {"url:file:///etc/passwd", std::nullopt},
        // Read as the system reads it: a file: URL, not a host to put "http://" before.
        {"url: file:///etc/passwd", std::nullopt},
        {"url:/etc/passwd", std::nullopt},
        {"url:", std::nullopt},
        {"jump:http://example.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        platform->opened.clear();
        center->processMessageWithCommandInside({{"command", c.command}});
        if (c.opened)
            EXPECT_EQ(platform->opened, std::vector<std::string>{*c.opened});
        else
            EXPECT_TRUE(platform->opened.empty());
    }
    // The same kind of URL opens in the table above, so the missing window is the one thing that
    // can stop it here.
    platform->keyWindow = false;
    platform->opened.clear();
    center->processMessageWithCommandInside({{"command", "url:http://example.com/"}});
    EXPECT_TRUE(platform->opened.empty()) << "nothing opens before the application has a window";
}

TEST_F(PushTest, JumpTextsAreParsedForTheJumpBlock) {
    center->processMessageWithCommandInside({{"jump",
                                              "http://m.example.com/"
                                              "share?share_type=5&id=7&name=%E5%8C%97%E4%BA%AC"}});
    ASSERT_EQ(jumps.size(), 1u);
    // The type is passed on its own as the block's first argument, taken from "share_type".
    EXPECT_EQ(jumps[0].first, "5");
    EXPECT_EQ(jumps[0].second["id"], "7");
    // The value is percent-decoded: the six escaped bytes are the UTF-8 form of two characters.
    EXPECT_EQ(jumps[0].second["name"], "北京");
}

TEST(ShareJumpTest, TypeAndParameters) {
    EXPECT_EQ(shareJumpQueryType("http://x/s?share_type=5&id=7"), "5");
    // Text without a "?" is read as a query from its start. The empty "type" does not end the
    // search, so "share_type" supplies the 9.
    EXPECT_EQ(shareJumpQueryType("type=&share_type=9"), "9");
    EXPECT_EQ(shareJumpQueryType("a?b?type=1"), "");
    EXPECT_EQ(shareJumpQueryType(""), "");
    // "share_type" is stored under the key "type".
    EXPECT_EQ(shareJumpQueryParams("share_type=5&id=7"), (Json{{"type", "5"}, {"id", "7"}}));
    // A part counts only with exactly one "=": "a=1=2" has two and "b" has none, so both are
    // dropped, while "%20x" is decoded to a space and x.
    EXPECT_EQ(shareJumpQueryParams("a=1=2&b&c=%20x"), (Json{{"c", " x"}}));
    EXPECT_EQ(shareJumpQueryParams(""), Json::object());
}

TEST(MSMessageTest, KindsTitlesAndOrder) {
    auto center = std::make_shared<KSVMessageCenter>();
    // The class follows "msg_type", and a type without a class of its own, such as "promo", falls
    // back to the plain MSMessage. An empty dictionary gives no message at all, so callers must
    // expect null.
    auto feedback = center->messageWithDictionary(message("1", "9", "feedback"));
    auto system = center->messageWithDictionary(message("2", "10"));
    auto other = center->messageWithDictionary(message("3", "10", "promo"));
    EXPECT_EQ(feedback->className(), "MSMessageFeedback");
    EXPECT_EQ(system->className(), "MSMessageSystem");
    EXPECT_EQ(other->className(), "MSMessage");
    EXPECT_EQ(center->messageWithDictionary(Json::object()), nullptr);
    EXPECT_EQ(system->msgTitle(), "系统消息");
    // Times are compared as numbers: 9 comes before 10, although as text "9" would sort after
    // "10".
    EXPECT_EQ(feedback->compareTimeStamp(*system), -1);
    EXPECT_EQ(system->compareTimeStamp(*other), 0);
    // Views of one message share its dictionary.
    auto view = MSMessageSystem().initWithMessage(*other);
    (*view->source())["is_read"] = "1";
    // The flag was written through the view and is read here through the original, so marking
    // either one read marks both.
    EXPECT_TRUE(other->isRead());
}

}  // namespace
