#include "app/VXRPushAnimation.h"

#include <algorithm>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::app {

namespace {

std::shared_ptr<orv::CAAnimation> copyAnimation(const std::shared_ptr<orv::CAAnimation>& a) {
    if (!a) return nullptr;
    std::shared_ptr<orv::CAAnimation> copy;
    if (auto g = std::dynamic_pointer_cast<orv::CAAnimationGroup>(a)) {
        auto group = std::make_shared<orv::CAAnimationGroup>(*g);
        std::vector<std::shared_ptr<orv::CAAnimation>> children;
        for (const auto& child : g->animations()) children.push_back(copyAnimation(child));
        group->setAnimations(std::move(children));
        copy = group;
    } else if (auto k = std::dynamic_pointer_cast<orv::CAKeyframeAnimation>(a)) {
        copy = std::make_shared<orv::CAKeyframeAnimation>(*k);
    } else if (auto b = std::dynamic_pointer_cast<orv::CABasicAnimation>(a)) {
        copy = std::make_shared<orv::CABasicAnimation>(*b);
    } else {
        copy = std::make_shared<orv::CAAnimation>(*a);
    }
    copy->setDelegate(nullptr);
    return copy;
}

std::shared_ptr<orv::CAAnimation> reversed(const std::shared_ptr<orv::CAAnimation>& a) {
    auto copy = copyAnimation(a);
    if (copy) copy->setSpeed(-copy->speed());
    return copy;
}

std::shared_ptr<orv::CABasicAnimation> basic(const char* key, orv::AnimationValue from, orv::AnimationValue to) {
    auto a = orv::CABasicAnimation::animationWithKeyPath(key);
    a->setFromValue(std::move(from));
    a->setToValue(std::move(to));
    return a;
}

std::shared_ptr<orv::CAAnimation> withDuration(const std::shared_ptr<orv::CAAnimation>& a, double d) {
    if (a) a->setDuration(d);
    return a;
}

}  // namespace

// ---- VXRPushAnimation -------------------------------------------------------------------------

void VXRPushAnimation::initWithMainRect(const orv::Rect&, const std::vector<orv::Rect>&, double duration) {
    ORV_DCHECK_MAIN_THREAD();
    duration_ = duration;
}

std::shared_ptr<VXRPushAnimation> VXRPushAnimation::initWithReversedCurAnimation(
    const std::shared_ptr<orv::CAAnimation>& cur, const std::shared_ptr<orv::CAAnimation>& push,
    const std::vector<std::shared_ptr<orv::CAAnimation>>& focus, double duration) {
    auto r = std::make_shared<VXRPushAnimation>();
    r->duration_ = duration;
    r->curAnimation_ = reversed(cur);
    r->pushAnimation_ = reversed(push);
    for (const auto& f : focus) r->focusAnimations_.push_back(reversed(f));
    return r;
}

std::shared_ptr<VXRPushAnimation> VXRPushAnimation::reversedAnimation() const {
    ORV_DCHECK_MAIN_THREAD();
    return initWithReversedCurAnimation(curAnimation(), pushAnimation(), focusAnimations(), duration_);
}

std::shared_ptr<orv::CAAnimation> VXRPushAnimation::curAnimation() const {
    ORV_DCHECK_MAIN_THREAD();
    return withDuration(curAnimation_, duration_);
}
std::shared_ptr<orv::CAAnimation> VXRPushAnimation::pushAnimation() const {
    ORV_DCHECK_MAIN_THREAD();
    return withDuration(pushAnimation_, duration_);
}
std::vector<std::shared_ptr<orv::CAAnimation>> VXRPushAnimation::focusAnimations() const {
    ORV_DCHECK_MAIN_THREAD();
    for (const auto& f : focusAnimations_) withDuration(f, duration_);
    return focusAnimations_;
}

bool VXRPushAnimation::isPushAnimationClass(const std::string& name) {
    return !name.empty() && orv::ClassRegistry::isSubclassOf(name, staticClassName());
}

std::shared_ptr<VXRPushAnimation> VXRPushAnimation::makeNamed(const std::string& name) {
    if (!isPushAnimationClass(name)) return nullptr;
    return std::dynamic_pointer_cast<VXRPushAnimation>(orv::ClassRegistry::create(name));
}

void VXRScrollPlusAnimation::initWithMainRect(const orv::Rect& r, const std::vector<orv::Rect>& f, double d) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushAnimation::initWithMainRect(r, f, d);
    const double w = r.size.width, y = r.origin.y + 0.5 * r.size.height;
    auto cur = basic("position", {}, orv::Point{0.2 * w, y});
    cur->setTimingFunction(orv::kCAMediaTimingFunctionEaseOut);
    auto push = basic("position", orv::Point{1.5 * w, y}, {});
    push->setTimingFunction(orv::kCAMediaTimingFunctionEaseOut);
    curAnimation_ = cur;
    pushAnimation_ = push;
}

void VXRScrollAnimation::initWithMainRect(const orv::Rect& r, const std::vector<orv::Rect>& f, double d) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushAnimation::initWithMainRect(r, f, d);
    const double w = r.size.width, y = r.origin.y + 0.5 * r.size.height;
    curAnimation_ = basic("position", {}, orv::Point{-0.5 * w, y});
    pushAnimation_ = basic("position", orv::Point{1.5 * w, y}, {});
}

