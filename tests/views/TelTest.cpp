// Phone numbers: the display and dialling texts, the safe "tel:" URL, the confirmation and
// the choice of several numbers, and the extension reminder two seconds after dialling.
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "ViewsTestSupport.h"
#include "views/VXRTel.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"

using namespace orv::views;

namespace {

using viewstest::VirtualClockTest;

TEST(VXRTelTexts, DisplayAndDialTextsFollowTheParts) {
    struct Row {
        const char *c, *a, *n, *callNumber, *showNumber;
    };
    // With a country code the area code loses its leading 0 in the dialled text: 86, 010 and
    // 65132255 give +861065132255. Without one the 0 stays, as in 075583281234. The shown text
    // keeps the area code whole and in brackets, and empty parts leave neither brackets nor spaces
    // behind.
    const std::vector<Row> rows = {
        {"86", "010", "65132255", "tel:+861065132255", "+86 (010) 65132255"},
        {"", "0755", "83281234", "tel:075583281234", "(0755) 83281234"},
        {"1", "", "2125550100", "tel:+12125550100", "+1 2125550100"},
        {"", "", "", "tel:", ""},
        {"852", "", "21234567", "tel:+85221234567", "+852 21234567"},
        // Outside text keeps digits and one leading "+"; the rest is percent-encoded.
        {"+86", "010", "6513-2255", "tel:+%2B86106513%2D2255", "++86 (010) 6513-2255"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.showNumber);
        VXRTel tel(row.c, row.a, row.n, "");
        EXPECT_EQ(tel.showNumber(), row.showNumber);
        EXPECT_EQ(tel.callNumber(), row.callNumber);
    }
}

TEST(VXRTelTexts, DialledTextKeepsDigitsAndOneLeadingPlusAndEncodesTheRest) {
    struct Row {
        const char *dial, *url;
    };
    // A plus counts only as the very first character, so the second one in "++86" and the one in
    // "8+6" become %2B. Letters are encoded too, although a URL would allow them bare, and a
    // full-width five is no digit here: its three UTF-8 bytes are written out.
    const std::vector<Row> rows = {
        {"+8610123", "tel:+8610123"},
        {"++86", "tel:+%2B86"},
        {"010-6513 2255", "tel:010%2D6513%202255"},
        {"10086,,,1#", "tel:10086%2C%2C%2C1%23"},
        {"10086;ext=1", "tel:10086%3B%65%78%74%3D1"},
        {"1/../sms:1?", "tel:1%2F%2E%2E%2F%73%6D%73%3A1%3F"},
        {"8+6", "tel:8%2B6"},
        {"５", "tel:%EF%BC%95"},
    };
    for (const auto& row : rows) EXPECT_EQ(telURLForDialText(row.dial), row.url) << row.dial;
    // Parts with such text dial the encoded form; the confirmation names what is dialled.
    VXRTel tel("86", "010", "6513 2255;ext=1", "");
    // The dial text is the joined parts unencoded; the encoding happens on the way to the URL.
    EXPECT_EQ(tel.dialText(), "+86106513 2255;ext=1");
    EXPECT_EQ(tel.callNumber(), "tel:+86106513%202255%3B%65%78%74%3D1");
}

// The opened URLs belong to the shared application and may already hold some from earlier tests,
// so SetUp notes their number and newlyOpened copies only what came after it. The base SetUp runs
// first, which puts the run loop on the virtual clock before a test dials.
class TelCenterTest : public VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        app = orv::UIApplication::sharedApplication();
        opened = app->openedURLs().size();
    }
    std::vector<std::string> newlyOpened() const {
        return {app->openedURLs().begin() + static_cast<std::ptrdiff_t>(opened), app->openedURLs().end()};
    }
    // Null when no alert is showing, so a test can also check that none came up.
    static std::shared_ptr<orv::UIAlertView> topAlert() {
        auto alerts = orv::UIAlertView::visibleAlertViews();
        return alerts.empty() ? nullptr : alerts.back();
    }
    std::shared_ptr<orv::UIApplication> app;
    size_t opened = 0;
};

