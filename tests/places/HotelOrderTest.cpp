// The hotel order section: heights, day words, price rows; and the page's side against the
// local service: a new date choice cancels the running price request and sends the days as
// "yyyy-MM-dd", with a night across a daylight-saving change counting one.
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOIHotelPriceLoader.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/net/NetworkQuiet.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "store/items/PoiItem.h"
#include "store/models/ModelTestSupport.h"

using namespace orv::places;
using orv::Json;
using placestest::fixedContext;
using placestest::localDate;
using placestest::PlacesTest;

namespace {

// Makes one item per price, in the given order, with the index in the channel name to tell rows
// apart. Prices stay as raw strings, so a caller can pass empty or non-numeric ones.
HotelPriceItems prices(const std::vector<std::string>& values) {
    HotelPriceItems items;
    for (size_t i = 0; i < values.size(); ++i)
        items.push_back(orv::store::BaseItem::withDictionary<orv::store::HotelPriceItem>(
            Json{{"channel", "渠道" + std::to_string(i)}, {"price", values[i]}, {"url", "http://hotel.orvianta.test"}}));
    return items;
}

// Takes one section through loading, no rooms and a list of prices, so each state must also clear
// what the last one showed.
TEST_F(PlacesTest, HotelSectionHeightsRowsAndDayWords) {
    auto context = placestest::marchTenthNoon();
    VXRPOIHotelOrder order(orv::makeRect(0, 0, 320, 44), context);
    // Five days on: never a day word.
    EXPECT_EQ(order.labelBeginDate()->text(), "03-15");
    EXPECT_EQ(order.labelEndDate()->text(), "03-16");
    // The default stay is one night; the plain 86400 seconds hold because no clock change falls in
    // it.
    EXPECT_EQ(order.endDate() - order.beginDate(), 86400);

    // The page sizes the section after each change, which lays it out.
    order.setStyle(1);
    order.sizeToFit();
    order.layoutIfNeeded();
    // A 44-point date row plus one 44-point row for loading. The section with no rooms has the
    // same height, so the page does not jump between the two.
    EXPECT_EQ(order.sizeThatFits(orv::Size{320, 0}), (orv::Size{320, 88}));
    EXPECT_EQ(order.loadingView()->alpha(), 1);
    EXPECT_EQ(order.errorBtn()->alpha(), 0);

    // An empty list is an answer, meaning no rooms for these days. It is not the same as having no
    // list yet, which shows the loading row.
    order.setHotelOrderItems(HotelPriceItems{});
    order.sizeToFit();
    order.layoutIfNeeded();
    EXPECT_EQ(order.sizeThatFits(orv::Size{320, 0}).height, 88);
    EXPECT_EQ(order.errorBtn()->alpha(), 1);
    EXPECT_EQ(order.errorBtn()->frame().origin.y, 44);
    EXPECT_EQ(order.errorBtn()->currentTitle(), "暂时无法预订该时段");

    // Only the first value is shown as a price. Zero, empty, below one and not a number each hide
    // the price but keep the row, so the height still counts five.
    order.setHotelOrderItems(prices({"1280", "0", "", "0.5", "不详"}));
    order.sizeToFit();
    order.layoutIfNeeded();
    EXPECT_EQ(order.sizeThatFits(orv::Size{320, 0}).height, 44 + 44 * 5);
    ASSERT_EQ(order.views().size(), 5u);
    // Rows follow the date row without gaps: the fifth starts at 44 + 44 * 4 = 220 and ends at
    // 264, the height expected above.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(order.views()[i]->frame().origin.y, 44 + 44.0 * i);
    ASSERT_TRUE(order.views()[0]->showsPrice());
    EXPECT_EQ(order.views()[0]->priceLabel()->text(), "1280");
    for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(order.views()[i]->showsPrice()) << i;
    EXPECT_EQ(order.errorBtn()->alpha(), 0);

    struct Word {
        int d;
        const char* word;
    };
    // Today is 10 March here. Only today and the next two days get a word; the third day on and
    // days already past are written as month and day.
    for (const auto& w : std::vector<Word>{{10, "今天"}, {11, "明天"}, {12, "后天"}, {13, "03-13"}, {9, "03-09"}})
        EXPECT_EQ(order.stringfromDate(localDate(context, 2015, 3, w.d)), w.word) << w.d;
    // Late in the day still counts by the calendar.
    EXPECT_EQ(order.stringfromDate(localDate(context, 2015, 3, 11, 23, 59)), "明天");
}

TEST_F(PlacesTest, DayWordsCountCalendarDaysAcrossDaylightSaving) {
    // In this rule summer time starts on the second Sunday of March, which is 8 March in 2015, and
    // ends on the first Sunday of November.
    const orv::TimeZone eastern = *orv::TimeZone::withPosixRule("EST5EDT,M3.2.0,M11.1.0");
    // localDate needs a context to read its calendar from, so a first one is made at date 0 just
    // to work out midnight of 7 March for the real one.
    auto context = fixedContext(0, 1, eastern);
    context = fixedContext(localDate(context, 2015, 3, 7, 0), 1, eastern);
    VXRPOIHotelOrder order(orv::makeRect(0, 0, 320, 44), context);
    // The night of 8 March is 23 hours long; 9 March is still the day after tomorrow.
    EXPECT_EQ(order.stringfromDate(localDate(context, 2015, 3, 8)), "明天");
    // Midnight of 7 March to midnight of 9 March is 47 hours. Dividing by 24 and cutting off the
    // rest gives 1, which would wrongly say tomorrow.
    EXPECT_EQ(order.stringfromDate(localDate(context, 2015, 3, 9)), "后天");
    // The same slip would turn the 71 hours to midnight of 10 March into two days and give a day
    // word where the date belongs.
    EXPECT_EQ(order.stringfromDate(localDate(context, 2015, 3, 10)), "03-10");
}

// The page's side on loopback.
class HotelPriceLoaderTest : public modeltest::ModelFixture {
protected:
    // The order matters: the clock goes into the context before the section and loader are made
    // from it, because the section takes its first dates from that clock.
    void SetUp() override {
        modeltest::ModelFixture::SetUp();
        orv::places::orv_places_registerAll();
        // Default-zone formatting then agrees with the context's calendar. The setting is global,
        // so TearDown has to put it back.
        orv::TimeZone::setDefaultTimeZone(eastern);
        context = fixedContext(0, 1, eastern);
        clockNow = localDate(context, 2015, 3, 1, 12);
        // The clock the test moves on.
        context.now = [this] { return clockNow; };
        section = std::make_shared<VXRPOIHotelOrder>(orv::makeRect(0, 0, 320, 44), context);
        // Puts the section in its loading state, where the tests expect it to be until an answer
        // or a failure arrives.
        section->setStyle(1);
        loader = VXRPOIHotelPriceLoader::create(section, context);
        loader->setItem(orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
            Json{{"id", "5027"}, {"mddid", "10065"}, {"type_id", "2"}, {"reservation", true}}));
        // Counts the loader's requests for a page layout, which lets a test see how many answers
        // were acted on.
        loader->setLayoutPage([this](bool) { ++layouts; });
    }
    // Lets any held answer go and hides a picker left open by a test that stopped early, so
    // neither reaches the next test. The base fixture is torn down last because the service is
    // still used here.
    void TearDown() override {
        service.release(kPath);
        if (loader->datePickerWindow()) loader->datePickerWindow()->setHidden(true);
        orv::TimeZone::setDefaultTimeZone(std::nullopt);
        modeltest::ModelFixture::TearDown();
    }
    // Runs the main loop until the condition holds or the time limit passes. It returns false on
    // timeout, so callers must check the result.
    bool spinUntil(const std::function<bool()>& done) { return orv::RunLoop::main().runUntil(done, orv::test::kWaitBound); }

