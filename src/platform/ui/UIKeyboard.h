#pragma once
// The on-screen keyboard, as far as screens see it: it shows while a text input is the first
// responder and hides when none is. Each change is announced before it happens, with the
// keyboard's frame in screen coordinates before and after, as the phone does:
//   UIKeyboardWillShowNotification  a text input became first responder (also when another
//                                   one hands over to it: then no hide comes between)
//   UIKeyboardWillHideNotification  the first responder resigned and nothing took over
// The keyboard has one fixed height along the bottom of the main screen. While it shows it
// covers what lies under it: a touch there lands on its keys, never on a view below. Its keys
// type into the field that edits. It has three planes: the letters (with a shift key for one
// capital), the digits with the symbols an address or a password most often holds ("123"),
// and the other symbols ("#+="); between them every printable ASCII character can be typed.
// Each plane has delete, the space bar and the return key; "ABC" brings the letters back, as
// does every new showing of the keyboard.
//
// Thread-safety: main thread only.
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Geometry.h"

namespace orv {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// User-info keys: frames as {"x", "y", "width", "height"}, the duration in seconds.
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

class UIKeyboard {
public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    static bool isVisible();
    // Along the bottom of the main screen / just below it.
    static Rect shownFrame();
    static Rect hiddenFrame();
    // The frame under `key` of a keyboard notification's user info; the hidden frame when absent.
    static Rect frameFromUserInfo(const Json& userInfo, const std::string& key);

    enum class Plane { Letters, Digits, Symbols };
    // The key caps of the shown plane, in screen points: three rows of characters (the third
    // between the shift or "#+=" key and delete), then the plane key, the space bar and the
    // return key.
    struct Key {
        enum class Kind { Letter, Delete, Space, Return, Shift, Plane };
        Kind kind = Kind::Letter;
        // What the cap shows: a letter key types it (in capitals while shifted); see
        // returnKeyLabel.
        std::string label;
        Rect frame;
        UIKeyboard::Plane target = UIKeyboard::Plane::Letters;  // of a plane key
    };
    static std::vector<Key> keys();
    static Plane plane();
    // Whether the next letter is a capital (the shift key was pressed).
    static bool isShifted();
    // The return key's cap for the field that edits: its return key type's name ("搜索" for a
    // search), "换行" by default.
    static std::string returnKeyLabel();
    // Whether the keyboard shows and covers the point of the screen.
    static bool covers(const Point& screenPoint);
    // A finger landing on the keyboard: the key under it acts on the field that edits (a key
    // takes the half of each gap next to it; the panel's edges beyond do nothing). False when
    // the keyboard does not cover the point, so that the touch goes to the views there.
    static bool pressAt(const Point& screenPoint);

    // Called by the text inputs as they become and stop being first responder.
    static void inputDidBegin();
    static void inputDidEnd();

    // While one lives, an input that resigns hands the keyboard over to the next: no hide is
    // announced.
    class HandOver {
    public:
        HandOver();
        ~HandOver();
        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;
    };
};

}  // namespace orv
