#pragma once
// The platform's toolbar: a bar along an edge of a screen, 44 points high where its container
// places it. Containers make theirs from a toolbar class given by name (a subclass
// registered in the class registry makes its own kind).
//
// Thread-safety: main thread only.
#include "platform/ui/UIView.h"

namespace orv {

class UIToolbar : public UIView {
    ORV_CLASS(UIToolbar, UIView)
public:
    UIToolbar() = default;
    explicit UIToolbar(const Rect& frame) : UIView(frame) {}
};

}  // namespace orv