    static constexpr const char* kPath = "/mobile/hotel_price.php";
    const orv::TimeZone eastern = *orv::TimeZone::withPosixRule("EST5EDT,M3.2.0,M11.1.0");
    DSLCalendarContext context{fixedContext(0)};
    // The context's clock reads this on each call, so assigning it moves time for the section and
    // the loader together. It is declared before them and so outlives the fixture's own references
    // to them.
    orv::Date clockNow = 0;
    std::shared_ptr<VXRPOIHotelOrder> section;
    std::shared_ptr<VXRPOIHotelPriceLoader> loader;
    int layouts = 0;
};

// Holds the first answer at the service so that the request is certainly still running when new
// dates are confirmed.
TEST_F(HotelPriceLoaderTest, ANewDateChoiceCancelsTheRunningRequestAndSendsItsDays) {
    service.hold(kPath);
    loader->loadHotelPrice();
    // A weak reference, so the test does not itself keep the cancelled request alive.
    std::weak_ptr<orv::sdk::KSVHttpRequest> first = loader->prictTask();
    ASSERT_TRUE(first.lock());
    ASSERT_TRUE(spinUntil([&] { return service.heldCount(kPath) == 1; }));
    // The clock stands at 1 March, and the default stay begins five days on.
    EXPECT_EQ(service.lastRequest(kPath).param("checkin"), "2015-03-06");
    EXPECT_EQ(service.lastRequest(kPath).param("checkout"), "2015-03-07");

    // The traveller picks the night of 8 March, across the change to summer time.
    section->selectClick();
    auto window = loader->datePickerWindow();
    ASSERT_TRUE(window);
    auto app = orv::UIApplication::sharedApplication();
    // Touches are ignored while the picker comes in; waiting for the count to reach zero makes
    // sure it is ready before it is used.
    ASSERT_TRUE(spinUntil([&] { return app->ignoringInteractionEventsCount() == 0; }));
    DSLCalendarRange night(dslCalendarView_dayWithCalendar(localDate(context, 2015, 3, 8), context.calendar),
                           dslCalendarView_dayWithCalendar(localDate(context, 2015, 3, 9), context.calendar),
                           context.calendar);
    // Counted by calendar days: this night lasts 23 hours, which whole 24-hour units would count
    // as none.
    EXPECT_EQ(night.days(), 1);
    window->calView()->setSelectedRange(night);
    window->calView()->buttonConfirmClicked();
    ASSERT_TRUE(spinUntil([&] { return service.requestCount(kPath) == 2; }));
    EXPECT_FALSE(loader->datePickerWindow());
    EXPECT_EQ(app->ignoringInteractionEventsCount(), 0);
    // If the cancelled request is already freed, lock() gives null, and the line then checks that
    // a new request is running.
    EXPECT_NE(loader->prictTask(), first.lock());
    EXPECT_EQ(section->labelBeginDate()->text(), "03-08");
    EXPECT_EQ(section->labelEndDate()->text(), "03-09");
    EXPECT_FALSE(section->hotelOrderItems());  // the loading row again
    EXPECT_EQ(section->style(), 1u);
    // Had either day been worked out in another zone or by adding 24 hours, it could land on a
    // neighbouring date around the clock change.
    EXPECT_EQ(service.lastRequest(kPath).param("checkin"), "2015-03-08");
    EXPECT_EQ(service.lastRequest(kPath).param("checkout"), "2015-03-09");
    EXPECT_EQ(service.lastRequest(kPath).param("poi_id"), "5027");

    // Both answers go out; only the one for the new days is shown.
    const int before = layouts;
    service.release(kPath);
    ASSERT_TRUE(spinUntil([&] { return section->hotelOrderItems().has_value(); }));
    ASSERT_TRUE(orv::test::untilNetworkQuiet());  // the first answer too, had it not been cancelled
    // If the first answer were still handled, it would ask for a second layout. Waiting for the
    // network to go quiet gives it the time to show up.
    EXPECT_EQ(layouts, before + 1);
    EXPECT_EQ(section->hotelOrderItems()->size(), 3u);
    EXPECT_EQ(section->sizeThatFits(orv::Size{320, 0}).height, 44 + 3 * 44);
}

