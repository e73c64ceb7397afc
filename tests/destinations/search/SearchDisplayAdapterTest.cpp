// The search display adapter on the search tab, against the local service: suggestions while
// typing, searches (destinations, then notes), paging of the notes, history, and results of an
// older keyword arriving last.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "SearchTabFixture.h"
#include "platform/ui/TextLayout.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/engine/KSVDataIdentifier.h"
#include "store/db/CacheDB.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/NotePages.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRTableStateCells.h"

namespace {

// The first page of the notes a search for 北京 finds.
const std::vector<std::string> kBeijingNotesFirstPage = {"雪后故宫，一个人的紫禁城", "长城脚下的三天两夜", "胡同里的早餐地图",
                                                         "颐和园的一个下午", "798艺术区漫游"};

using namespace searchtest;

std::vector<std::string> notesShown(const VXRSearchDisplayAdapter& adapter) {
    std::vector<std::string> titles;
    for (const auto& note : adapter.noteArray())
        titles.push_back(std::dynamic_pointer_cast<orv::store::TravelNoteItem>(note)->title());
    return titles;
}

TEST_F(SearchTab, TypingAsksForSuggestionsOncePerPassAndCancelsTheRunningRequest) {
    activate();
    EXPECT_TRUE(adapter->isActive());
    EXPECT_EQ(adapter->searchStatus(), VXRSearchDisplayAdapter::kHistory);
    service.hold(kSuggestPath);
    type("北京");  // two changes in one pass
    ASSERT_TRUE(until([&] { return service.heldCount(kSuggestPath) == 1; }));
    EXPECT_EQ(service.requestCount(kSuggestPath), 1u);
    EXPECT_EQ(orv::test::contentParam(service.lastRequest(kSuggestPath), "keyword"), "北京");
    EXPECT_EQ(adapter->searchStatus(), VXRSearchDisplayAdapter::kSuggest);

    // The next text's step cancels the request still running; only its answer shows.
    type("周");
    ASSERT_TRUE(until([&] { return service.requestCount(kSuggestPath) == 2; }));
    service.release(kSuggestPath);
    ASSERT_TRUE(until([&] { return adapter->suggestArray().has_value(); }));
    Frame::settle();
    EXPECT_EQ(*adapter->suggestArray(), (std::vector<std::string>{"北京周边"}));
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->rectForHeaderInSection(0).size.height, VXRSearchDisplayAdapter::kHeaderHeight);

    // Emptying the bar, even in the pass that typed, goes back to the history.
    type("x");
    screen->searchBar()->searchField()->clear();
    Frame::settle();
    EXPECT_EQ(adapter->searchStatus(), VXRSearchDisplayAdapter::kHistory);
    EXPECT_FALSE(adapter->suggestArray().has_value());
    EXPECT_FALSE(adapter->historyTableview()->isHidden());
}

