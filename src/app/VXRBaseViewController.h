#pragma once
// VXRBaseViewController: the base of every screen. It keeps the click-trigger chain of the
// usage statistics (the trigger that led to it, new triggers for touches on it), its page
// name, the page-view timing (from each appearance to the matching disappearance, through the
// click collector), a right swipe that goes back, a title with a subtitle in the navigation
// bar, and the common look of the navigation bar.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/Namespace.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"

namespace orv::app { class VXRClickTrigger; }
namespace orv::app { class VXRNavigationController; }

namespace orv::app {

// SwipeRightToPopDelegate.
class SwipeRightToPopDelegate {
public:
    virtual ~SwipeRightToPopDelegate() = default;
    virtual bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) = 0;
};

// ControllerWithTriggerProtocal.
class ControllerWithTriggerProtocal {
public:
    virtual ~ControllerWithTriggerProtocal() = default;
    virtual std::string pageName() const = 0;
    virtual std::shared_ptr<VXRClickTrigger> triggerAtPoint(const std::optional<std::string>& point,
                                                            std::shared_ptr<orv::Object> object) const = 0;
    virtual const std::shared_ptr<VXRClickTrigger>& triggerPrevious() const = 0;
    virtual void setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger) = 0;
};

class VXRBaseViewController : public orv::UIViewController,
                              public orv::UIGestureRecognizerDelegate,
                              public SwipeRightToPopDelegate,
                              public ControllerWithTriggerProtocal {
    ORV_CLASS(VXRBaseViewController, orv::UIViewController)
public:
    // initWithNibName:bundle: — the navigation bar shows, full-screen layout.
    VXRBaseViewController();
    ~VXRBaseViewController() override;

    // White background; the right swipe (kept in swipeToPopRecognizer()).
    void viewDidLoad() override;
    // The bar shows or hides by hiddenNavigationBar, and takes the common look.
    void viewWillAppear(bool animated) override;
    // Page-view timing starts / ends.
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Pops the screen when it is not the first of its stack and the screen agrees.
    void handleSwipeBackGesture(orv::UIGestureRecognizer& recognizer);
    // YES; screens override it to keep the swipe for themselves.
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override;
    const std::shared_ptr<orv::UISwipeGestureRecognizer>& swipeToPopRecognizer() const {
        return swipeToPopRecognizer_;
    }

    // The navigation controller the screen pushes on (null when it is not in a
    // VXRNavigationController).
    std::shared_ptr<VXRNavigationController> navigationContext() const;
    // Runs after the back button popped the screen; nothing here.
    virtual void defaultBackButtonClicked(const std::shared_ptr<orv::Object>& sender) {}

    void setTitle(std::string title) override;
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(const std::string& subtitle);
    // Puts a VXRTitleView with the title and subtitle into the navigation item, unless the
    // screen shows a title view of its own.
    void updateTitles();

    // The page-name table's name for the class, else the class name.
    std::string pageName() const override;
    const std::shared_ptr<VXRClickTrigger>& triggerPrevious() const override { return triggerPrevious_; }
    void setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger) override {
        triggerPrevious_ = std::move(trigger);
    }
    // A trigger for a touch on this screen: page pageName(), the point (pageName() when empty),
    // the touched object, and triggerPrevious() before it.
    std::shared_ptr<VXRClickTrigger> triggerAtPoint(const std::optional<std::string>& point,
                                                    std::shared_ptr<orv::Object> object) const override;
    // A developer aid: an alert when the screen has no page name or no previous trigger.
    void testTrigger();

    // The gesture delegate side of the swipe.
    bool gestureRecognizerShouldBegin(orv::UIGestureRecognizer& recognizer) override;

private:
    std::shared_ptr<VXRClickTrigger> triggerPrevious_;
    std::string subtitle_;
    std::shared_ptr<orv::UISwipeGestureRecognizer> swipeToPopRecognizer_;
};

}  // namespace orv::app
