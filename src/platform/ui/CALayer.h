#pragma once
// Layers: the drawing-side state of a view (corner radius, border, shadow, clipping, opacity)
// and the keyed animations running on it. A view owns exactly one layer; a layer made on its
// own (a sublayer) keeps its own frame.
//
// Animations are headless: the model value is whatever was set (at once), and an animation is
// a record that stays on the layer for its time on the run loop's clock (virtual in tests),
// then goes (unless removedOnCompletion is off) and tells its delegate or completion. What the
// screen shows at a moment is the presentation (presentation() below): the model values with
// the animations on the layer played to that moment of the clock, as the renderer draws them.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/UIColor.h"

namespace orv {

class CAAnimation;
class CALayer;
class UIView;
namespace detail {
struct AnimationTransaction;
}

// The values an animation moves between.
using AnimationValue =
    std::variant<std::monostate, double, Point, Size, Rect, AffineTransform, UIColor, CATransform3D>;

// The value `progress` of the way from `from` to `to`: numbers, points, sizes, rectangles and
// colours part by part, transforms (affine or 3D, mixed) through CATransform3DInterpolate. A
// missing end takes the other; values of unrelated kinds jump at the end.
AnimationValue interpolateAnimationValue(const AnimationValue& from, const AnimationValue& to,
                                         double progress);
// The eased fraction of a timing function name (kCAMediaTimingFunction...) at `t` in [0, 1].
double evaluateTimingFunction(const std::string& name, double t);

class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation& animation) {}
    virtual void animationDidStop(CAAnimation& animation, bool finished) {}
};

// Timing function names ("linear", "easeIn", "easeOut", "easeInEaseOut", "default").
inline constexpr const char* kCAMediaTimingFunctionLinear = "linear";
inline constexpr const char* kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kCAMediaTimingFunctionDefault = "default";

class CAAnimation : public Object {
    ORV_CLASS(CAAnimation, Object)
public:
    static std::shared_ptr<CAAnimation> animation() { return std::make_shared<CAAnimation>(); }

    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Delay from the moment the animation is added (seconds).
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    // Time runs `speed` times as fast; a negative speed plays the animation from its end to its
    // start over duration / |speed|.
    double speed() const { return speed_; }
    void setSpeed(double s) { speed_ = s; }
    // HUGE_VALF (or any infinity) repeats for ever.
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float n) { repeatCount_ = n; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
    const std::string& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::string name) { timingFunction_ = std::move(name); }
    // Held strongly, as the platform does for animation delegates.
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }

    // The seconds from being added to stopping by itself; infinity when it repeats for ever.
    double activeDuration() const;
    // The run loop's time when it was added to a layer (for the presentation).
    double addedAt() const { return addedAt_; }

    // Where the animation stands `localTime` seconds after its begin time: false while it shows
    // nothing (before its begin or after its end without a fill that holds it), else the eased
    // fraction of the way from its start value to its end value.
    bool progressAt(double localTime, double* progress) const;
    // The value it gives `keyPath` at that progress over the model value `model`; nothing when
    // it does not animate that key path.
    virtual std::optional<AnimationValue> valueForKeyPath(const std::string& keyPath, double localTime,
                                                          const AnimationValue& model) const;

private:
    friend class CALayer;
    friend class UIView;
    double duration_ = 0.25;
    double speed_ = 1;
    double addedAt_ = 0;
    double beginTime_ = 0;
    float repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    std::string timingFunction_ = kCAMediaTimingFunctionDefault;
    std::string fillMode_ = "removed";
    std::shared_ptr<CAAnimationDelegate> delegate_;
    // Set while the animation belongs to a view animation block.
    std::shared_ptr<detail::AnimationTransaction> transaction_;
    bool finishedByClock_ = false;
};

class CABasicAnimation : public CAAnimation {
    ORV_CLASS(CABasicAnimation, CAAnimation)
public:
    CABasicAnimation() = default;
    explicit CABasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CABasicAnimation>(keyPath);
    }
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string k) { keyPath_ = std::move(k); }
    const AnimationValue& fromValue() const { return from_; }
    void setFromValue(AnimationValue v) { from_ = std::move(v); }
    const AnimationValue& toValue() const { return to_; }
    void setToValue(AnimationValue v) { to_ = std::move(v); }
    const AnimationValue& byValue() const { return by_; }
    void setByValue(AnimationValue v) { by_ = std::move(v); }

    std::optional<AnimationValue> valueForKeyPath(const std::string& keyPath, double localTime,
                                                  const AnimationValue& model) const override;

private:
    std::string keyPath_;
    AnimationValue from_, to_, by_;
};

// An animation through a list of values, evenly spaced over its duration unless key times
// (fractions of the duration, one per value) say otherwise.
class CAKeyframeAnimation : public CAAnimation {
    ORV_CLASS(CAKeyframeAnimation, CAAnimation)
public:
    CAKeyframeAnimation() = default;
    explicit CAKeyframeAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CAKeyframeAnimation>(keyPath);
    }
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string k) { keyPath_ = std::move(k); }
    const std::vector<AnimationValue>& values() const { return values_; }
    void setValues(std::vector<AnimationValue> values) { values_ = std::move(values); }
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> times) { keyTimes_ = std::move(times); }

    std::optional<AnimationValue> valueForKeyPath(const std::string& keyPath, double localTime,
                                                  const AnimationValue& model) const override;

