#pragma once
// The responder chain: a view answers its view controller (when one has claimed it) and then
// its superview; a controller answers what its own view's superview chain gives. Touch and
// first-responder handling hang off this class.
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace orv {

class UIResponder : public Object {
    ORV_CLASS(UIResponder, Object)
public:
    // The next object up the chain; null at its end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
    // The edit menu (UIMenuController) offers an item only when a responder of its target's
    // chain answers yes for the item's action, and sends the action to the first that does.
    virtual bool canPerformAction(const std::string& action, const std::shared_ptr<Object>& sender) { return false; }
    virtual void performAction(const std::string& action, const std::shared_ptr<Object>& sender) {}
};

}  // namespace orv
