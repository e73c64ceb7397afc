#pragma once
// The responder chain: a view answers its view controller (when one has claimed it) and then
// its superview; a controller answers what its own view's superview chain gives. Touch and
// first-responder handling hang off this class.
// Thread-safety: main thread only.
#include <memory>

#include "platform/foundation/Object.h"

namespace orv {

class UIResponder : public Object {
    ORV_CLASS(UIResponder, Object)
public:
    // The next object up the chain; null at its end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
};

}  // namespace orv
