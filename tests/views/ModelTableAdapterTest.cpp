// The model-to-table adapter over the real travel-note list model, the request engine and the
// local service (real HTTP on loopback). The service's travel-note path is replaced by one
// that serves `total` notes in pages of 20 and can be told to fail.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/login/WZKLoginManager.h"
#include "store/items/BaseItem.h"
#include "store/models/ModelTestSupport.h"
#include "platform/foundation/ClassRegistry.h"
#include "views/ViewsRegistration.h"
#include "views/VXRModel2TableViewAdapter.h"
#include "views/VXRTableStateCells.h"

using namespace orv::views;
using namespace orv::store;

namespace {

constexpr const char* kPath = "/nb/orvianta/travelnote.php";
constexpr int kPage = 20;

// The smallest usable subclass: it answers the adapter's questions from public fields, so a test
// can change an answer between two steps. A change to a row-related field shows in the table after
// its next reload.
class NotesAdapter : public VXRModel2TableViewAdapter {
    ORV_CLASS(NotesAdapter, VXRModel2TableViewAdapter)
public:
    bool header = true;
    bool more = true;
    orv::Json params;
    // Rows that reached the selection hook. Taps on the adapter's own rows, the more row and the
    // empty row, are handled before it and leave no entry.
    std::vector<int64_t> selected;

    orv::Json argParamsForRequestModelData(int32_t) override { return params; }
    bool supportPullRefreshHeader() override { return header; }
    bool supportGetMoreFooter() override { return more; }
    // Fixed at 50, so a page of 20 notes ends at 1000. The scroll offsets in the tests are worked
    // out from this.
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override { return 50; }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("note");
        if (!cell) cell = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, "note");
        // at() throws past the end, so this hook relies on the adapter to serve its own rows
        // itself. With 20 notes the more row is row 20, one past the last valid index.
        auto item = std::dynamic_pointer_cast<BaseItem>(listData().at(static_cast<size_t>(path.row)));
        cell->textLabel()->setText(item ? item->stringForKey("title").value_or("") : "");
        return cell;
    }
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) override {
        selected.push_back(path.row);
        return true;
    }
};

// Writes down what adapters report as short strings, in order of arrival. Adapters made by
// makeAdapter share one listener, so its list can mix the reports of several.
class Listener : public VXRMode2TableViewAdapterDelegate {
public:
    // Left empty, it gives the adapter no inset for the pull header; a test that wants one sets it
    // before binding.
    std::optional<orv::EdgeInsets> inset;
    std::vector<std::string> heard;
    void adapterDidFinishRequest(VXRModel2TableViewAdapter& adapter, int32_t type, const orv::ErrorPtr& error) override {
        // Told before the adapter changes its own state.
        heard.push_back("finish " + std::to_string(type) + (error ? " error" : "") +
                        (adapter.currentOperationTask() ? " running" : ""));
    }
    void adapterDidRefresh(VXRModel2TableViewAdapter& adapter) override {
        heard.push_back(std::string("refresh") + (adapter.isRefreshLoading() ? " loading" : ""));
    }
    std::optional<orv::EdgeInsets> adapterZprRefreshTableHeaderContentInset(VXRModel2TableViewAdapter&,
                                                                           ZPRRefreshTableHeaderView&) override {
        return inset;
    }
};

