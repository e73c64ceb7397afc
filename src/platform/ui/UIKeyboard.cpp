/*
 * Models an on-screen keyboard: where its panel and keys lie, which characters are showing, and
 * what a press does. Text fields report through inputDidBegin and inputDidEnd, which update one
 * shared state and post show and hide notifications carrying the frames. keys() computes the
 * layout afresh from that state, and pressAt uses the same layout to find the key and pass its
 * effect to DeviceInput, the field being edited or the state itself.
 */
#include "platform/ui/UIKeyboard.h"

#include <cctype>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

// Between two key caps, and between the caps and the panel's edges.
constexpr double kKeyGap = 6;

// One instance serves the whole process. The plane and shift survive while the keyboard stays up
// and are reset when it next appears from hidden.
struct KeyboardState {
    bool visible = false;
    int handOvers = 0;
    UIKeyboard::Plane plane = UIKeyboard::Plane::Letters;
    bool shifted = false;
};

// The three rows of characters of each plane; every printable ASCII character is on one.
struct PlaneRows {
    // The third row is kept to seven characters, which leaves room for a wider key on either side.
    const char* rows[3];
    UIKeyboard::Key::Kind thirdRowKey;  // left of the third row: shift, or a plane key
    const char* thirdRowLabel;
    UIKeyboard::Plane thirdRowTarget;
    const char* planeLabel;  // the bottom row's plane key
    UIKeyboard::Plane planeTarget;
};

const PlaneRows& rowsOf(UIKeyboard::Plane plane) {
    using Kind = UIKeyboard::Key::Kind;
    using P = UIKeyboard::Plane;
    static const PlaneRows letters{{"qwertyuiop", "asdfghjkl", "zxcvbnm"}, Kind::Shift, "⇧", P::Letters, "123", P::Digits};
    static const PlaneRows digits{{"1234567890", "@._-+=#$%&", "!?*/:;'"}, Kind::Plane, "#+=", P::Symbols, "ABC",
                                  P::Letters};
    static const PlaneRows symbols{{"()[]{}<>^~", "\\|`\",@_-+=", ".?!'*#&"}, Kind::Plane, "123", P::Digits, "ABC",
                                   P::Letters};
    switch (plane) {
        case P::Digits: return digits;
        case P::Symbols: return symbols;
        case P::Letters: break;
    }
    return letters;
}

KeyboardState& state() {
    static KeyboardState s;
    return s;
}

