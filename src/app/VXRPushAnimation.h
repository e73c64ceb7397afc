#pragma once
// VXRPushAnimation and its subclasses: the layer animations of one screen transition of the
// animated navigation controller, one part for the outgoing container, one for the incoming
// one, and parts for the focus views that fly on their own. Made by registered class name
// (initWithMainRect with the outgoing container's frame and the focus rectangles); a pop plays
// the push's parts backwards (reversedAnimation: copies with their speed negated).
//
// VXRPushAnimationFactory runs one: it adds the parts to the views' layers (held at both ends),
// keeps itself alive while they run, and calls its finish block once, after the last part has
// ended, then takes the parts off the layers.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Object.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"

namespace orv::app {

class VXRPushAnimation : public orv::Object {
    ORV_CLASS(VXRPushAnimation, orv::Object)
public:
    VXRPushAnimation() = default;
    // initWithMainRect:focusRects:withDuration: builds the parts (none in the base class).
    virtual void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects, double duration);
    void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects) {
        initWithMainRect(mainRect, focusRects, 0.35);
    }
    // A base animation with copies of the parts, each run backwards.
    static std::shared_ptr<VXRPushAnimation> initWithReversedCurAnimation(
        const std::shared_ptr<orv::CAAnimation>& cur, const std::shared_ptr<orv::CAAnimation>& push,
        const std::vector<std::shared_ptr<orv::CAAnimation>>& focus, double duration);
    std::shared_ptr<VXRPushAnimation> reversedAnimation() const;

    // Reading a part first gives it the animation's duration.
    std::shared_ptr<orv::CAAnimation> curAnimation() const;
    std::shared_ptr<orv::CAAnimation> pushAnimation() const;
    std::vector<std::shared_ptr<orv::CAAnimation>> focusAnimations() const;
    double duration() const { return duration_; }
    // Whether it builds any part (a transition needs at least one to ever finish).
    bool hasParts() const { return curAnimation_ || pushAnimation_ || !focusAnimations_.empty(); }

    // The class names a transition may name: this class and those derived from it.
    static bool isPushAnimationClass(const std::string& name);
    static std::shared_ptr<VXRPushAnimation> makeNamed(const std::string& name);

protected:
    std::shared_ptr<orv::CAAnimation> curAnimation_;
    std::shared_ptr<orv::CAAnimation> pushAnimation_;
    std::vector<std::shared_ptr<orv::CAAnimation>> focusAnimations_;
    double duration_ = 0.35;
};

// The outgoing screen slides a little left under the incoming one that slides in from the right.
class VXRScrollPlusAnimation : public VXRPushAnimation {
    ORV_CLASS(VXRScrollPlusAnimation, VXRPushAnimation)
public:
    void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects, double duration) override;
};

// Both screens slide a full width.
class VXRScrollAnimation : public VXRPushAnimation {
    ORV_CLASS(VXRScrollAnimation, VXRPushAnimation)
public:
    void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects, double duration) override;
};

// The outgoing screen shrinks a little like a card set back; the new one slides in.
class VXRCardAnimation : public VXRPushAnimation {
    ORV_CLASS(VXRCardAnimation, VXRPushAnimation)
public:
    void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects, double duration) override;
};

// The incoming screen grows out of the last focus rectangle while the focus views fly to the
// middle and fade; without focus rectangles it slides as VXRScrollAnimation.
class VXRZoomFocusAnimation : public VXRPushAnimation {
    ORV_CLASS(VXRZoomFocusAnimation, VXRPushAnimation)
public:
    void initWithMainRect(const orv::Rect& mainRect, const std::vector<orv::Rect>& focusRects, double duration) override;
};

class VXRPushAnimationFactory : public orv::Object, public orv::CAAnimationDelegate {
    ORV_CLASS(VXRPushAnimationFactory, orv::Object)
public:
    using Finish = std::function<void()>;
    static void animation(const std::shared_ptr<VXRPushAnimation>& animation,
                          const std::shared_ptr<orv::UIView>& curView, const std::shared_ptr<orv::UIView>& pushView,
                          const std::vector<std::shared_ptr<orv::UIView>>& focusViews, Finish finish);
    void run(const std::shared_ptr<VXRPushAnimation>& animation, const std::shared_ptr<orv::UIView>& curView,
             const std::shared_ptr<orv::UIView>& pushView, const std::vector<std::shared_ptr<orv::UIView>>& focusViews,
             Finish finish);
    void addPushAnimation(const std::shared_ptr<orv::CAAnimation>& animation, const std::shared_ptr<orv::UIView>& view);
    void animationDidStart(orv::CAAnimation& animation) override;
    void animationDidStop(orv::CAAnimation& animation, bool finished) override;
    void complete();
    uint32_t runningCount() const { return running_; }

private:
    struct Part {
        std::weak_ptr<orv::CALayer> layer;
        std::string key;
        bool started = false;
    };
    uint32_t running_ = 0;
    Finish finishBlock_;
    std::shared_ptr<VXRPushAnimationFactory> retainSelf_;
    std::map<const orv::CAAnimation*, Part> parts_;
};

void registerPushAnimations();

}  // namespace orv::app