class Adapter : public modeltest::ModelFixture {
protected:
    // The classes are registered and the service path replaced before the adapter exists. Nothing
    // is bound here: each test first sets its switches and then binds, since the bind is what
    // leads to the first request.
    void SetUp() override {
        ModelFixture::SetUp();
        orv_views_registerAll();
        orv::registerClass<NotesAdapter>();
        service.on("", kPath, [this](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
            // The start offset tells the two kinds of request apart: 0 is a refresh, anything
            // above it a further page. That lets each kind fail on its own. An empty parameter
            // parses as 0 and counts as a refresh.
            const int start = std::atoi(request.param("start").c_str());
            if (start > 0 && failMore.load()) {
                reply.status = 500;
                return;
            }
            if (start == 0 && failRefresh.load()) {
                reply.status = 500;
                return;
            }
            orv::Json list = orv::Json::array();
            // With 45 notes, start 0 gives notes 0 to 19, start 20 gives 20 to 39 and start 40
            // only 40 to 44. Ids follow the index, so no note repeats across pages.
            for (int i = start; i < total.load() && i < start + kPage; ++i)
                list.push_back(orv::Json{{"id", std::to_string(40000 + i)}, {"title", "游记 " + std::to_string(i)},
                                         {"favorite_status", ""}});
            // For 45 notes, start 20 reaches 40 and says 1, while start 40 reaches 60 and says 0.
            // A total of 0 gives an empty list with nothing more to come.
            const int more = start + kPage < total.load() ? 1 : 0;
            reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}, {"has_more", more}}}}.dump();
        });
        model = ListTravelNoteModel::managedModelInstance();
        table = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 400), orv::UITableViewStyle::Plain);
        adapter = makeAdapter();
    }

    // The parameters and the data identifier used for the bind must come from the same mddid,
    // because results are matched by identifier. An adapter made for another one therefore needs
    // dataIdOf with that same value.
    std::shared_ptr<NotesAdapter> makeAdapter(const std::string& mddid = "10065") {
        auto a = std::make_shared<NotesAdapter>();
        a->params = model->argParamsOfMddid(mddid);
        a->setDelegate(listener);
        return a;
    }
    std::string dataIdOf(const std::string& mddid = "10065") { return model->dataIdOfMddid(mddid); }

    // Without an offset, the step after the bind refreshes a stale list or goes to the top of a
    // fresh one. With a number, it restores that place and sends no request.
    void bind(const std::shared_ptr<NotesAdapter>& a, int32_t offset = VXRModel2TableViewAdapter::kNoOffset) {
        a->bindTableView(table, model, dataIdOf(), offset);
    }
    size_t requests() const { return service.requestCount(kPath); }
    int64_t rows() { return table->numberOfRowsInSection(0); }
    // Also true when nothing has started yet, so a caller must first know that work is under way.
    // It says nothing of success: a failed request settles too.
    bool settled(const std::shared_ptr<NotesAdapter>& a) {
        return spin([&] { return !a->currentOperationTask() && !a->isRefreshLoading(); });
    }
    // The refresh that the step after a bind starts, to its end.
    bool boundAndRefreshed(const std::shared_ptr<NotesAdapter>& a) {
        // Waits for the loading to begin before waiting for its end; settled alone would return at
        // once, as the refresh starts only in a later step of the run loop.
        return spin([&] { return a->isRefreshLoading(); }) && settled(a);
    }

    // Atomic because the service handler reads these while the test body changes them. 45 notes
    // make two full pages and a last one of five.
    std::atomic<int> total{45};
    std::atomic<bool> failMore{false}, failRefresh{false};
    std::shared_ptr<ListTravelNoteModel> model;
    std::shared_ptr<orv::UITableView> table;
    // The adapters take the delegate as a weak pointer, so this member is what keeps the listener
    // alive.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<NotesAdapter> adapter;
};