// Suggestions are asked for the words trimmed as a search trims them; while the request runs
// and when it fails the table says so in one row (the failure's tap asks again), never that
// nothing matches.
TEST_F(SearchTab, SuggestionsAreTrimmedAndAFailureSaysSoRatherThanNoResults) {
    activate();
    service.hold(kSuggestPath);
    type("北京 ");
    ASSERT_TRUE(until([&] { return service.heldCount(kSuggestPath) == 1; }));
    EXPECT_EQ(orv::test::contentParam(service.lastRequest(kSuggestPath), "keyword"), "北京");
    EXPECT_TRUE(adapter->suggestLoading());
    Frame::settle();
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->cellForRowAtIndexPath({0, 0}), adapter->emptyCell());
    EXPECT_EQ(adapter->emptyCell()->state(), 0);
    EXPECT_TRUE(adapter->noResultsLabel()->isHidden()) << "an answer still to come is not an empty one";
    service.release(kSuggestPath);
    ASSERT_TRUE(until([&] { return adapter->suggestArray().has_value(); }));
    EXPECT_FALSE(adapter->suggestArray()->empty()) << "北京 with a blank after it matches as 北京 does";

    // The bar emptied and typed again with the service stopped: the failure, in words.
    screen->searchBar()->searchField()->clear();
    Frame::settle();
    const int port = service.port();
    service.stop();
    type("上海");
    ASSERT_TRUE(until([&] { return adapter->suggestFailed(); }));
    Frame::settle();
    EXPECT_FALSE(adapter->suggestLoading());
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->rectForRowAtIndexPath({0, 0}).size.height, VXRSearchDisplayAdapter::kSuggestStateRowHeight);
    EXPECT_EQ(results()->cellForRowAtIndexPath({0, 0}), adapter->emptyCell());
    EXPECT_EQ(adapter->emptyCell()->state(), 2);
    EXPECT_EQ(adapter->emptyCell()->emptyText(), std::optional<std::string>("失败了,网络不给力啊!"));
    EXPECT_TRUE(adapter->noResultsLabel()->isHidden());

    // Back online, a tap on the failure asks again for the same words.
    ASSERT_TRUE(service.start(port));
    const size_t asked = service.requestCount(kSuggestPath);
    adapter->tableViewDidSelectRowAtIndexPath(*results(), {0, 0});
    ASSERT_TRUE(until([&] { return adapter->suggestArray().has_value() && !adapter->suggestLoading(); }));
    EXPECT_EQ(service.requestCount(kSuggestPath), asked + 1);
    EXPECT_EQ(orv::test::contentParam(service.lastRequest(kSuggestPath), "keyword"), "上海");
    EXPECT_FALSE(adapter->suggestFailed());
    EXPECT_FALSE(adapter->suggestArray()->empty());

    // Words that match nothing: no row, and the table says so.
    type("zzz");
    ASSERT_TRUE(until([&] { return service.requestCount(kSuggestPath) == asked + 2 && !adapter->suggestLoading(); }));
    Frame::settle();
    EXPECT_EQ(rows(*results()), 0);
    results()->layoutIfNeeded();
    EXPECT_FALSE(adapter->noResultsLabel()->isHidden());
}

TEST_F(SearchTab, ASearchIsTrimmedKeptInTheHistoryAndAsksDestinationsThenNotes) {
    activate();
    type("北京");
    service.hold(kNotePath);
    search("  北京  ");
    EXPECT_EQ(adapter->searchKey(), "北京");
    EXPECT_EQ(orv::store::VXRUserDefaults::listHistoryKeyword().front(), "北京");
    ASSERT_EQ(events("search").size(), 1u);
    EXPECT_EQ(events("search")[0].at("keyword"), "北京");
    // Destinations first; the notes only once they have answered, the spinner row till then.
    ASSERT_TRUE(until([&] { return service.heldCount(kNotePath) == 1; }));
    EXPECT_EQ(requestsOfType(kMddPath, "3"), 1u);
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->cellForRowAtIndexPath({0, 0}), adapter->emptyCell());
    EXPECT_EQ(adapter->emptyCell()->state(), 0);
    service.release(kNotePath);
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    ASSERT_EQ(adapter->tableData().size(), 2u);
    EXPECT_EQ(rows(*results(), 0), 4);  // 北京, then the places whose parent it is
    EXPECT_EQ(notesShown(*adapter), kBeijingNotesFirstPage);
    EXPECT_EQ(rows(*results(), 1), 6);  // the first page of 北京's 12 notes, and the more row
    EXPECT_TRUE(std::dynamic_pointer_cast<orv::views::VXRMDDNotesCell>(results()->cellForRowAtIndexPath({1, 0})));

    // Nothing found: one row as tall as the table with the empty picture, once the notes answer.
    search("zzz");
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->rectForRowAtIndexPath({0, 0}).size.height, results()->frame().size.height);
    EXPECT_EQ(adapter->emptyCell()->state(), 1);
    ASSERT_TRUE(adapter->emptyCell()->emptyImage());
    EXPECT_EQ(adapter->emptyCell()->emptyImage()->name(), "empty_search");
    EXPECT_EQ(orv::store::VXRUserDefaults::listHistoryKeyword(), (std::vector<std::string>{"zzz", "北京"}));
}

// A search whose requests fail says so (not that nothing matches), and its row asks again.
TEST_F(SearchTab, AFailedSearchSaysItFailedAndItsRowAsksAgain) {
    activate();
    type("北京");
    const int port = service.port();
    service.stop();
    search("北京");
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    Frame::settle();
    EXPECT_TRUE(adapter->searchFailed());
    EXPECT_EQ(rows(*results()), 1);
    EXPECT_EQ(results()->cellForRowAtIndexPath({0, 0}), adapter->emptyCell());
    EXPECT_EQ(adapter->emptyCell()->state(), 2);
    EXPECT_EQ(adapter->emptyCell()->emptyText(), std::optional<std::string>("失败了,网络不给力啊!"));

    ASSERT_TRUE(service.start(port));
    adapter->tableViewDidSelectRowAtIndexPath(*results(), {0, 0});
    EXPECT_TRUE(adapter->searchRequestLoading()) << "it asks again";
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    EXPECT_FALSE(adapter->searchFailed());
    EXPECT_EQ(adapter->tableData().size(), 2u);
    EXPECT_EQ(orv::store::VXRUserDefaults::listHistoryKeyword(), (std::vector<std::string>{"北京"}));
}

