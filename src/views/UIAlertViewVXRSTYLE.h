#pragma once
// UIAlertView(VXRSTYLE): every alert of the application in its own flat look. Once installed
// (loadAlertRestyling, at start), each layout pass of an alert runs the built-in pass, then
// restyles the alert's own subviews: the first image view becomes the background, the title
// label turns #333333 and the message #696969 without shadows, and every button becomes a
// flat panel (#F3F3F3 with a bold #333333 title, or #F39C11 with a white title for the
// highlighted one) with a 5 % black overlay while pressed. A restyled button takes no other
// subview: whatever the system adds to it afterwards is dropped. The highlighted button is the
// one whose title setHighLightTitle names; an alert with a single button highlights it by
// itself. Laying an alert out again rebuilds the panels with the same look.
//
// Thread-safety: main thread only (the installation runs once, on any thread).
#include <memory>
#include <optional>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UIAlertView.h"

namespace orv {
class UILabel;
}

namespace orv::views {

// Marks the button with this title as the highlighted one (nothing: none).
void setHighLightTitle(orv::UIAlertView& alert, const std::optional<std::string>& title);
std::optional<std::string> highLightTitle(const orv::UIAlertView& alert);

// `load`: installs the restyling for every alert of the process; later calls change nothing.
void loadAlertRestyling();

// What a restyled button holds (null / NO before its first restyling).
bool alwaysHightLight(const orv::UIButton& button);
std::shared_ptr<orv::UIView> buttonShowView(const orv::UIButton& button);
std::shared_ptr<orv::UILabel> buttonTitleLable(const orv::UIButton& button);
std::shared_ptr<orv::UIView> buttonHighLightView(const orv::UIButton& button);

}  // namespace orv::views