TEST_F(Adapter, AFirstBindRefreshesAsIfPulledWithOneRequest) {
    listener->inset = orv::EdgeInsets{64, 0, 49, 0};
    bind(adapter);
    EXPECT_TRUE(adapter->hasBinded());
    ASSERT_TRUE(adapter->refreshHeaderView());
    // The header is as large as the table and sits just above its content, from -400 to 0, so it
    // comes into view only when the table is pulled down.
    EXPECT_EQ(adapter->refreshHeaderView()->frame(), orv::makeRect(0, -400, 320, 400));
    EXPECT_EQ(table->viewWithTag(VXRModel2TableViewAdapter::kRefreshHeaderTag), adapter->refreshHeaderView());
    EXPECT_EQ(rows(), 1);  // before the step after the bind: the empty row

    ASSERT_TRUE(spin([&] { return adapter->isRefreshLoading(); }));
    // The table is put where a finger would have pulled it: 65 points beyond the delegate's top
    // inset of 64, which makes -129. While loading, the inset grows by 60 to 124 and holds the
    // header open; afterwards it falls back to 64.
    EXPECT_EQ(table->contentOffset().y, -65 - 64);
    EXPECT_EQ(adapter->refreshHeaderView()->statusLabel()->text(), "加载中...");
    EXPECT_EQ(table->contentInset().top, 64 + 60);
    EXPECT_EQ(rows(), 0);  // the header shows the loading
    EXPECT_EQ(adapter->markedContentOffsetYOfTableView(), 2147483647);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"refresh loading"}));

    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(listener->heard.back(), "finish 0 running");
    EXPECT_EQ(adapter->listData().size(), 20u);
    // 20 notes and the more row.
    EXPECT_EQ(rows(), 21);
    auto more = table->cellForRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(more);
    EXPECT_EQ(more->textLabel()->text(), "游记 0");
    EXPECT_EQ(table->rectForRowAtIndexPath(orv::NSIndexPath{0, 20}).size.height, 45);
    // The more row spans 1000 to 1045, far below a 400-point view, and a cell can be had only for
    // a row on screen. Scrolling there from code loads nothing, as the request count at the end
    // shows.
    table->scrollToRowAtIndexPath(orv::NSIndexPath{0, 20}, orv::UITableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 20}), adapter->getMoreCell());
    EXPECT_EQ(adapter->getMoreCell()->infoLabel()->text(), "查看更多");
    EXPECT_EQ(adapter->refreshHeaderView()->statusLabel()->text(), "下拉刷新");
    EXPECT_TRUE(adapter->refreshHeaderView()->lastRefreshDate());
    EXPECT_EQ(table->contentInset().top, 64);
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Adapter, AKeptOffsetIsRestoredWithoutARequestAndANewBindUsesTheGuide) {
    ASSERT_TRUE(model->needRefreshForDataId(dataIdOf()));
    // The content is made tall enough for 300 to be a reachable offset: 2000 less the table's 400
    // leaves 1600 to scroll.
    table->setContentSize(orv::Size{320, 2000});
    bind(adapter, 300);
    ASSERT_TRUE(spin([&] { return table->contentOffset().y == 300; }));
    // One more drain of the run loop, so that a refresh wrongly queued behind the restored offset
    // would have started before the checks. The list is stale, yet the kept offset wins.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(adapter->isRefreshLoading());
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(adapter->markedContentOffsetYOfTableView(), 300);

    // Once the list is fresh, a first bind goes to minus the top layout guide (no screen: 0).
    adapter->requestRefresh();
    ASSERT_TRUE(settled(adapter));
    // Away from the top, so that the 0 below can only come from the second bind. The single
    // request counted is the explicit refresh above.
    table->setContentOffset(orv::Point{0, 120});
    auto second = makeAdapter();
    bind(second);
    ASSERT_TRUE(spin([&] { return table->contentOffset().y == 0; }));
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Adapter, TwentyItemsWithMoreToComeLoadMoreWhenMostOfTheMoreRowRests) {
    adapter->header = false;
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    ASSERT_EQ(rows(), 21);
    table->layoutIfNeeded();
    // The more row's top is at 1000 in a 400-point table: 36 points in view is 80 %.
    table->setContentOffset(orv::Point{0, 636});
    adapter->scrollViewDidEndDecelerating(*table);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(adapter->currentOperationTask());
    table->setContentOffset(orv::Point{0, 636.45});  // 81 %
    adapter->scrollViewDidEndDecelerating(*table);
    ASSERT_TRUE(spin([&] { return adapter->currentOperationTask() != nullptr; }));
    EXPECT_EQ(adapter->currentOperationTask()->dataRequestType(), 1);
    EXPECT_EQ(adapter->getMoreCell()->state(), 0);
    // Nothing else starts while it runs.
    adapter->requestGetMore();
    adapter->scrollViewDidEndDecelerating(*table);
    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(service.lastRequest(kPath).param("start"), "20");
    EXPECT_EQ(adapter->listData().size(), 40u);
    EXPECT_EQ(rows(), 41);
    EXPECT_EQ(adapter->getMoreCell()->infoLabel()->text(), "查看更多");

    // The last page ends the more row.
    table->setContentOffset(orv::Point{0, 2000 + 45 - 400});
    adapter->scrollViewDidEndDecelerating(*table);
    ASSERT_TRUE(spin([&] { return adapter->listData().size() == 45u; }));
    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(rows(), 45);
}