// The application's service answers other requests of the same paths too (destinations and
// notes by ids): a search still finds what matches its keyword, and only that.
TEST_F(SearchTab, TheServicesOtherAnswersOnTheSamePathsLeaveSearchesAlone) {
    orv::test::installDestinationFixtures(service);
    orv::test::installNotePages(service);
    activate();
    type("北京");
    search("北京");
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    ASSERT_EQ(adapter->tableData().size(), 2u);
    EXPECT_EQ(rows(*results(), 0), 4);
    EXPECT_EQ(notesShown(*adapter), kBeijingNotesFirstPage);
}

// 25 notes in pages of 10, whatever the keyword.
void serveTwentyFiveNotes(orv::test::LocalService& service) {
    service.on("", kNotePath, [&service](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
        if (orv::test::contentParam(request, "type") != "3")
            return orv::test::answerContentList(service, kNotePath, request, reply);
        const int start = std::atoi(orv::test::contentParam(request, "start").c_str());
        orv::Json list = orv::Json::array();
        for (int i = start; i < std::min(25, start + 10); ++i)
            list.push_back({{"id", std::to_string(40000 + i)}, {"title", "第" + std::to_string(i + 1) + "篇"}});
        reply.body = orv::Json{{"rc", 0}, {"rm", ""},
                               {"data", {{"total", 25}, {"has_more", start + 10 < 25 ? 1 : 0}, {"list", list}}}}
                         .dump();
    });
}

TEST_F(SearchTab, NotesArePagedByRestingTheListOnItsMoreRow) {
    serveTwentyFiveNotes(service);
    activate();
    type("游记");
    search("游记");
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    ASSERT_EQ(adapter->tableData().size(), 1u);  // no destination matched
    EXPECT_EQ(adapter->noteTotalNum(), 25);
    EXPECT_EQ(rows(*results()), 11);
    auto moreRow = orv::NSIndexPath{0, 10};
    EXPECT_EQ(results()->rectForRowAtIndexPath(moreRow).size.height, VXRSearchDisplayAdapter::kMoreRowHeight);

    // A tap on the more row asks nothing.
    results()->tapRowAtIndexPath(moreRow);
    Frame::settle();
    EXPECT_EQ(requestsOfType(kNotePath, "3"), 1u);

    // Coming to rest with the more row in view asks for the next page.
    const orv::Rect more = results()->rectForRowAtIndexPath(moreRow);
    results()->setContentOffset(orv::Point{0, more.origin.y + more.size.height - results()->frame().size.height});
    results()->layoutIfNeeded();
    ASSERT_EQ(results()->cellForRowAtIndexPath(moreRow), adapter->getMoreCell());
    adapter->scrollViewDidEndDecelerating(*results());
    ASSERT_TRUE(until([&] { return adapter->noteArray().size() == 20; }));
    EXPECT_EQ(orv::test::contentParam(service.lastRequest(kNotePath), "start"), "10");
    EXPECT_EQ(rows(*results()), 21);
    // Resting with only a sliver of the row in view asks nothing.
    const orv::Rect more2 = results()->rectForRowAtIndexPath({0, 20});
    results()->setContentOffset(orv::Point{0, more2.origin.y + 5 - results()->frame().size.height});
    results()->layoutIfNeeded();
    adapter->scrollViewDidEndDecelerating(*results());
    Frame::settle();
    EXPECT_EQ(requestsOfType(kNotePath, "3"), 2u);

    adapter->startSearchMoreNotes();
    ASSERT_TRUE(until([&] { return adapter->noteArray().size() == 25; }));
    EXPECT_EQ(rows(*results()), 25);  // all loaded: the more row is gone
}

// Hears every finished travel-note task, as the adapter does.
class NoteResults : public orv::sdk::KSVDataObserver {
public:
    void requestFinishedForTask(const std::shared_ptr<orv::sdk::KSVHttpTask>&, const std::shared_ptr<orv::sdk::KSVDataModel>&,
                                const std::string& dataId, int32_t, const orv::sdk::KSVItemArray&, bool,
                                const orv::ErrorPtr&) override {
        dataIds.push_back(dataId);
    }
    std::vector<std::string> dataIds;
};

