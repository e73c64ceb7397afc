#pragma once
// PivloScrollView: pages through a list of views by turning the picture in vertical strips.
// The view is cut into 32 strips (PivloSubView), each a three-sided prism whose faces show the
// strip's part of the previous, the current and the next page. A sideways pan turns the strips
// under and behind the finger one after another, 0.02 s apart, each in 0.3 s, so a wave of
// turning strips follows the finger; when the pan ends the rest turn too (or all turn back if
// the pan reversed). The turns are layer transforms with perspective on the run loop's clock;
// the renderer draws them as their plane projection.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "views/Namespace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

namespace orv::views {

// One strip: a prism of three image faces about a vertical axis behind the front face.
class PivloSubView : public orv::UIView {
    ORV_CLASS(PivloSubView, orv::UIView)
public:
    explicit PivloSubView(const orv::Rect& frame = orv::Rect{});

    // State 1 the left face, 2 the current face, any other the right face.
    void setImage(std::shared_ptr<orv::UIImage> image, uint32_t state);
    std::shared_ptr<orv::UIImage> imageForState(uint32_t state) const;
    std::shared_ptr<orv::UIImage> foregroundImage() const { return curImageView_->image(); }
    void setForegroundImage(std::shared_ptr<orv::UIImage> image) { curImageView_->setImage(std::move(image)); }
    std::shared_ptr<orv::UIImage> leftImage() const { return leftImageView_->image(); }
    void setLeftImage(std::shared_ptr<orv::UIImage> image) { leftImageView_->setImage(std::move(image)); }
    std::shared_ptr<orv::UIImage> rightImage() const { return rightImageView_->image(); }
    void setRightImage(std::shared_ptr<orv::UIImage> image) { rightImageView_->setImage(std::move(image)); }

    // Which face is in front: 1 left, 2 current, 0 or 3 right.
    uint32_t state() const { return state_; }
    void setState(uint32_t state) { setState(state, false); }
    // Animated: the turn runs in a view animation of 2.0 s.
    void setState(uint32_t state, bool animated);
    // The face's layer turned by the angle about the vertical axis, with perspective.
    static void setView(orv::UIView& view, double rotation);
    uint32_t delayState() const { return delayState_; }
    void setDelayState(uint32_t state) { delayState_ = state; }

    const std::shared_ptr<orv::UIImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<orv::UIImageView>& curImageView() const { return curImageView_; }
    const std::shared_ptr<orv::UIImageView>& rightImageView() const { return rightImageView_; }

private:
    void applyState();

    std::shared_ptr<orv::UIImageView> leftImageView_, curImageView_, rightImageView_;
    uint32_t state_ = 0;
    uint32_t delayState_ = 2;
};

class PivloScrollView : public orv::UIView {
    ORV_CLASS(PivloScrollView, orv::UIView)
public:
    // initWithFrame:andViews:. The pan recogniser is added by setUpGestures once the view is
    // held by a shared pointer (make with PivloScrollView::make).
    PivloScrollView(const orv::Rect& frame, std::vector<std::shared_ptr<orv::UIView>> views);
    ~PivloScrollView() override;
    static std::shared_ptr<PivloScrollView> make(const orv::Rect& frame,
                                                 std::vector<std::shared_ptr<orv::UIView>> views);

    void panGest(orv::UIGestureRecognizer& recognizer);
    // The pan's steps by state, location x and horizontal velocity (what panGest reads).
    void panGestWithState(orv::UIGestureRecognizerState state, double x, double velocity);

    void createanimationViews();
    // Draws the page's part under each strip onto the strip's face for the state.
    void setImagesWithIndex(uint32_t index, uint32_t state);
    // Targets for every strip at x, in the order of the wave (left to right for a positive
    // velocity).
    void setViewTransformWithPoint(double x, bool animated, double velocity);
    // The strip's target for x: it becomes its delayState, then addView.
    void setView(const std::shared_ptr<PivloSubView>& strip, double x, bool animated);
    // Queues the strip's turn (animated) or turns it at once.
    void addView(const std::shared_ptr<PivloSubView>& strip, bool animated);
    // The timer's tick: the first waiting strip turns in 0.3 s.
    void trunView();
    uint32_t nextIndex() const;
    uint32_t prevIndex() const;

    const std::vector<std::shared_ptr<orv::UIView>>& views() const { return views_; }
    uint32_t curIndex() const { return curIndex_; }
    uint32_t subCount() const { return subCount_; }
    const std::vector<std::shared_ptr<PivloSubView>>& animationViews() const { return animationViews_; }
    const std::vector<std::shared_ptr<PivloSubView>>& trunList() const { return trunList_; }
    bool isTurning() const { return trunTimer_ != 0; }
    double beginVeloctity() const { return beginVeloctity_; }
    const std::shared_ptr<orv::UIPanGestureRecognizer>& panGestRecognizer() const { return panGest_; }

private:
    void stopTimer();

    std::vector<std::shared_ptr<orv::UIView>> views_;
    uint32_t curIndex_ = 0;
    uint32_t subCount_ = 32;
    std::vector<std::shared_ptr<PivloSubView>> animationViews_;
    std::shared_ptr<orv::UIPanGestureRecognizer> panGest_;
    double beginVeloctity_ = 0;
    std::vector<std::shared_ptr<PivloSubView>> trunList_;
    orv::RunLoop::TimerId trunTimer_ = 0;
};

}  // namespace orv::views