// Walks through failure, a cancelled picker, a retry and the row for no rooms in one section,
// using the request count to tell which taps reach the service.
TEST_F(HotelPriceLoaderTest, AFailedRequestSaysSoAndAsksAgainWhenTappedACancelledPickerChangesNothing) {
    service.setStatus(kPath, 500);
    loader->loadHotelPrice();
    ASSERT_TRUE(spinUntil([&] { return !loader->prictTask(); }));
    ASSERT_TRUE(spinUntil([&] { return layouts == 1; }));
    // No spinner for ever: the loading row gives way to the failure, which a tap asks again.
    EXPECT_FALSE(section->hotelOrderItems());
    // The rows' alphas are settled in layout, so it has to run before they are read.
    section->layoutIfNeeded();
    EXPECT_EQ(section->style(), VXRPOIHotelOrder::kStyleFailed);
    EXPECT_EQ(section->loadingView()->alpha(), 0);
    EXPECT_EQ(section->errorBtn()->alpha(), 1);
    EXPECT_EQ(section->errorBtn()->currentTitle(), "失败了,网络不给力啊!");
    EXPECT_EQ(section->sizeThatFits(orv::Size{320, 0}).height, 88);
    // Kept to show that cancelling the picker leaves the dates as they were.
    const orv::Date begin = section->beginDate();

    section->selectClick();
    auto app = orv::UIApplication::sharedApplication();
    ASSERT_TRUE(spinUntil([&] { return app->ignoringInteractionEventsCount() == 0; }));
    loader->datePickerWindow()->calView()->buttonCancelClicked();
    ASSERT_TRUE(spinUntil([&] { return !loader->datePickerWindow(); }));
    // Cancelling asks for nothing: the count still holds just the failed request.
    EXPECT_EQ(service.requestCount(kPath), 1u);
    EXPECT_EQ(section->beginDate(), begin);
    EXPECT_EQ(app->ignoringInteractionEventsCount(), 0);

    // Removes the status 500 set above; without this the retry would fail again.
    service.clearBehaviours(kPath);
    section->errorBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    // Read before the loop runs again, so the tap itself must bring back the loading state, not
    // the later answer.
    EXPECT_EQ(section->style(), 1u);
    ASSERT_TRUE(spinUntil([&] { return section->hotelOrderItems().has_value(); }));
    EXPECT_EQ(service.requestCount(kPath), 2u);
    EXPECT_EQ(section->hotelOrderItems()->size(), 3u);
    section->layoutIfNeeded();
    EXPECT_EQ(section->errorBtn()->alpha(), 0);

    // The row of no rooms for the days is no button.
    section->setHotelOrderItems(HotelPriceItems{});
    section->layoutIfNeeded();
    EXPECT_EQ(section->errorBtn()->currentTitle(), VXRPOIHotelOrder::kNoRoomText);
    // The same button serves the failure and the no-rooms row, so its tap must depend on the
    // state: it asks again after a failure and does nothing here.
    section->errorBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    // Gives a request started by mistake the chance to go out before the count is checked.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(kPath), 2u);
}