TEST_F(SearchTab, NotesOfAnOlderKeywordArrivingLastAreDropped) {
    // The service keeps the notes of 北京 until the test lets them go.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    service.on("", kNotePath, [&](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
        if (orv::test::contentParam(request, "keyword") == "北京") {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return open; });
        }
        reply.body = orv::Json{{"rc", 0}, {"rm", ""},
                               {"data", {{"total", 1}, {"has_more", 0},
                                         {"list", {{{"id", orv::test::contentParam(request, "keyword") == "北京" ? "501" : "502"},
                                                    {"title", "游记：" + orv::test::contentParam(request, "keyword")}}}}}}}
                         .dump();
    });
    struct Gate {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& open;
        void let() {
            std::lock_guard lock(mutex);
            open = true;
            changed.notify_all();
        }
        ~Gate() { let(); }
    } gate{mutex, changed, open};
    auto observer = std::make_shared<NoteResults>();
    orv::store::ListTravelNoteModel::addDataObserver(observer);

    activate();
    search("北京");
    ASSERT_TRUE(until([&] { return requestsOfType(kNotePath, "3") == 1; }));
    search("上海");
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    EXPECT_EQ(notesShown(*adapter), (std::vector<std::string>{"游记：上海"}));

    gate.let();
    auto model = orv::store::ListTravelNoteModel::managedModelInstance();
    const std::string older = model->dataIdOfSearch(std::string("北京"));
    ASSERT_TRUE(until([&] { return std::count(observer->dataIds.begin(), observer->dataIds.end(), older) == 1; }));
    Frame::settle();
    EXPECT_EQ(adapter->searchKey(), "上海");
    EXPECT_EQ(notesShown(*adapter), (std::vector<std::string>{"游记：上海"}));
    EXPECT_EQ(rows(*results(), adapter->tableData().size() - 1), 1);
}

TEST_F(SearchTab, TheHistoryListsKeywordsAndClearsThem) {
    for (const char* keyword : {"西安", "上海", "北京"}) orv::store::VXRUserDefaults::saveHistoryKeyword(keyword);
    activate();
    const auto& history = adapter->historyTableview();
    ASSERT_TRUE(history->superview());
    const orv::Rect bar = screen->searchBar()->convertRectToView(screen->searchBar()->bounds(), history->superview().get());
    EXPECT_EQ(history->frame().origin.y, bar.origin.y + bar.size.height);
    EXPECT_EQ(rows(*history), 4);
    EXPECT_EQ(history->rectForRowAtIndexPath({0, 3}).size.height, VXRSearchDisplayAdapter::kClearRowHeight);
    auto first = std::dynamic_pointer_cast<VXRSearchSuggestCell>(history->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "北京");
    // A keyword's descenders ("g") fit in its line, which stays centred where it was.
    const orv::Rect line = first->titleLabel()->frame();
    EXPECT_GE(line.size.height, orv::TextLayout::sizeWithFont("g", first->titleLabel()->font()).height);
    EXPECT_NEAR(line.origin.y + line.size.height / 2, 15 + 17 / 2.0, 1);

    adapter->clearHistoryClick();
    EXPECT_EQ(rows(*history), 0);
    ASSERT_EQ(events("clear_search_history").size(), 1u);
    EXPECT_EQ(events("clear_search_history")[0].at("num_search_history"), "3");
    EXPECT_TRUE(orv::store::VXRUserDefaults::listHistoryKeyword().empty());

    // A picked keyword searches it; cancelling ends the search and shows the bar again.
    orv::store::VXRUserDefaults::saveHistoryKeyword("成都");
    adapter->showHistory();
    history->tapRowAtIndexPath({0, 0});
    EXPECT_EQ(screen->searchBar()->text(), "成都");
    EXPECT_EQ(adapter->searchStatus(), VXRSearchDisplayAdapter::kSearch);
    EXPECT_TRUE(adapter->isShowingResults());
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    adapter->searchBarCancelButtonClicked(*screen->searchBar());
    Frame::settle();
    EXPECT_FALSE(adapter->isActive());
    EXPECT_FALSE(history->superview());
    EXPECT_FALSE(tabNav->isNavigationBarHidden());
}

}  // namespace
