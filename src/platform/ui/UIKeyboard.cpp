#include "platform/ui/UIKeyboard.h"

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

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

UIKeyboard::HandOver::HandOver() { ++state().handOvers; }
UIKeyboard::HandOver::~HandOver() { --state().handOvers; }

}  // namespace orv
