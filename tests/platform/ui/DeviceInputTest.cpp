/*
 * Drives the UI the way a device would, by taps, typed text, drags, shakes and application states,
 * and checks what arrives. The fixture's small window tree is the common ground: a query names a
 * view by label, text or child path, DeviceInput acts on the view found, and counters or logs held
 * by the test show the result. The application and the main bundle are shared objects, so the
 * cases that set a delegate or a version on them clear it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ControllerTestSupport.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/ViewTreeDump.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// Takes one digit at a time, or the empty string that stands for a deletion, and logs each
// question as location+length and the text, so "1+1 ''" is the removal of one unit at 1.
struct DigitsOnly : UITextFieldDelegate {
    Journal log;
    bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& s) override {
        log.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + s + "'");
        // isdigit is undefined for a negative char, and bytes of UTF-8 text can be negative, hence
        // the cast.
        return s.empty() || (s.size() == 1 && std::isdigit(static_cast<unsigned char>(s[0])));
    }
    bool textFieldShouldReturn(UITextField& field) override {
        log.push_back("return");
        // Giving up the focus here ends editing, which is why the log shows "return" before "end".
        field.resignFirstResponder();
        return true;
    }
    void textFieldDidBeginEditing(UITextField&) override { log.push_back("begin"); }
    void textFieldDidEndEditing(UITextField&) override { log.push_back("end"); }
};

struct InputRows : UITableViewDataSource, UITableViewDelegate {
    std::vector<int64_t> selected;
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 50; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const NSIndexPath& path) override {
        // A reused cell still carries the text of its earlier row, so the text is set on new and
        // reused cells alike. New cells get the same identifier, without which they could not be
        // found for reuse.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        selected.push_back(path.row);
    }
};

class ShakeWindow : public UIWindow {
public:
    std::vector<UIEventSubtype> motions;
    void motionEnded(UIEventSubtype motion, const UIEvent&) override { motions.push_back(motion); }
};

}  // namespace

class DeviceInputTest : public ControllerTest {
protected:
    // A small screen: a title label, a button in a panel, a hidden label.
    void SetUp() override {
        // Views are added in the order title, panel, hidden label, and the child paths count on
        // it: "1/0" is the first child of the panel. The hidden label has the button's text, so a
        // search by text has to pass it by.
        ControllerTest::SetUp();
        title = std::make_shared<UILabel>(makeRect(10, 30, 300, 21));
        title->setText("攻略 \"guide\"");
        panel = std::make_shared<UIView>(makeRect(0, 60, 320, 100));
        button = std::make_shared<UIButton>(makeRect(20, 10, 120, 44));
        button->setTitle("下载", UIControlStateNormal);
        button->setAccessibilityLabel("download");
        button->addTarget(WeakReference(), [this](const auto&, auto) { ++taps; }, UIControlEventTouchUpInside);
        hiddenLabel = std::make_shared<UILabel>(makeRect(0, 0, 10, 10.5));
        hiddenLabel->setText("下载");
        hiddenLabel->setHidden(true);
        window->addSubview(title);
        window->addSubview(panel);
        panel->addSubview(button);
        window->addSubview(hiddenLabel);
    }
    std::shared_ptr<UILabel> title, hiddenLabel;
    std::shared_ptr<UIView> panel;
    std::shared_ptr<UIButton> button;
    int taps = 0;
};

TEST_F(DeviceInputTest, TapFindsViewsByLabelTextOrPath) {
    EXPECT_EQ(DeviceInput::findView("download"), button);
    EXPECT_EQ(DeviceInput::viewWithText("下载"), button);  // the hidden label is skipped
    EXPECT_EQ(DeviceInput::viewAtPath("1/0"), button);
    EXPECT_EQ(DeviceInput::viewAtPath(""), window);
    EXPECT_EQ(DeviceInput::viewAtPath("1/5"), nullptr);
    for (const char* query : {"download", "下载", "1/0"}) EXPECT_TRUE(DeviceInput::tap(query)) << query;
    EXPECT_EQ(taps, 3);
    EXPECT_FALSE(DeviceInput::tap("nothing here"));
    EXPECT_FALSE(DeviceInput::tapView(hiddenLabel));
}

TEST_F(DeviceInputTest, TreeDumpShowsClassFrameTextPictureNameAndHidden) {
    auto screenWindow = std::make_shared<UIWindow>(makeRect(0, 0, 320, 480));
    auto heading = std::make_shared<UILabel>(makeRect(10, 30, 300, 21));
    heading->setText("攻略 \"guide\"\n2");
    // Numbers are dumped with up to two decimals and no trailing zeros: 60.333 gives 60.33 and
    // 10.5 stays.
    auto box = std::make_shared<UIView>(makeRect(0, 60.333, 320, 100));
    auto field = std::make_shared<UITextField>(makeRect(20, 10, 120, 44));
    field->setText("北京");
    auto note = std::make_shared<UILabel>(makeRect(0, 0, 10, 10.5));
    note->setHidden(true);
    // A named picture is named; an empty image view is not.
    auto named = std::make_shared<UIImageView>(makeRect(4, 4, 16, 16));
    named->setImage(UIImage::imageNamed("icon_hot"));
    ASSERT_TRUE(named->image());
    auto empty = std::make_shared<UIImageView>(makeRect(24, 4, 16, 16));
    screenWindow->addSubview(heading);
    screenWindow->addSubview(box);
    screenWindow->addSubview(named);
    screenWindow->addSubview(empty);
    box->addSubview(field);
    box->addSubview(note);
    // The dump covers the key window alone, so this one has to take over from the fixture's
    // window.
    screenWindow->makeKeyAndVisible();
    EXPECT_EQ(dumpKeyWindow(),
              "UIWindow (0, 0, 320, 480)\n"
              "  UILabel (10, 30, 300, 21) \"攻略 \\\"guide\\\"\\n2\"\n"
              "  UIView (0, 60.33, 320, 100)\n"
              "    UITextField (20, 10, 120, 44) \"北京\"\n"
              "    UILabel (0, 0, 10, 10.5) hidden\n"
              "  UIImageView (4, 4, 16, 16) image \"icon_hot\"\n"
              "  UIImageView (24, 4, 16, 16)\n");
}

TEST_F(DeviceInputTest, TypingAsksTheDelegatePerCharacter) {
    auto field = std::make_shared<UITextField>(makeRect(10, 200, 200, 30));
    field->setPlaceholder("号码");
    auto delegate = std::make_shared<DigitsOnly>();
    field->setDelegate(delegate);
    window->addSubview(field);
    std::vector<std::string> changes;
    // The field is captured by reference: a copied pointer in its own action could keep the field
    // alive for good.
    field->addTarget(WeakReference(), [&](const auto&, auto) { changes.push_back(field->text()); },
                     UIControlEventEditingChanged);

    EXPECT_FALSE(DeviceInput::typeText("1"));  // nothing edits yet
    EXPECT_EQ(DeviceInput::viewWithText("号码"), field);
    // False means that some character was refused, not that nothing was typed: '1' and '2' still
    // go in.
    EXPECT_FALSE(DeviceInput::typeText(field, "1a2"));  // the 'a' is refused
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(UITextField::currentEditingField(), field);
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(changes, (std::vector<std::string>{"1", "12", "1"}));
    EXPECT_TRUE(DeviceInput::pressReturn());
    EXPECT_FALSE(field->isEditing());
    // The range shows where each character would go: 'a' is asked for at 1 and refused, so '2' is
    // asked for at 1 too. The refused one sends no editing-changed event either, which leaves
    // three changes.
    EXPECT_EQ(delegate->log, (Journal{"begin", "0+0 '1'", "1+0 'a'", "1+0 '2'", "1+1 ''", "return", "end"}));
}

TEST_F(DeviceInputTest, DeletingCountsUtf16Units) {
    auto field = std::make_shared<UITextField>();
    auto delegate = std::make_shared<DigitsOnly>();
    window->addSubview(field);
    field->setText("a😀");
    ASSERT_TRUE(field->becomeFirstResponder());
    // Set after editing began, so the log holds the deletion alone and no "begin".
    field->setDelegate(delegate);
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "a");
    // The emoji lies outside the 16-bit range and takes two UTF-16 units, so one Backspace asks
    // for length 2 at location 1.
    EXPECT_EQ(delegate->log, (Journal{"1+2 ''"}));
    EXPECT_TRUE(endEditing(*window, false));
    EXPECT_EQ(UITextField::currentEditingField(), nullptr);
}

// Select all: the next typed text replaces the whole text and Backspace removes it, each asked
// of the delegate with the whole range; any edit or a new text ends the selection.
TEST_F(DeviceInputTest, SelectAllIsReplacedByTypingAndRemovedByBackspace) {
    auto field = std::make_shared<UITextField>(makeRect(10, 200, 200, 30));
    auto delegate = std::make_shared<DigitsOnly>();
    window->addSubview(field);
    EXPECT_FALSE(field->selectAll());  // not editing
    // Typed before the delegate is set, which would refuse the emoji. The cursor then stands at 1
    // + 1 + 2 = 4 units.
    ASSERT_TRUE(DeviceInput::typeText(field, "12😀"));
    field->setDelegate(delegate);
    EXPECT_EQ(field->selectedRange(), (NSRange{4, 0}));
    ASSERT_TRUE(field->selectAll());
    EXPECT_EQ(field->selectedRange(), (NSRange{0, 4}));
    EXPECT_FALSE(DeviceInput::typeText("x"));  // refused: the selection stays
    EXPECT_TRUE(field->hasSelection());
    EXPECT_TRUE(DeviceInput::typeText("7"));
    EXPECT_EQ(field->text(), "7");
    EXPECT_FALSE(field->hasSelection());
    EXPECT_TRUE(DeviceInput::typeText("8"));
    EXPECT_EQ(field->text(), "78");
    ASSERT_TRUE(field->selectAll());
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->selectAll());  // nothing to select
    // The selection is asked for as its whole range: 0+4 for 'x', which is refused and keeps it,
    // then 0+4 for '7'. That leaves one unit, so '8' goes in at 1+0, and selecting "78" makes
    // Backspace ask for 0+2.
    EXPECT_EQ(delegate->log, (Journal{"0+4 'x'", "0+4 '7'", "1+0 '8'", "0+2 ''"}));
    field->setText("99");
    ASSERT_TRUE(field->selectAll());
    field->setText("5");
    EXPECT_FALSE(field->hasSelection());
}

// Which scroll view a finger's move over a view drags, as the scroll view sees the move: a list
// under a move along it; a strip turned a quarter under a sideways move (in its own space, along
// its length); none across either, nor over a view that follows the finger itself.
TEST_F(DeviceInputTest, AMoveDragsTheScrollViewThatScrollsAlongItAsItSeesIt) {
    auto list = std::make_shared<UIScrollView>(makeRect(0, 0, 320, 300));
    list->setContentSize(Size{320, 2000});
    auto row = std::make_shared<UIView>(makeRect(0, 0, 320, 44));
    list->addSubview(row);
    auto strip = std::make_shared<UIScrollView>(makeRect(0, 0, 150, 320));
    // Turned by -90 degrees, the 150 x 320 strip covers x 0 to 320 and y 325 to 475 of the window,
    // and its own y axis runs along the window's x. So a move of (-100, 0) in the window is (0,
    // -100) in the strip, along the 960-point content; a move of (0, -40) runs across it.
    strip->setTransform(AffineTransform::makeRotation(-M_PI / 2));
    strip->setCenter(Point{160, 400});
    strip->setContentSize(Size{150, 960});
    auto card = std::make_shared<UIView>(makeRect(0, 0, 150, 320));
    strip->addSubview(card);
    // Being a touch handler makes this view take the finger's moves itself, so the list around it
    // is not dragged even by a move along the list.
    struct Finger : UIView, UITouchHandler {};
    auto follower = std::make_shared<Finger>();
    follower->setFrame(makeRect(0, 50, 320, 100));
    list->addSubview(follower);
    auto inFollower = std::make_shared<UIView>(makeRect(10, 10, 50, 50));
    follower->addSubview(inFollower);
    window->addSubview(list);
    window->addSubview(strip);

    struct Case {
        const char* what;
        std::shared_ptr<UIView> view;
        Point from, to;
        std::shared_ptr<UIScrollView> drags;
        Point local;
    } cases[] = {
        {"along the list", row, {100, 20}, {100, -30}, list, {0, -50}},
        {"across the list", row, {100, 20}, {160, 20}, nullptr, {}},
        {"sideways on the strip", card, {250, 400}, {150, 400}, strip, {0, -100}},
        {"up the strip", card, {250, 400}, {250, 360}, nullptr, {}},
        {"on a view that follows the finger", inFollower, {30, 80}, {30, 20}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Point local{-1, -1};
        auto drags = DeviceInput::scrollViewForDrag(c.view, c.from, c.to, &local);
        EXPECT_EQ(drags, c.drags);
        if (drags) {
            // M_PI / 2 is not exact, so the rotated components can be off by a tiny amount and are
            // compared with a tolerance.
            EXPECT_NEAR(local.x, c.local.x, 1e-9);
            EXPECT_NEAR(local.y, c.local.y, 1e-9);
        }
    }
}

TEST_F(DeviceInputTest, TapOnACellSelectsItsRow) {
    auto table = std::make_shared<UITableView>(makeRect(0, 200, 320, 300), UITableViewStyle::Plain);
    auto rows = std::make_shared<InputRows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    // The layout gives the table its cells, and a tap by text can find just those rows that have
    // one.
    window->layoutIfNeeded();
    EXPECT_TRUE(DeviceInput::tap("Row 3"));
    EXPECT_EQ(rows->selected, (std::vector<int64_t>{3}));
    EXPECT_FALSE(DeviceInput::tap("Row 40"));  // not in view: no cell to find
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(3, 0));
}

TEST_F(DeviceInputTest, ShakeReachesTheKeyWindow) {
    auto shaking = std::make_shared<ShakeWindow>();
    shaking->makeKeyAndVisible();
    DeviceInput::shake();
    EXPECT_EQ(shaking->motions, (std::vector<UIEventSubtype>{UIEventSubtype::MotionShake}));
}

TEST_F(DeviceInputTest, DragMovesAScrollViewThroughItsDriver) {
    auto scroll = std::make_shared<UIScrollView>(makeRect(0, 0, 320, 400));
    scroll->setContentSize(Size{320, 2000});
    window->addSubview(scroll);
    // The finger's movement and the offset have opposite signs: 300 points up scrolls 300 points
    // further down.
    DeviceInput::dragScrollView(*scroll, Point{0, -300});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
}

TEST_F(DeviceInputTest, ApplicationStatesCallTheDelegateThenNotify) {
    struct Delegate : UIApplicationDelegate {
        Journal* log;
        void applicationWillResignActive(UIApplication&) override { log->push_back("resign"); }
        void applicationDidEnterBackground(UIApplication&) override { log->push_back("background"); }
        void applicationWillEnterForeground(UIApplication&) override { log->push_back("foreground"); }
        void applicationDidBecomeActive(UIApplication&) override { log->push_back("active"); }
    };
    auto app = UIApplication::sharedApplication();
    auto d = std::make_shared<Delegate>();
    d->log = &journal;
    app->setDelegate(d);
    auto observer = std::make_shared<int>(0);
    for (const char* name : {UIApplicationDidEnterBackgroundNotification, UIApplicationDidBecomeActiveNotification})
        NotificationCenter::defaultCenter().addObserver(observer, name, [this](const Notification& n) {
            journal.push_back(n.name());
        });
    // One change of state makes two delegate calls: resign then background on the way out,
    // foreground then active on the way back. The notification follows both.
    app->setApplicationState(UIApplicationState::Background);
    app->setApplicationState(UIApplicationState::Active);
    EXPECT_EQ(takeJournal(), (Journal{"resign", "background", UIApplicationDidEnterBackgroundNotification,
                                      "foreground", "active", UIApplicationDidBecomeActiveNotification}));
    // The application outlives this test, whose journal the delegate writes to through a plain
    // pointer.
    app->setDelegate(nullptr);
}

TEST_F(DeviceInputTest, OpenedUrlsAreRecordedAndCheckedByScheme) {
    auto app = UIApplication::sharedApplication();
    EXPECT_TRUE(app->openURL("tel:10086"));
    EXPECT_TRUE(app->canOpenURL("HTTPS://example.com/a"));
    EXPECT_FALSE(app->openURL("weixin://app"));
    app->setSchemeOpenable("weixin", true);
    EXPECT_TRUE(app->canOpenURL("weixin://app"));
    EXPECT_FALSE(app->canOpenURL("no scheme"));
    // The refused attempt is recorded as well, while canOpenURL records nothing.
    EXPECT_EQ(app->openedURLs(), (std::vector<std::string>{"tel:10086", "weixin://app"}));
}

TEST_F(DeviceInputTest, SystemVersionComparesNumerically) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so 10.0 is above 9.3 although it sorts below it as text, and
    // missing parts count as 0, which makes 7 equal to 7.0.0.
    for (const Case& c : {Case{"7.0", "7.0", 0}, Case{"7.0.1", "7.0", 1}, Case{"6.1", "7.0", -1},
                          Case{"10.0", "9.3", 1}, Case{"7", "7.0.0", 0}})
        EXPECT_EQ(UIApplication::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    auto app = UIApplication::sharedApplication();
    EXPECT_EQ(app->systemVersion(), "7.0");
    Bundle::mainBundle().setInfoValue("SystemVersion", Json("6.1"));
    EXPECT_FALSE(app->systemVersionAtLeast("7.0"));
    // A version set on the application wins over the one in the bundle's info.
    app->setSystemVersion("7.0.1");
    EXPECT_TRUE(app->systemVersionAtLeast("7.0"));
    app->setSystemVersion("");
    Bundle::mainBundle().setInfoValue("SystemVersion", Json());
}
