#pragma once
// UIViewController(BarButtonItem): an image button as a screen's left or right bar item.
// Thread-safety: main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UIControl.h"

namespace orv {
class UIViewController;
}

namespace orv::views {

// Builds a plain button with the named image for the normal state (and the second named image
// for the highlighted state), sized to fit, that sends the action on touch-up-inside while the
// target lives, wrapped in a bar button item: type 1 makes it the screen's left bar item, any
// other type the right one.
void setBarButtonWithNormalImg(orv::UIViewController& controller, const std::string& normalImg,
                               const std::optional<std::string>& highlightedImg,
                               const orv::WeakReference& target, orv::UIControl::Action action,
                               int32_t type);
// The same, with the named image for the disabled state.
void setBarButtonWithNormalImg(orv::UIViewController& controller, const std::string& normalImg,
                               const std::optional<std::string>& highlightedImg,
                               const std::optional<std::string>& disabledImg,
                               const orv::WeakReference& target, orv::UIControl::Action action,
                               int32_t type);

}  // namespace orv::views