Json frameJson(const Rect& r) {
    return Json{{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}

void announce(const char* name, const Rect& begin, const Rect& end) {
    const Json info{{UIKeyboardFrameBeginUserInfoKey, frameJson(begin)},
                    {UIKeyboardFrameEndUserInfoKey, frameJson(end)},
                    {UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration}};
    NotificationCenter::defaultCenter().post(name, nullptr, info);
}

}  // namespace

bool UIKeyboard::isVisible() { return state().visible; }

Rect UIKeyboard::shownFrame() {
    const Rect screen = UIScreen::mainScreen().bounds();
    return makeRect(0, screen.size.height - kHeight, screen.size.width, kHeight);
}

// Same size as the shown frame but directly below the screen, so going from one to the other is a
// purely vertical slide of kHeight.
Rect UIKeyboard::hiddenFrame() {
    const Rect screen = UIScreen::mainScreen().bounds();
    return makeRect(0, screen.size.height, screen.size.width, kHeight);
}

Rect UIKeyboard::frameFromUserInfo(const Json& userInfo, const std::string& key) {
    // A missing or malformed entry counts as a hidden keyboard, so an observer that makes room for
    // the frame makes none. Missing coordinates within a valid entry read as 0.
    if (!userInfo.is_object() || !userInfo.contains(key) || !userInfo[key].is_object()) return hiddenFrame();
    const Json& f = userInfo[key];
    return makeRect(f.value("x", 0.0), f.value("y", 0.0), f.value("width", 0.0), f.value("height", 0.0));
}

void UIKeyboard::inputDidBegin() {
    // Taken before the state changes. When the keyboard is already up, as on moving between
    // fields, begin and end are the same frame, yet the notification is still posted.
    const Rect begin = state().visible ? shownFrame() : hiddenFrame();
    if (!state().visible) {
        state().plane = Plane::Letters;
        state().shifted = false;
    }
    // Set before posting, so observers that ask isVisible get the new answer.
    state().visible = true;
    announce(UIKeyboardWillShowNotification, begin, shownFrame());
}

void UIKeyboard::inputDidEnd() {
    // While a HandOver exists, the end of one field's editing is ignored, so moving to another
    // field does not announce a hide followed by a show.
    if (!state().visible || state().handOvers > 0) return;
    state().visible = false;
    announce(UIKeyboardWillHideNotification, shownFrame(), hiddenFrame());
}

UIKeyboard::Plane UIKeyboard::plane() { return state().plane; }

bool UIKeyboard::isShifted() { return state().shifted; }

std::vector<UIKeyboard::Key> UIKeyboard::keys() {
    std::vector<Key> out;
    const Rect panel = shownFrame();
    const PlaneRows& plane = rowsOf(state().plane);
    const bool capitals = state().plane == Plane::Letters && state().shifted;
    // Four rows have five gaps around them, and ten keys have eleven. A panel 320 wide gives keys
    // of (320 - 66) / 10 = 25.4.
    const double gap = kKeyGap, rowHeight = (panel.size.height - gap * 5) / 4;
    const double keyWidth = (panel.size.width - gap * 11) / 10;
    for (int row = 0; row < 3; ++row) {
        const std::string characters = plane.rows[row];
        const double n = double(characters.size());
        // Centres each row by its own count. At 320 wide, ten characters start at 6, nine at 21.7
        // and seven at 53.1.
        const double x0 = panel.origin.x + (panel.size.width - (n * keyWidth + (n - 1) * gap)) / 2;
        const double y = panel.origin.y + gap + row * (rowHeight + gap);
        for (size_t k = 0; k < characters.size(); ++k) {
            std::string label = characters.substr(k, 1);
            if (capitals) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            out.push_back({Key::Kind::Letter, label, makeRect(x0 + double(k) * (keyWidth + gap), y, keyWidth, rowHeight)});
        }
        if (row == 2) {
            // The shift or plane key and delete, each filling the room beside the characters.
            const double side = x0 - gap - (panel.origin.x + gap), right = x0 + n * keyWidth + (n - 1) * gap + gap;
            out.push_back({plane.thirdRowKey, plane.thirdRowLabel, makeRect(panel.origin.x + gap, y, side, rowHeight),
                           plane.thirdRowTarget});
            out.push_back({Key::Kind::Delete, "删除", makeRect(right, y, side, rowHeight)});
        }
    }
    // The bottom row: the plane key, the space bar, the return key.
    const double y = panel.origin.y + gap + 3 * (rowHeight + gap);
    // The space bar spans five keys and the four gaps between them; the two outer keys share the
    // rest equally. At 320 wide that is 151 for space and 72.5 for each side.
    const double space = keyWidth * 5 + gap * 4, side = (panel.size.width - space - gap * 4) / 2;
    out.push_back({Key::Kind::Plane, plane.planeLabel, makeRect(panel.origin.x + gap, y, side, rowHeight), plane.planeTarget});
    out.push_back({Key::Kind::Space, "空格", makeRect(panel.origin.x + gap * 2 + side, y, space, rowHeight)});
    out.push_back({Key::Kind::Return, "换行", makeRect(panel.origin.x + gap * 3 + side + space, y, side, rowHeight)});
    return out;
}

// keys() gives the return key one fixed label, so the wording that suits the field being edited
// has to be asked for here. Without a field the default label is used.
std::string UIKeyboard::returnKeyLabel() {
    auto field = UITextField::currentEditingField();
    switch (field ? field->returnKeyType() : UIReturnKeyType::Default) {
        case UIReturnKeyType::Go: return "前往";
        case UIReturnKeyType::Google:
        case UIReturnKeyType::Yahoo:
        case UIReturnKeyType::Search: return "搜索";
        case UIReturnKeyType::Join: return "加入";
        case UIReturnKeyType::Next: return "下一项";
        case UIReturnKeyType::Route: return "路线";
        case UIReturnKeyType::Send: return "发送";
        case UIReturnKeyType::Done: return "完成";
        case UIReturnKeyType::EmergencyCall: return "紧急呼叫";
        case UIReturnKeyType::Default: break;
    }
    return "换行";
}

bool UIKeyboard::covers(const Point& p) {
    return isVisible() && rectContainsPoint(shownFrame(), p);
}

// The result tells whether the point was on the panel, not whether a key was hit: a point beside a
// shorter row returns true and does nothing. The keys are a fresh copy, so changing the plane or
// shift inside the loop cannot disturb it.
bool UIKeyboard::pressAt(const Point& p) {
    if (!covers(p)) return false;
    for (const Key& key : keys()) {
        // Each key takes the touches up to the middle of the gaps around it, as on the phone.
        if (!rectContainsPoint(rectInset(key.frame, -kKeyGap / 2, -kKeyGap / 2), p)) continue;
        switch (key.kind) {
            case Key::Kind::Letter:
                // The label is already a capital when shift is on, so it can be typed as it is.
                DeviceInput::typeText(key.label);
                state().shifted = false;  // a capital for one letter
                break;
            case Key::Kind::Space: DeviceInput::typeText(" "); break;
            case Key::Kind::Return: DeviceInput::pressReturn(); break;
            case Key::Kind::Delete:
                if (auto field = UITextField::currentEditingField()) field->deleteBackward();
                break;
            case Key::Kind::Shift: state().shifted = !state().shifted; break;
            case Key::Kind::Plane:
                state().plane = key.target;
                // Clearing shift here means a return to the letters starts in lower case.
                state().shifted = false;
                break;
        }
        break;
    }
    return true;
}

// A count rather than a flag, so overlapping hand-overs keep the keyboard up until the last one is
// gone. The destructor only counts down; it does not replay an end that was ignored meanwhile.
UIKeyboard::HandOver::HandOver() { ++state().handOvers; }
UIKeyboard::HandOver::~HandOver() { --state().handOvers; }

}  // namespace orv