TEST_F(Adapter, WithoutAMoreRowTwentyItemsAreTwentyRowsAndAReleaseWithoutDecelerationLoadsNothing) {
    adapter->header = false;
    adapter->more = false;
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    EXPECT_EQ(rows(), 20);
    table->layoutIfNeeded();
    // The end of 20 plain rows, 1000 less 400. With the more row switched off, coming to rest here
    // asks for nothing.
    table->setContentOffset(orv::Point{0, 600});
    adapter->scrollViewDidEndDecelerating(*table);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(requests(), 1u);

    // The more row is back after the reload, so what is tested next is the way the scroll ends and
    // not a missing row.
    adapter->more = true;
    table->reloadData();
    table->layoutIfNeeded();
    table->drag(orv::Point{0, -100});  // no velocity, inside the limits: no deceleration
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(adapter->currentOperationTask());
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Adapter, AFailedMoreSaysSoUntilTheRowShowsAgainAndATapRetries) {
    adapter->header = false;
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    failMore = true;
    table->setContentOffset(orv::Point{0, 645});  // the more row in full view
    table->layoutIfNeeded();
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 20});
    // The tap starts the task at once. Checking for it first matters, since settled would also
    // pass if the tap had done nothing.
    ASSERT_TRUE(adapter->currentOperationTask());
    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(listener->heard.back(), "finish 1 error running");
    EXPECT_EQ(adapter->getMoreCell()->infoLabel()->text(), "加载更多失败，点击查看更多");
    EXPECT_EQ(adapter->getMoreCell()->state(), 1);
    // A failed page leaves the loaded notes alone, so the retry below asks for the same page again
    // and brings the list to 40.
    EXPECT_EQ(adapter->listData().size(), 20u);

    // Out of view and back: the plain text again.
    table->setContentOffset(orv::Point{0, 0});
    table->layoutIfNeeded();
    // The row must really have left the screen, because the failure text is dropped when the row
    // is shown anew and not by a timer or a scroll as such.
    EXPECT_FALSE(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 20}));
    table->setContentOffset(orv::Point{0, 645});
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 20}), adapter->getMoreCell());
    EXPECT_EQ(adapter->getMoreCell()->infoLabel()->text(), "查看更多");

    failMore = false;
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 20});
    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(adapter->listData().size(), 40u);
    // The adapter's own rows never pile up in the table's reuse pool.
    for (int i = 0; i < 5; ++i) table->reloadData(), table->layoutIfNeeded();
    EXPECT_LE(table->reusableCellCount(), 12u);
}

// The tips the view holds (labels added over it), in order.
std::vector<std::string> tipsOver(const orv::UIView& view) {
    std::vector<std::string> out;
    for (const auto& sub : view.subviews())
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
    return out;
}

TEST_F(Adapter, AFailedPullKeepsTheRowsAndSaysSoOnScreenOnly) {
    auto window = std::make_shared<orv::UIWindow>();
    // The tip is shown only for a table in a window, so this test has to put it in a visible one.
    window->addSubview(table);
    window->makeKeyAndVisible();
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    ASSERT_EQ(adapter->listData().size(), 20u);
    EXPECT_TRUE(tipsOver(*table).empty());

    failRefresh = true;
    adapter->triggerRefresh();
    // triggerRefresh begins its loading later, like the step after a bind, hence the wait for the
    // start before the wait for the end.
    ASSERT_TRUE(spin([&] { return adapter->isRefreshLoading(); }) && settled(adapter));
    EXPECT_EQ(adapter->listData().size(), 20u);
    EXPECT_EQ(rows(), 21);
    EXPECT_EQ(tipsOver(*table), std::vector<std::string>{"失败了,网络不给力啊!"});

    // A list off screen keeps quiet.
    table->removeFromSuperview();
    adapter->triggerRefresh();
    ASSERT_TRUE(spin([&] { return adapter->isRefreshLoading(); }) && settled(adapter));
    // Still the one label from the first failure; the second failure added none.
    EXPECT_EQ(tipsOver(*table).size(), 1u);
    window->setHidden(true);
}