void VXRCardAnimation::initWithMainRect(const orv::Rect& r, const std::vector<orv::Rect>& f, double d) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushAnimation::initWithMainRect(r, f, d);
    const double w = r.size.width, y = r.origin.y + 0.5 * r.size.height;
    curAnimation_ = basic("transform", {}, orv::CATransform3DMakeScale(0.9, 0.9, 1));
    pushAnimation_ = basic("position", orv::Point{1.5 * w, y}, {});
}

void VXRZoomFocusAnimation::initWithMainRect(const orv::Rect& r, const std::vector<orv::Rect>& f, double d) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushAnimation::initWithMainRect(r, f, d);
    const double w = r.size.width, h = r.size.height, y = r.origin.y + 0.5 * h;
    if (f.empty()) {
        curAnimation_ = basic("position", {}, orv::Point{-0.5 * w, y});
        pushAnimation_ = basic("position", orv::Point{1.5 * w, y}, {});
        return;
    }
    const orv::Rect& last = f.back();
    const double s = std::max(w > 0 ? last.size.width / w : 0, h > 0 ? last.size.height / h : 0);
    auto push = orv::CAAnimationGroup::animation();
    push->setAnimations({basic("position", orv::Point{orv::rectGetMidX(last), orv::rectGetMidY(last)}, {}),
                         basic("transform", orv::CATransform3DMakeScale(s, s, 1), {}),
                         basic("opacity", 0.0, {})});
    pushAnimation_ = push;
    auto focus = orv::CAAnimationGroup::animation();
    focus->setAnimations({basic("position", {}, orv::Point{r.origin.x + 0.5 * w, y}),
                          basic("transform", {}, orv::CATransform3DMakeScale(s > 0 ? 1 / s : 1, s > 0 ? 1 / s : 1, 1)),
                          basic("opacity", {}, 0.0)});
    focusAnimations_.push_back(focus);
}

// ---- VXRPushAnimationFactory -----------------------------------------------------------------

void VXRPushAnimationFactory::animation(const std::shared_ptr<VXRPushAnimation>& animation,
                                        const std::shared_ptr<orv::UIView>& curView,
                                        const std::shared_ptr<orv::UIView>& pushView,
                                        const std::vector<std::shared_ptr<orv::UIView>>& focusViews, Finish finish) {
    std::make_shared<VXRPushAnimationFactory>()->run(animation, curView, pushView, focusViews, std::move(finish));
}

void VXRPushAnimationFactory::run(const std::shared_ptr<VXRPushAnimation>& animation,
                                  const std::shared_ptr<orv::UIView>& curView,
                                  const std::shared_ptr<orv::UIView>& pushView,
                                  const std::vector<std::shared_ptr<orv::UIView>>& focusViews, Finish finish) {
    ORV_DCHECK_MAIN_THREAD();
    // Without parts nothing would ever report an end: finish at once (also with no animation).
    if (!animation || !animation->hasParts()) {
        if (finish) finish();
        return;
    }
    finishBlock_ = std::move(finish);
    retainSelf_ = std::static_pointer_cast<VXRPushAnimationFactory>(shared_from_this());
    addPushAnimation(animation->curAnimation(), curView);
    addPushAnimation(animation->pushAnimation(), pushView);
    const auto focus = animation->focusAnimations();
    if (!focusViews.empty() && !focus.empty())
        for (size_t i = 0; i < focusViews.size(); ++i) {
            // Each view needs its own object: a layer holds the animation it is given.
            auto part = i < focus.size() ? focus[i] : focus.back();
            addPushAnimation(i < focus.size() ? part : copyAnimation(part), focusViews[i]);
        }
    // A run whose views were all missing added nothing.
    if (parts_.empty()) complete();
}

void VXRPushAnimationFactory::addPushAnimation(const std::shared_ptr<orv::CAAnimation>& animation,
                                               const std::shared_ptr<orv::UIView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    if (!animation || !view) return;
    static uint64_t serial = 0;
    animation->setDelegate(std::static_pointer_cast<VXRPushAnimationFactory>(shared_from_this()));
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(orv::kCAFillModeBoth);
    const std::string key = "VXRPushAnimation-" + std::to_string(++serial);
    parts_[animation.get()] = Part{view->layer(), key, false};
    view->layer()->addAnimation(animation, key);
}

void VXRPushAnimationFactory::animationDidStart(orv::CAAnimation& animation) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = parts_.find(&animation);
    if (it == parts_.end() || it->second.started) return;
    it->second.started = true;
    ++running_;
}

void VXRPushAnimationFactory::animationDidStop(orv::CAAnimation& animation, bool) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = parts_.find(&animation);
    if (it == parts_.end()) return;  // our own removal below reports once more
    auto keep = std::static_pointer_cast<VXRPushAnimationFactory>(shared_from_this());
    const Part part = it->second;
    parts_.erase(it);
    if (part.started && running_ > 0) --running_;
    if (running_ == 0 && std::none_of(parts_.begin(), parts_.end(), [](const auto& p) { return !p.second.started; }))
        complete();
    if (auto layer = part.layer.lock()) layer->removeAnimationForKey(part.key);
}

void VXRPushAnimationFactory::complete() {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = retainSelf_;
    auto block = std::move(finishBlock_);
    finishBlock_ = nullptr;
    retainSelf_.reset();
    if (block) block();
}

void registerPushAnimations() {
    orv::registerClass<VXRPushAnimation>();
    orv::registerClass<VXRScrollPlusAnimation>();
    orv::registerClass<VXRScrollAnimation>();
    orv::registerClass<VXRCardAnimation>();
    orv::registerClass<VXRZoomFocusAnimation>();
}

}  // namespace orv::app
