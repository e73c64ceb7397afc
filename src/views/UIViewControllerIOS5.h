#pragma once
// UIViewController(IOS5): the view-controller layout interface of system 7.0 for systems
// before it. Screens call topLayoutGuide, bottomLayoutGuide, setNeedsStatusBarAppearanceUpdate
// and the automatic scroll-view insets as on 7.0; on an older system (the UI layer's system
// version compared numerically with "7.0") installIOS5LayoutBackport gives every controller
// these emulations, and on 7.0 and later it installs nothing:
//   - the top guide is the bottom edge of the navigation bar while it shows, else 0; the
//     bottom guide is the tab bar's height while that bar is transparent (alpha 0), else 0;
//   - the status bar is set from the screen itself (hidden, style; the update animation is a
//     fade unless the screen asks for none), without view animations;
//   - at every layout of a screen's view, each scroll view in it that reaches under the top or
//     bottom guide gets insets for the covered part (a scroll view at rest at 0 moves so that
//     its content starts below the bar); views of child controllers are left to them.
//
// Thread-safety: main thread only.
#include <memory>

#include "views/Namespace.h"
#include "platform/foundation/Object.h"
#include "platform/ui/UIViewController.h"

namespace orv::views {

// A layout guide of the backport; made anew for every request and not updated later.
class UIViewController_IOS7_UILayoutSupport : public orv::Object {
    ORV_CLASS(UIViewController_IOS7_UILayoutSupport, orv::Object)
public:
    UIViewController_IOS7_UILayoutSupport() = default;
    explicit UIViewController_IOS7_UILayoutSupport(float length) : plength_(length) {}
    float plength() const { return plength_; }
    void setPlength(float length) { plength_ = length; }
    float length() const { return plength_; }

private:
    float plength_ = 0;
};

std::shared_ptr<UIViewController_IOS7_UILayoutSupport> ios5TopLayoutGuide(const orv::UIViewController& controller);
std::shared_ptr<UIViewController_IOS7_UILayoutSupport> ios5BottomLayoutGuide(const orv::UIViewController& controller);
void ios5SetNeedsStatusBarAppearanceUpdate(orv::UIViewController& controller);
// The inset adjustment of one layout of the controller's view.
void ios5AdjustScrollViewInsets(orv::UIViewController& controller);

// Installs the emulations when the system is older than 7.0; answers whether it did.
bool installIOS5LayoutBackport();

}  // namespace orv::views