TEST_F(Adapter, ARefusedSessionIsSaidInItsOwnWordsOverTheRowsAndInTheEmptyRow) {
    auto window = std::make_shared<orv::UIWindow>();
    window->addSubview(table);
    window->makeKeyAndVisible();
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    ASSERT_EQ(adapter->listData().size(), 20u);

    // The service forgot the signed-in user's session.
    ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("9001_forgotten", "s", "9001"));
    adapter->triggerRefresh();
    ASSERT_TRUE(spin([&] { return adapter->isRefreshLoading(); }) && settled(adapter));
    EXPECT_EQ(tipsOver(*table), std::vector<std::string>{"登录已失效，请重新登录"});

    // An empty list says it under its retry picture; its own text comes back once it loads.
    auto empty = makeAdapter("99");
    empty->header = false;
    empty->emptyCell()->setEmptyText(std::string("暂无游记"));
    auto other = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 400), orv::UITableViewStyle::Plain);
    empty->bindTableView(other, model, dataIdOf("99"), VXRModel2TableViewAdapter::kNoOffset);
    ASSERT_TRUE(boundAndRefreshed(empty));
    other->layoutIfNeeded();
    EXPECT_EQ(empty->emptyCell()->state(), 2);
    EXPECT_EQ(empty->emptyCell()->tipsLabelView()->text(), "登录已失效，请重新登录");
    // Clearing the token ends the refusal, and a total of 0 makes the next answer a successful
    // empty one. Both are set before the tap, which sends the request.
    ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("", "", "9001"));
    total = 0;
    other->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(settled(empty));
    other->layoutIfNeeded();
    EXPECT_EQ(empty->emptyCell()->state(), 1);
    EXPECT_EQ(empty->emptyCell()->tipsLabelView()->text(), "暂无游记");
    window->setHidden(true);
}

TEST_F(Adapter, EmptyListsShowOneRowByStateAsTallAsTheTableLessItsHeader) {
    total = 0;
    adapter->header = false;
    // The fraction is there to show the rounding: 400 - 80.6 = 319.4, and the empty row comes out
    // 319 tall.
    auto head = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 80.6));
    table->setTableHeaderView(head);
    bind(adapter);
    ASSERT_TRUE(spin([&] { return adapter->isRefreshLoading(); }));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), adapter->emptyCell());
    // The empty row's state is 0 while loading, 1 for a list that loaded empty and 2 after a
    // failure. With the pull header off, this row is what shows the loading.
    EXPECT_EQ(adapter->emptyCell()->state(), 0);
    EXPECT_EQ(table->rectForRowAtIndexPath(orv::NSIndexPath{0, 0}).size.height, 319);
    ASSERT_TRUE(settled(adapter));
    table->layoutIfNeeded();
    EXPECT_EQ(adapter->emptyCell()->state(), 1);
    EXPECT_EQ(adapter->emptyCell()->tipsLabelView()->text(), "暂无内容");  // empty, and says so

    // A failed refresh keeps the rows and shows the failed state, which says what failed
    // under its picture; a tap on it refreshes.
    failRefresh = true;
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(settled(adapter));
    EXPECT_TRUE(adapter->refreshError());
    table->layoutIfNeeded();
    EXPECT_EQ(adapter->emptyCell()->state(), 2);
    EXPECT_EQ(adapter->emptyCell()->tipsLabelView()->text(), "失败了,网络不给力啊!");
    EXPECT_FALSE(adapter->emptyCell()->tipsLabelView()->isHidden());
    // A larger y is further down, so this puts the text below the picture.
    EXPECT_GT(adapter->emptyCell()->tipsLabelView()->frame().origin.y,
              adapter->emptyCell()->tipsImageView()->frame().origin.y);
    EXPECT_EQ(requests(), 2u);

    // Once the service answers again, the empty list is plainly empty.
    failRefresh = false;
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(settled(adapter));
    table->layoutIfNeeded();
    EXPECT_EQ(adapter->emptyCell()->state(), 1);
    EXPECT_EQ(adapter->emptyCell()->tipsLabelView()->text(), "暂无内容");
    EXPECT_EQ(requests(), 3u);

    // A zero-height table: a zero-height empty row, nothing divided by it.
    table->setFrame(orv::makeRect(0, 0, 320, 0));
    table->setTableHeaderView(nullptr);
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(orv::NSIndexPath{0, 0}).size.height, 0);
}

