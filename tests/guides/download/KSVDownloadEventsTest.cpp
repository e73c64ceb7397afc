// The usage events of failed downloads, read back from the collector's pending records: what
// failed, where, and the header fields of both sides, with credentials emptied.
#include "platform/foundation/JsonValue.h"

#include "guides/download/DownloadFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClick.h"
#include "support/WaitBound.h"

using namespace orv::sdk;
using namespace orv::guides;

namespace {

struct Recorded {
    std::string code;
    orv::Json attr;  // keys lower-cased by the collector
};

// Starts the collector on recording clients, then remembers how many records were already pending,
// so that a test sees just those its own download added.
class DownloadEventsTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        // Both shared clients are replaced before the collector starts, so it does not start on
        // the previous ones.
        orv::UMengClient::setShared(std::make_shared<orv::RecordingUMengClient>());
        orv::TalkingDataClient::setShared(std::make_shared<orv::RecordingTalkingDataClient>());
        const auto& bundle = orv::Bundle::mainBundle();
        // Report policy 1 keeps every record in the pending list.
        KSVClick::startWithReportPolicy(1, std::string(""),
                                        bundle.infoString(orv::info_keys::kUmengAppKey),
                                        bundle.infoString(orv::info_keys::kTalkingDataAppKey));
        // Starting puts at least one record in the list; waiting for it lets the baseline below
        // count it.
        ASSERT_TRUE(orv::RunLoop::main().runUntil([] { return pending().size() >= 1; }, orv::test::kWaitBound));
        before = pending().size();
    }

    static orv::Json pending() { return KSVClick::sharedInstance()->localEventDictArray(); }

    // Reads one copy of the list from the baseline on: with before at 1 and four records, entries
    // 1 to 3 are looked at. This holds only while records are appended and none is dropped.
    std::vector<Recorded> recorded(const std::string& code) const {
        std::vector<Recorded> out;
        const orv::Json all = pending();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i]["basic"]["event_code"] == code) out.push_back({code, all[i]["attr"]});
        return out;
    }

    size_t before = 0;
};

}  // namespace

TEST_F(DownloadEventsTest, RangeErrorEventCarriesRangeAndRepliesWithoutCredentials) {
    files.setRangeStatus("pkg.zip", 500);
    files.setReplyHeader("Set-Cookie", "sid=secret-session");
    auto m = KSVDownloadManager::initWithCatalogName("events");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_e1");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateError));
    // The task's error state does not prove that the events are in the list yet, so they get a
    // wait of their own.
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return recorded("ksvdownload_request_error").size() >= 3; }, orv::test::kWaitBound));
    EXPECT_TRUE(recorded("ksvdownload_task_error").empty());

    bool firstRangeSeen = false;
    for (const auto& e : recorded("ksvdownload_request_error")) {
        EXPECT_EQ(e.attr.value("url", ""), files.url("pkg.zip"));
        // Both header sets are stored as JSON text inside the attribute, hence the second parse.
        auto request = orv::Json::parse(e.attr.value("request", "{}"));
        auto response = orv::Json::parse(e.attr.value("response", "{}"));
        ASSERT_TRUE(request.contains("Range")) << e.attr.dump();
        EXPECT_TRUE(response.contains("Set-Cookie")) << e.attr.dump();
        // The header's name stays and its value is emptied. The "?" default keeps a missing header
        // from passing as an empty one.
        EXPECT_EQ(response.value("Set-Cookie", "?"), "");
        // Searches the whole record, so the secret may not turn up in another attribute either.
        EXPECT_EQ(e.attr.dump().find("secret-session"), std::string::npos);
        // Range ends are inclusive: 1 to 3000000 is 3000000 bytes, the start and length the error
        // text must give.
        if (request["Range"] == "bytes=1-3000000") {
            firstRangeSeen = true;
            EXPECT_EQ(e.attr.value("errstring", ""), "预期开始:1 长度:3000000 ");
        }
    }
    // Without this, the text check above could be skipped unnoticed.
    EXPECT_TRUE(firstRangeSeen);
}

TEST_F(DownloadEventsTest, ProbeFailingFourTimesSendsOneTaskErrorEvent) {
    // The address is taken while the server still runs. TearDown stops the server again, so a
    // second stop must be harmless.
    std::string url = files.url("pkg.zip");
    files.stop();  // nothing listens there any more: every probe fails to connect
    auto m = KSVDownloadManager::initWithCatalogName("probe");
    auto index = m->startDownloadFile(url, dest(), "guide_e2");
    ASSERT_TRUE(waitState(m, index, KSVDownloadStateError));
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return !recorded("ksvdownload_task_error").empty(); }, orv::test::kWaitBound));
    auto events = recorded("ksvdownload_task_error");
    // The wait ends at the first event; this rejects a second one and guards the indexing below.
    ASSERT_EQ(events.size(), 1u);
    // Both addresses are equal because no reply came that could have redirected the request.
    EXPECT_EQ(events[0].attr.value("url", ""), "itemurl:" + url + " requesturl:" + url);
    EXPECT_FALSE(events[0].attr.value("errstring", "").empty());
    // The probe asks for the first byte alone, and comparing whole objects also rules out other
    // recorded headers.
    EXPECT_EQ(orv::Json::parse(events[0].attr.value("request", "{}")),
              (orv::Json{{"Range", "bytes=0-0"}}));
    // The task failed at its probe, so no range request may be reported.
    EXPECT_TRUE(recorded("ksvdownload_request_error").empty());
}
