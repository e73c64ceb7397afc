/*
 * Pairs what the outside kit received for an action with what the collector stored, so a test can
 * compare both sides of each event. SetUp puts the recording clients in place, starts the
 * collector and waits for its first record before any test acts. The collector is shared, so
 * fire() counts from the length its pending list already has and matches the kit's call i with
 * record before + i. That pairing holds only while nothing else records events during the action.
 */
#pragma once
// A collector started with report policy 1 (records stay in the pending list of the user
// defaults), the outside kits' recording stand-ins, and a guide download list told by the
// test. fire() runs an action and answers the events it recorded, in order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClick.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/StoreRegistration.h"
#include "store/items/BookItem.h"
#include "support/WaitBound.h"

using namespace orv::sdk;
using namespace orv::store;
using namespace orv::app;

namespace clicktest {

struct FiredEvent {
    std::string code;
    orv::Json publicAttributes;  // what the outside kit got; null when it got the code alone
    orv::Json attr;              // the collector's record: public and private, keys lower-cased
};

// The guide download list as the test tells it; starts, pauses and refreshes are recorded.
class StubDownloads : public DownloadBookModelInterface {
public:
    // The list may hold null entries, which are skipped. With a repeated id the first entry wins.
    std::shared_ptr<BookItem> getBookItem(const std::string& bookId) override {
        for (const auto& book : listed)
            if (book && book->id() == bookId) return book;
        return nullptr;
    }
    // An unlisted guide answers 0, the same as one listed with status 0.
    int32_t bookStatus(const std::string& bookId) override {
        auto it = statuses.find(bookId);
        return it == statuses.end() ? 0 : it->second;
    }
    std::vector<std::shared_ptr<BookItem>> getListDownload() override { return listed; }
    // Filled by the test directly; add() does not touch it.
    std::vector<std::shared_ptr<BookItem>> bookDownloadCheckUpdateLocal() override {
        return needingUpdate;
    }
    // Stays false even for a guide in needingUpdate, as the two answers are not linked.
    bool bookDownloadNeedUpdate(const std::string&) override { return false; }
    void refreshAllDownloadListItem() override { ++refreshes; }
    // Only notes the request: the guide's status stays as the test set it. bookDownloadPause works
    // the same way.
    bool bookDownloadStart(const std::string& bookId) override {
        started.push_back(bookId);
        return true;
    }
    int64_t bookDownloadUpdateAll() override { return 0; }
    bool bookDownloadPause(const std::string& bookId) override {
        paused.push_back(bookId);
        return true;
    }

    // Lists a guide with the status.
    void add(const std::string& bookId, int32_t status) {
        // The guide carries nothing but its id, so code that reads other fields finds them unset.
        // Adding an id twice lists it twice but keeps only the later status.
        listed.push_back(BaseItem::withDictionary<BookItem>(orv::Json{{"id", bookId}}));
        statuses[bookId] = status;
    }

    std::map<std::string, int32_t> statuses;
    std::vector<std::shared_ptr<BookItem>> listed, needingUpdate;
    std::vector<std::string> started, paused;
    int refreshes = 0;
};

class ClickEventsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        orv_store_registerAll();
        umeng = std::make_shared<orv::RecordingUMengClient>();
        // Set before the collector starts, so that events sent from the start onwards reach the
        // recording client.
        orv::UMengClient::setShared(umeng);
        orv::TalkingDataClient::setShared(std::make_shared<orv::RecordingTalkingDataClient>());
        const auto& bundle = orv::Bundle::mainBundle();
        KSVClick::startWithReportPolicy(1, std::string(""),
                                        bundle.infoString(orv::info_keys::kUmengAppKey),
                                        bundle.infoString(orv::info_keys::kTalkingDataAppKey));
        // Starting leaves a record of its own, which may arrive later through the run loop. If it
        // landed during the first fire(), it would take the place of the action's first event and
        // shift the pairing.
        ASSERT_TRUE(orv::RunLoop::main().runUntil([] { return pendingCount() >= 1; }, orv::test::kWaitBound));
        downloads = std::make_shared<StubDownloads>();
        DownloadBookModelInterface::setDefaultModel(downloads);
    }
    void TearDown() override { DownloadBookModelInterface::setDefaultModel(nullptr); }

    static size_t pendingCount() {
        return KSVClick::sharedInstance()->localEventDictArray().size();
    }

    std::vector<FiredEvent> fire(const std::function<void()>& action) {
        const size_t before = pendingCount();
        // Drops earlier calls, so that the kit's list holds this action's events alone.
        umeng->clearCalls();
        action();
        const auto mirrored = umeng->calls("event");
        // The collector's records may land after the kit's calls, so the loop runs until one has
        // arrived for each. With 3 pending before and 2 events fired, it waits for 5 and then
        // reads records 3 and 4.
        EXPECT_TRUE(orv::RunLoop::main().runUntil(
            [&] { return pendingCount() >= before + mirrored.size(); }, orv::test::kWaitBound));
        const orv::Json pending = KSVClick::sharedInstance()->localEventDictArray();
        std::vector<FiredEvent> out;
        // The second bound matters when the wait ran out: the events that did arrive are still
        // answered, and nothing is read past the end of the list.
        for (size_t i = 0; i < mirrored.size() && before + i < pending.size(); ++i) {
            FiredEvent e;
            e.code = pending[before + i]["basic"]["event_code"];
            EXPECT_EQ(e.code, mirrored[i].texts[0]) << "the kit and the collector disagree";
            // Without attributes the field stays null, which keeps a bare code apart from an empty
            // set of attributes.
            if (mirrored[i].attributes) {
                e.publicAttributes = orv::Json::object();
                for (const auto& [k, v] : *mirrored[i].attributes) e.publicAttributes[k] = v;
            }
            e.attr = pending[before + i]["attr"];
            out.push_back(std::move(e));
        }
        return out;
    }

    std::shared_ptr<orv::RecordingUMengClient> umeng;
    std::shared_ptr<StubDownloads> downloads;
};

}  // namespace clicktest