private:
    std::string keyPath_;
    std::vector<AnimationValue> values_;
    std::vector<double> keyTimes_;
};

// Animations that run together on one layer; each one's begin time counts from the group's
// start, and the group's timing (speed, fill) carries them.
class CAAnimationGroup : public CAAnimation {
    ORV_CLASS(CAAnimationGroup, CAAnimation)
public:
    static std::shared_ptr<CAAnimationGroup> animation() { return std::make_shared<CAAnimationGroup>(); }
    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations) {
        animations_ = std::move(animations);
    }
    std::optional<AnimationValue> valueForKeyPath(const std::string& keyPath, double localTime,
                                                  const AnimationValue& model) const override;

private:
    std::vector<std::shared_ptr<CAAnimation>> animations_;
};

// What the screen shows of a layer at one moment.
struct CALayerPresentation {
    Point position;  // a view's centre
    Rect bounds;
    CATransform3D transform;
    double opacity = 1;
    std::optional<UIColor> backgroundColor;
};

// What a layer shows outside an animation's active time: nothing of it (removed), or its
// first or last value held.
inline constexpr const char* kCAFillModeRemoved = "removed";
inline constexpr const char* kCAFillModeForwards = "forwards";
inline constexpr const char* kCAFillModeBackwards = "backwards";
inline constexpr const char* kCAFillModeBoth = "both";

class CALayer : public Object {
    ORV_CLASS(CALayer, Object)
public:
    CALayer() = default;
    ~CALayer() override;
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    const UIColor& borderColor() const { return borderColor_; }
    void setBorderColor(const UIColor& c) { borderColor_ = c; }
    const UIColor& shadowColor() const { return shadowColor_; }
    void setShadowColor(const UIColor& c) { shadowColor_ = c; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o) { shadowOpacity_ = o; }
    const Size& shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const Size& s) { shadowOffset_ = s; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r) { shadowRadius_ = r; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool on) { masksToBounds_ = on; }
    // A view's layer shares the view's alpha.
    float opacity() const;
    void setOpacity(float o);
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> c) { backgroundColor_ = c; }

    // The layer's 3D transform about its anchor point (the centre). A view's layer shares the
    // view's transform: an affine one is the view's transform, and the view's transform of a
    // 3D one is its affine part. Set inside a view animation block it animates ("transform").
    CATransform3D transform() const;
    void setTransform(const CATransform3D& t);
    // The anchor point's depth: a negative value puts the point a layer turns about behind it.
    double anchorPointZ() const { return anchorPointZ_; }
    void setAnchorPointZ(double z) { anchorPointZ_ = z; }
    // A layer that is not double sided is not drawn while it faces away.
    bool isDoubleSided() const { return doubleSided_; }
    void setDoubleSided(bool on) { doubleSided_ = on; }

    // The model values with the layer's animations played to the run loop's time now.
    CALayerPresentation presentation() const;
    // One key ("position", "bounds", "transform", "opacity", "backgroundColor") likewise.
    AnimationValue presentationValue(const std::string& key) const;

    // Geometry: a view's layer answers the view's frame and bounds; other layers their own.
    Rect frame() const;
    void setFrame(const Rect& r);
    Rect bounds() const;

    // Sublayers (drawing-only layers of a view); the list holds them.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    CALayer* superlayer() const { return superlayer_; }
    // The view this layer belongs to (null for a sublayer made on its own).
    UIView* delegateView() const { return view_; }

    // ---- Keyed animations ----------------------------------------------------------------
    // Adds the animation under the key (an empty key makes a fresh one), replacing and stopping
    // (finished NO) the animation held under that key. The animation is held, not copied:
    // add each animation object to one layer.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    // Removal stops the animation with finished NO.
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }

private:
    friend class UIView;
    friend struct detail::AnimationTransaction;
    struct Entry {
        std::shared_ptr<CAAnimation> animation;
        RunLoop::TimerId timer = 0;
    };
    void stopEntry(Entry entry, bool finished);
    AnimationValue modelValue(const std::string& key) const;
    void finishAnimation(const std::string& key, const CAAnimation* animation);

    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    UIColor borderColor_ = UIColor::blackColor();
    UIColor shadowColor_ = UIColor::blackColor();
    float shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    bool masksToBounds_ = false;
    float opacity_ = 1;
    std::optional<UIColor> backgroundColor_;
    Rect frame_;
    std::optional<CATransform3D> transform3D_;  // a view's layer: only while not affine
    double anchorPointZ_ = 0;
    bool doubleSided_ = true;
    UIView* view_ = nullptr;  // the owning view, which outlives its layer's use
    CALayer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::vector<std::pair<std::string, Entry>> animations_;  // in the order added
    uint64_t nextAnonymousKey_ = 0;
};

}  // namespace orv