TEST_F(TelCenterTest, OneNumberIsConfirmedDialledAndItsExtensionRemindedTwoSecondsLater) {
    std::vector<std::shared_ptr<VXRTel>> dialled;
    VXRTelCenter::openTels({VXRTel::initWithCCode("86", "010", "65132255", "8021")},
                           [&](const auto& tel) { dialled.push_back(tel); });
    auto alert = topAlert();
    ASSERT_TRUE(alert);  // one number: the confirmation, not the list
    EXPECT_EQ(alert->title(), "+86 (010) 65132255");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "拨打");

    alert->clickButtonAtIndex(alert->firstOtherButtonIndex());
    ASSERT_EQ(dialled.size(), 1u);
    EXPECT_EQ(newlyOpened(), std::vector<std::string>{"tel:+861065132255"});
    ASSERT_EQ(app->scheduledLocalNotifications().size(), 1u);
    // Refers into the scheduled list, which delivery empties, so it is read before time moves and
    // not after.
    const auto& reminder = app->scheduledLocalNotifications().front();
    EXPECT_EQ(reminder.alertBody, "请拨分机号 8021");
    EXPECT_EQ(reminder.soundName, "");
    EXPECT_EQ(*reminder.userInfo, (orv::Json{{"telextkey", "1"}}));

    const size_t delivered = app->deliveredLocalNotifications().size();
    // 1.9 s and then 1.9 + 0.2 = 2.1 s bracket the two-second mark: nothing is delivered before it
    // and one notification after it.
    advance(1.9);
    EXPECT_EQ(app->deliveredLocalNotifications().size(), delivered);
    advance(0.2);
    ASSERT_EQ(app->deliveredLocalNotifications().size(), delivered + 1);
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
}

TEST_F(TelCenterTest, CancelDialsNothingAndAnEmptyExtensionRemindsNothing) {
    int calls = 0;
    // The extension is given here on purpose: cancelling has to stop the call block and the URL
    // alike.
    VXRTelCenter::openTelWithCCode("", "0755", "83281234", "8021", [&](const auto&) { ++calls; });
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    alert->clickButtonAtIndex(alert->cancelButtonIndex());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(newlyOpened().empty());

    VXRTelCenter::openTelWithCCode("", "0755", "83281234", "", nullptr);  // no call block is fine
    alert = topAlert();
    ASSERT_TRUE(alert);
    alert->clickButtonAtIndex(alert->firstOtherButtonIndex());
    EXPECT_EQ(newlyOpened(), std::vector<std::string>{"tel:075583281234"});
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
}

TEST_F(TelCenterTest, SeveralNumbersAreChosenFromAListThatDialsWithoutReminder) {
    // An empty list puts up no alert at all.
    VXRTelCenter::openTels({}, nullptr);
    EXPECT_FALSE(topAlert());
    const size_t delivered = app->deliveredLocalNotifications().size();

    std::vector<std::string> chosen;
    // The first number has an extension, yet choosing it from the list schedules no reminder,
    // unlike the same number opened alone.
    VXRTelCenter::openTels({VXRTel::initWithCCode("86", "010", "65132255", "8021"),
                            VXRTel::initWithCCode("86", "010", "85007421", "")},
                           [&](const auto& tel) { chosen.push_back(tel->number()); });
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "电话");
    ASSERT_EQ(alert->numberOfButtons(), 3);
    // The numbers follow in the order given from index 1 on, so a click on 1 dials the first of
    // them.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "+86 (010) 65132255");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "+86 (010) 85007421");
    alert->clickButtonAtIndex(1);
    EXPECT_EQ(chosen, std::vector<std::string>{"65132255"});
    EXPECT_EQ(newlyOpened(), std::vector<std::string>{"tel:+861065132255"});
    // Three seconds is well past the two after which a reminder would have been delivered.
    advance(3);
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
    EXPECT_EQ(app->deliveredLocalNotifications().size(), delivered);
}

}  // namespace