TEST_F(Adapter, ResultsFollowTheDataIdentifierWhoeverStartedThem) {
    adapter->header = false;
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    // Binding again does not make it hear a result twice.
    bind(adapter, 0);
    const size_t heard = listener->heard.size();

    // Another list of the same model: ignored.
    auto other = makeAdapter("10099");
    auto otherTable = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 400), orv::UITableViewStyle::Plain);
    other->bindTableView(otherTable, model, dataIdOf("10099"), 0);
    other->requestRefresh();
    ASSERT_TRUE(settled(other));
    // Both adapters share the listener. Had the first one taken this result as its own, there
    // would be three new entries.
    EXPECT_EQ(listener->heard.size(), heard + 2);  // the other adapter's own refresh and result

    // The same list refreshed by another adapter: applied here too.
    total = 30;
    auto same = makeAdapter();
    // With its delegate removed, this adapter reports nothing, so the one further entry must come
    // from the first adapter. It lacks "running" because the first adapter holds no task of its
    // own.
    same->setDelegate(std::weak_ptr<VXRMode2TableViewAdapterDelegate>());
    same->bindTableView(otherTable, model, dataIdOf(), 0);
    same->requestRefresh();
    ASSERT_TRUE(settled(same));
    EXPECT_EQ(listener->heard.size(), heard + 3);
    EXPECT_EQ(listener->heard.back(), "finish 0");
}

TEST_F(Adapter, ATapOnTheMoreRowWhileARefreshRunsDoesNothing) {
    adapter->header = false;
    bind(adapter);
    ASSERT_TRUE(boundAndRefreshed(adapter));
    // The answer is held back so that the refresh is surely still running when more is asked for.
    // It is released before settled, which could not succeed otherwise.
    service.hold(kPath);
    adapter->requestRefresh();
    ASSERT_TRUE(adapter->isRefreshLoading());
    adapter->requestGetMore();
    // The running task is still the refresh, type 0, and the more cell has not gone into its
    // loading state.
    EXPECT_EQ(adapter->currentOperationTask()->dataRequestType(), 0);
    EXPECT_NE(adapter->getMoreCell()->state(), 0);
    service.release(kPath);
    ASSERT_TRUE(settled(adapter));
    EXPECT_EQ(requests(), 2u);
    EXPECT_TRUE(adapter->selected.empty());
    table->layoutIfNeeded();
    // A tap on a note, unlike one on the adapter's own rows, does reach the subclass.
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 3});
    EXPECT_EQ(adapter->selected, (std::vector<int64_t>{3}));
}

TEST_F(Adapter, ASubclassWithoutParametersFailsAtItsFirstRequest) {
    // The base class used directly, without a table or model. Its parameter hook throws, and the
    // message names the class and the method a subclass has to supply.
    VXRModel2TableViewAdapter bare;
    try {
        bare.argParamsForRequestModelData(0);
        FAIL() << "no exception";
    } catch (const VXRNotImplemented& e) {
        EXPECT_STREQ(e.what(), "[VXRModel2TableViewAdapter]argParamsForRequestModelData:");
    }
    EXPECT_EQ(bare.classOfRefershTableHeaderView(), "ZPRRefreshTableHeaderView");
    EXPECT_EQ(bare.markedContentOffsetYOfTableView(), 0);
}

}  // namespace
