// The keyboard's notifications follow the first responder: shown when a field begins editing,
// handed over without a hide between two fields, hidden when editing ends (also when a field
// goes, or leaves the window, while editing), and nothing when a field is refused or ends twice; screenshots show it
// over the windows while it is up, with its caps; its keys type into the field that edits, and
// nothing under it takes a touch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "UiTestSupport.h"

namespace orv {
namespace {

struct Refuses : UITextFieldDelegate {
    bool textFieldShouldBeginEditing(UITextField&) override { return false; }
};

class KeyboardTest : public testing::UiTest {
protected:
    struct Seen {
        std::string name;
        Rect begin, end;
    };
    void SetUp() override {
        UiTest::SetUp();
        for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
            NotificationCenter::defaultCenter().addObserver(WeakReference(owner), name, [this](const Notification& n) {
                seen.push_back({n.name(), UIKeyboard::frameFromUserInfo(n.userInfo(), UIKeyboardFrameBeginUserInfoKey),
                                UIKeyboard::frameFromUserInfo(n.userInfo(), UIKeyboardFrameEndUserInfoKey)});
            });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : seen) out.push_back(s.name);
        return out;
    }
    std::shared_ptr<Object> owner = std::make_shared<Object>();
    std::vector<Seen> seen;
};

TEST_F(KeyboardTest, FramesAlongTheBottomOfTheScreen) {
    EXPECT_EQ(UIKeyboard::shownFrame(), makeRect(0, 568 - 216, 320, 216));
    EXPECT_EQ(UIKeyboard::hiddenFrame(), makeRect(0, 568, 320, 216));
    auto a = std::make_shared<UITextField>(makeRect(0, 0, 100, 30));
    ASSERT_TRUE(a->becomeFirstResponder());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(seen[0].begin, UIKeyboard::hiddenFrame());
    EXPECT_EQ(seen[0].end, UIKeyboard::shownFrame());
    EXPECT_TRUE(UIKeyboard::isVisible());
    ASSERT_TRUE(a->resignFirstResponder());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(seen[1].begin, UIKeyboard::shownFrame());
    EXPECT_EQ(seen[1].end, UIKeyboard::hiddenFrame());
    EXPECT_FALSE(UIKeyboard::isVisible());
    // Ending again, or a field that never edited, says nothing more.
    a->resignFirstResponder();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KeyboardTest, FollowsTheFirstResponder) {
    auto a = std::make_shared<UITextField>(makeRect(0, 0, 100, 30));
    auto b = std::make_shared<UITextField>(makeRect(0, 40, 100, 30));
    a->becomeFirstResponder();
    // Handing over: no hide between, and the keyboard stays where it is.
    b->becomeFirstResponder();
    ASSERT_EQ(names(), (std::vector<std::string>{UIKeyboardWillShowNotification, UIKeyboardWillShowNotification}));
    EXPECT_EQ(seen[1].begin, UIKeyboard::shownFrame());

    // A refused field changes nothing.
    auto refused = std::make_shared<UITextField>(makeRect(0, 80, 100, 30));
    auto delegate = std::make_shared<Refuses>();
    refused->setDelegate(delegate);
    EXPECT_FALSE(refused->becomeFirstResponder());
    EXPECT_EQ(seen.size(), 2u);

    // Ending editing inside a view, and a field that goes while editing, hide it.
    auto root = std::make_shared<UIView>(makeRect(0, 0, 320, 568));
    root->addSubview(b);
    endEditing(*root, true);
    EXPECT_EQ(names().back(), UIKeyboardWillHideNotification);
    a->becomeFirstResponder();
    const size_t before = seen.size();
    a.reset();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().name, UIKeyboardWillHideNotification);
    EXPECT_FALSE(UIKeyboard::isVisible());
}

// A field that leaves the window while it edits (its screen covered by a pushed one) ends
// editing and the keyboard hides; moving within the window changes nothing.
TEST_F(KeyboardTest, AFieldTakenOffTheWindowEndsEditing) {
    auto window = std::make_shared<UIWindow>();
    auto screen = std::make_shared<UIView>(makeRect(0, 0, 320, 568));
    auto other = std::make_shared<UIView>(makeRect(0, 0, 320, 568));
    auto field = std::make_shared<UITextField>(makeRect(0, 100, 320, 30));
    window->addSubview(screen);
    window->addSubview(other);
    screen->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    other->addSubview(field);
    EXPECT_TRUE(field->isEditing());
    screen->addSubview(field);
    screen->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}));
}

TEST_F(KeyboardTest, ScreenshotsShowItOverTheWindows) {
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::blackColor());
    auto field = std::make_shared<UITextField>(makeRect(0, 100, 320, 30));
    window->addSubview(field);
    window->makeKeyAndVisible();
    // Between two key caps of the top row, at 2x.
    const int32_t x = 2, y = static_cast<int32_t>((568 - 216 + 20) * 2);
    auto before = renderKeyWindowScreen(2);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->rgbAt(x, y), 0x000000u);
    field->becomeFirstResponder();
    auto shown = renderKeyWindowScreen(2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rgbAt(x, y), 0xD1D5DBu);
    EXPECT_EQ(shown->rgbAt(x, 50), 0x000000u);
    field->resignFirstResponder();
    EXPECT_EQ(renderKeyWindowScreen(2)->rgbAt(x, y), 0x000000u);
}

