#include "platform/ui/UIKeyboard.h"

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

// Between two key caps, and between the caps and the panel's edges.
constexpr double kKeyGap = 6;

struct KeyboardState {
    bool visible = false;
    int handOvers = 0;
};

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

Rect UIKeyboard::hiddenFrame() {
    const Rect screen = UIScreen::mainScreen().bounds();
    return makeRect(0, screen.size.height, screen.size.width, kHeight);
}

Rect UIKeyboard::frameFromUserInfo(const Json& userInfo, const std::string& key) {
    if (!userInfo.is_object() || !userInfo.contains(key) || !userInfo[key].is_object()) return hiddenFrame();
    const Json& f = userInfo[key];
    return makeRect(f.value("x", 0.0), f.value("y", 0.0), f.value("width", 0.0), f.value("height", 0.0));
}

void UIKeyboard::inputDidBegin() {
    const Rect begin = state().visible ? shownFrame() : hiddenFrame();
    state().visible = true;
    announce(UIKeyboardWillShowNotification, begin, shownFrame());
}

void UIKeyboard::inputDidEnd() {
    if (!state().visible || state().handOvers > 0) return;
    state().visible = false;
    announce(UIKeyboardWillHideNotification, shownFrame(), hiddenFrame());
}

std::vector<UIKeyboard::Key> UIKeyboard::keys() {
    std::vector<Key> out;
    const Rect panel = shownFrame();
    const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const double gap = kKeyGap, rowHeight = (panel.size.height - gap * 5) / 4;
    const double keyWidth = (panel.size.width - gap * 11) / 10;
    for (int row = 0; row < 3; ++row) {
        const std::string letters = rows[row];
        const double n = double(letters.size());
        const double x0 = panel.origin.x + (panel.size.width - (n * keyWidth + (n - 1) * gap)) / 2;
        const double y = panel.origin.y + gap + row * (rowHeight + gap);
        for (size_t k = 0; k < letters.size(); ++k)
            out.push_back({Key::Kind::Letter, letters.substr(k, 1),
                           makeRect(x0 + double(k) * (keyWidth + gap), y, keyWidth, rowHeight)});
    }
    // The bottom row: delete, the space bar, the return key.
    const double y = panel.origin.y + gap + 3 * (rowHeight + gap);
    const double space = keyWidth * 5 + gap * 4, side = (panel.size.width - space - gap * 4) / 2;
    out.push_back({Key::Kind::Delete, "删除", makeRect(panel.origin.x + gap, y, side, rowHeight)});
    out.push_back({Key::Kind::Space, "空格", makeRect(panel.origin.x + gap * 2 + side, y, space, rowHeight)});
    out.push_back({Key::Kind::Return, "换行", makeRect(panel.origin.x + gap * 3 + side + space, y, side, rowHeight)});
    return out;
}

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

bool UIKeyboard::pressAt(const Point& p) {
    if (!covers(p)) return false;
    for (const Key& key : keys()) {
        // Each key takes the touches up to the middle of the gaps around it, as on the phone.
        if (!rectContainsPoint(rectInset(key.frame, -kKeyGap / 2, -kKeyGap / 2), p)) continue;
        switch (key.kind) {
            case Key::Kind::Letter: DeviceInput::typeText(key.label); break;
            case Key::Kind::Space: DeviceInput::typeText(" "); break;
            case Key::Kind::Return: DeviceInput::pressReturn(); break;
            case Key::Kind::Delete:
                if (auto field = UITextField::currentEditingField()) field->deleteBackward();
                break;
        }
        break;
    }
    return true;
}

UIKeyboard::HandOver::HandOver() { ++state().handOvers; }
UIKeyboard::HandOver::~HandOver() { --state().handOvers; }

}  // namespace orv
