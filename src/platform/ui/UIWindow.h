#pragma once
// Windows: the roots of the view trees on the screen. Windows start hidden; makeKeyAndVisible
// shows one and makes it the key window (the one that gets text and motion events). Visible
// windows stack by level (normal, status bar, alert) and, within a level, in the order they
// were shown. A window shows its root view controller's view, sized to the window.
//
// sendEvent hands touches out: a touch that begins is given the view under it (hit test),
// the gesture recognisers of that view and its ancestors see each phase first, and then the
// first control or touch handler up the responder chain gets it (UIEvent.h). Subclasses (the
// application's main window) override sendEvent to look at events first and must call this
// one to deliver them. Motion events go to motionBegan / motionEnded.
//
// Thread-safety: main thread only.
#include <memory>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIViewController;

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;

class UIWindow : public UIView {
    ORV_CLASS(UIWindow, UIView)
public:
    // A window the size of the main screen.
    UIWindow();
    explicit UIWindow(const Rect& frame);
    ~UIWindow() override;

    bool isWindow() const override { return true; }

    UIWindowLevel windowLevel() const { return level_; }
    void setWindowLevel(UIWindowLevel level);
    bool isKeyWindow() const;
    void makeKeyWindow();
    void makeKeyAndVisible();
    // Showing a window lists it with the application; hiding it takes it out (and gives the
    // key to the topmost visible window of the normal level when it was key).
    void setHidden(bool hidden) override;

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    // The old root's view leaves the window and the new root's fills it; on a visible window
    // they get their disappearance and appearance calls.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    virtual void sendEvent(const UIEvent& event);
    virtual void motionBegan(UIEventSubtype motion, const UIEvent& event) {}
    virtual void motionEnded(UIEventSubtype motion, const UIEvent& event) {}
    virtual void motionCancelled(UIEventSubtype motion, const UIEvent& event) {}

    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    void layoutSubviews() override;

private:
    void deliverTouches(UITouchPhase phase, const UITouchSet& touches, const UIEvent& event);
    UIWindowLevel level_ = UIWindowLevelNormal;
    std::shared_ptr<UIViewController> root_;
};

// The main screen: 320 x 568 points at scale 2 (the phone this application was made for).
class UIScreen {
public:
    static UIScreen& mainScreen();
    Rect bounds() const { return bounds_; }
    // The bounds less the status bar while it shows.
    Rect applicationFrame() const;
    double scale() const { return scale_; }
    // Tests and the driver may pick another screen.
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    void setScale(double scale) { scale_ = scale; }

private:
    Rect bounds_{{0, 0}, {320, 568}};
    double scale_ = 2;
};

}  // namespace orv