// The clock moves while the picker is open or the section sits idle, so dates that were valid when
// chosen have begun or passed when they are sent.
TEST_F(HotelPriceLoaderTest, NightsThatHaveBegunAreShownAndAskedForFromToday) {
    auto app = orv::UIApplication::sharedApplication();
    // Opens the picker and selects the days but does not confirm, which leaves room to move the
    // clock before 确定 is tapped.
    auto pick = [&](int in, int out) {
        section->selectClick();
        EXPECT_TRUE(spinUntil([&] { return app->ignoringInteractionEventsCount() == 0; }));
        loader->datePickerWindow()->calView()->setSelectedRange(
            DSLCalendarRange(dslCalendarView_dayWithCalendar(localDate(context, 2015, 3, in), context.calendar),
                             dslCalendarView_dayWithCalendar(localDate(context, 2015, 3, out), context.calendar),
                             context.calendar));
    };
    // A failed ASSERT leaves only this lambda, not the test. The count is the running total, so
    // each call must expect one request more.
    auto sent = [&](size_t count, const char* checkIn, const char* checkOut) {
        ASSERT_TRUE(spinUntil([&] { return service.requestCount(kPath) == count; }));
        EXPECT_EQ(service.lastRequest(kPath).param("checkin"), checkIn);
        EXPECT_EQ(service.lastRequest(kPath).param("checkout"), checkOut);
    };

    // Picked on 1 March; 确定 tapped ten days later: the stay starts today and keeps its end.
    pick(8, 14);
    // Moves from 1 to 11 March by calendar days, which keeps the local hour across the change on 8
    // March. The stay of 8 to 14 March then becomes 11 to 14.
    clockNow = context.calendar.dateByAddingDays(clockNow, 10);
    loader->datePickerWindow()->calView()->buttonConfirmClicked();
    sent(1, "2015-03-11", "2015-03-14");
    EXPECT_EQ(section->labelBeginDate()->text(), "今天");
    EXPECT_EQ(section->labelEndDate()->text(), "03-14");

    // Nights wholly past by the time 确定 is tapped: one night from today.
    pick(12, 13);
    // Now 21 March, after both chosen days. Moving only the start would put it behind the end, so
    // the end moves as well, to the 22nd.
    clockNow = context.calendar.dateByAddingDays(clockNow, 10);
    loader->datePickerWindow()->calView()->buttonConfirmClicked();
    sent(2, "2015-03-21", "2015-03-22");
    EXPECT_EQ(section->labelBeginDate()->text(), "今天");
    EXPECT_EQ(section->labelEndDate()->text(), "明天");

    // Asked again days later (the failure row's tap): from today, as the picker preselects.
    clockNow = context.calendar.dateByAddingDays(clockNow, 3);
    // No picker is involved here: the section's stored stay of 21 to 22 March has passed by the
    // 24th, so asking again must bring it up to date first.
    section->searchClick();
    sent(3, "2015-03-24", "2015-03-25");
    EXPECT_EQ(section->labelBeginDate()->text(), "今天");
    section->selectClick();
    ASSERT_TRUE(spinUntil([&] { return app->ignoringInteractionEventsCount() == 0; }));
    const auto preselected = loader->datePickerWindow()->calView()->selectedRange();
    ASSERT_TRUE(preselected);
    // The picker must open on the renewed days that were sent, not on the range last confirmed in
    // it.
    EXPECT_EQ(preselected->startDate(), section->beginDate());
    EXPECT_EQ(preselected->endDate(), section->endDate());
}

}  // namespace
