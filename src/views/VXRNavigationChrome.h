#pragma once
// The navigation bar's look on every screen:
//
// - UINavigationBar(IOS5): on systems older than 7.0 every navigation bar is see-through with a
//   64-point picture ("poi_top_nav_bg" unless the application sets another) behind it that
//   also fills the 20 points of the status bar above it. loadNavigationBarIOS5 installs this
//   for the whole process at start; on 7.0 and later it changes nothing.
// - VXRNavigationBackButton: a titled back button.
// - UIView(statussssbarrrrr) and UIApplication(statussssbarrrrr): values kept with a view and
//   with the application, nothing more; VXRStatuesssbar, the class beside them, only has a name
//   in the class registry and a `load` that does nothing.
//
// (UIViewController(BarButtonItem), the image buttons of a navigation item, is in
// UIViewControllerBarButtonItem.h.)
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"

namespace orv::views {

// `load` of UINavigationBar(IOS5): installs the 64-point background on systems before 7.0.
void loadNavigationBarIOS5();
// The background image view a bar got from it (null before its first background call).
std::shared_ptr<orv::UIImageView> navigationBarBackgroundImageView(const orv::UINavigationBar& bar);

class VXRNavigationBackButton : public orv::UIButton {
    ORV_CLASS(VXRNavigationBackButton, orv::UIButton)
public:
    explicit VXRNavigationBackButton(const orv::Rect& frame = orv::Rect{});
    // The platform's setTitle:forState:, also kept as `title`.
    void setTitle(std::optional<std::string> title, orv::UIControlState state);
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    std::string title_;
};

class VXRStatuesssbar : public orv::Object {
    ORV_CLASS(VXRStatuesssbar, orv::Object)
public:
    static void load() {}
};

// UIView(statussssbarrrrr).
std::shared_ptr<orv::UIView> statusssForegroundView(const orv::UIView& view);
void setStatusssForegroundView(orv::UIView& view, std::shared_ptr<orv::UIView> foreground);
// UIApplication(statussssbarrrrr): 0 when never set.
int32_t barrrrStyle(const orv::UIApplication& application);
void setBarrrrStyle(orv::UIApplication& application, int32_t style);

}  // namespace orv::views