// A finger on the keyboard presses the key under it and never reaches the button the keyboard
// covers; once the keyboard is down the button takes taps again.
TEST_F(KeyboardTest, ItsKeysTypeAndCoverWhatLiesUnder) {
    auto window = std::make_shared<UIWindow>();
    auto field = std::make_shared<UITextField>(makeRect(0, 100, 320, 30));
    auto below = UIButton::buttonWithType(UIButtonType::Custom);
    below->setFrame(UIKeyboard::shownFrame());
    int taps = 0;
    below->addTarget(WeakReference(), [&taps](const std::shared_ptr<UIControl>&, UIControlEvents) { ++taps; },
                     UIControlEventTouchUpInside);
    window->addSubview(field);
    window->addSubview(below);
    window->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());

    auto centreOf = [](const std::string& label) {
        for (const auto& key : UIKeyboard::keys())
            if (key.label == label) return Point{key.frame.origin.x + key.frame.size.width / 2,
                                                key.frame.origin.y + key.frame.size.height / 2};
        ADD_FAILURE() << "no key " << label;
        return Point{};
    };
    for (const char* label : {"o", "k", "空格", "a", "b", "删除", "m"}) EXPECT_TRUE(DeviceInput::tapAt(centreOf(label)));
    EXPECT_EQ(field->text(), "ok am");
    // In the gap between two caps: the nearer key ("w" is right of "q").
    const Rect q = UIKeyboard::keys().front().frame;
    EXPECT_TRUE(DeviceInput::tapAt(Point{rectGetMaxX(q) + 4, q.origin.y + 1}));
    EXPECT_EQ(field->text(), "ok amw");
    // Left of the first cap, by the panel's edge: on the keyboard, so nothing happens at all.
    EXPECT_TRUE(DeviceInput::tapAt(Point{1, q.origin.y + 20}));
    EXPECT_EQ(DeviceInput::touchDownAt(centreOf("q")), nullptr);
    EXPECT_EQ(field->text(), "ok amw");
    EXPECT_EQ(taps, 0);

    EXPECT_EQ(UIKeyboard::returnKeyLabel(), "换行");
    field->setReturnKeyType(UIReturnKeyType::Search);
    EXPECT_EQ(UIKeyboard::returnKeyLabel(), "搜索");
    bool returned = false;
    field->addTarget(WeakReference(), [&returned](const std::shared_ptr<UIControl>&, UIControlEvents) { returned = true; },
                     UIControlEventEditingDidEndOnExit);
    EXPECT_TRUE(DeviceInput::tapAt(centreOf("换行")));
    EXPECT_TRUE(returned);

    field->resignFirstResponder();
    EXPECT_FALSE(UIKeyboard::covers(centreOf("q")));
    EXPECT_TRUE(DeviceInput::tapAt(centreOf("q")));
    EXPECT_EQ(taps, 1);
}

// With the pointer alone a sign-in can be typed: "123" brings the digits and the symbols of an
// address or a password, "#+=" the others, "ABC" the letters, and the shift key one capital.
// Every printable ASCII character is on some plane; a new showing starts on the letters.
TEST_F(KeyboardTest, ItsPlanesTypeDigitsSymbolsAndCapitals) {
    auto window = std::make_shared<UIWindow>();
    auto field = std::make_shared<UITextField>(makeRect(0, 100, 320, 30));
    window->addSubview(field);
    window->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    auto press = [](const std::string& label) {
        for (const auto& key : UIKeyboard::keys())
            if (key.label == label)
                return DeviceInput::tapAt(Point{key.frame.origin.x + key.frame.size.width / 2,
                                                key.frame.origin.y + key.frame.size.height / 2});
        ADD_FAILURE() << "no key " << label << " on this plane";
        return false;
    };
    for (const char* label : {"⇧", "L", "i", "123", "2", "0", "2", "4", "@", "ABC", "m", "a", "i", "l", "123", ".",
                              "ABC", "c", "n"})
        EXPECT_TRUE(press(label)) << label;
    EXPECT_EQ(field->text(), "Li2024@mail.cn");
    // Every plane keeps delete, the space bar and the return key, and shows what it types.
    EXPECT_TRUE(press("123"));
    EXPECT_TRUE(press("#+="));
    EXPECT_EQ(UIKeyboard::plane(), UIKeyboard::Plane::Symbols);
    EXPECT_TRUE(press("删除"));
    EXPECT_TRUE(press("~"));
    EXPECT_TRUE(press("空格"));
    EXPECT_EQ(field->text(), "Li2024@mail.c~ ");

    // Between the planes (and the shift key) every printable character has a key.
    std::string reachable;
    auto collect = [&] {
        for (const auto& key : UIKeyboard::keys())
            if (key.kind == UIKeyboard::Key::Kind::Letter) reachable += key.label;
    };
    EXPECT_TRUE(press("ABC"));
    collect();
    EXPECT_TRUE(press("⇧"));
    EXPECT_TRUE(UIKeyboard::isShifted());
    collect();
    EXPECT_TRUE(press("⇧"));
    EXPECT_FALSE(UIKeyboard::isShifted());
    EXPECT_TRUE(press("123"));
    collect();
    EXPECT_TRUE(press("#+="));
    collect();
    for (char c = '!'; c <= '~'; ++c) EXPECT_NE(reachable.find(c), std::string::npos) << c;

    // A screenshot shows the plane that is up; the next showing starts on the letters.
    auto shot = renderKeyWindowScreen(1);
    ASSERT_TRUE(shot);
    field->resignFirstResponder();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(UIKeyboard::plane(), UIKeyboard::Plane::Letters);
    auto letters = renderKeyWindowScreen(1);
    ASSERT_TRUE(letters);
    EXPECT_NE(shot->pixels, letters->pixels);
}

}  // namespace
}  // namespace orv
