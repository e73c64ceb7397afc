#pragma once
// KSVImageBrowser: a full-screen viewer of one image. It opens by growing the image out of a
// rectangle on screen while a black background fades in, and closes by shrinking it back into
// that rectangle. While open the user drags an image larger than the screen, double-taps to
// step between fitting, filling and the largest scale, and pinches and turns it with two
// fingers; a single tap closes it (once a second tap can no longer make it a double tap). A new
// browser is made for every opening; the owner removes it in the did-hide block.
//
// An image that is missing or of size zero shows at scale 1 (there is nothing to fit) and a
// tap still closes the browser.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>

#include "views/Namespace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class KSVImageBrowser : public orv::UIView {
    ORV_CLASS(KSVImageBrowser, orv::UIView)
public:
    // initWithFrame:andImage: (closed: transparent background, scroll view invisible,
    // gestures off). Make it with KSVImageBrowser::make, which also attaches the gestures.
    KSVImageBrowser(const orv::Rect& frame, std::shared_ptr<orv::UIImage> image);
    ~KSVImageBrowser() override;
    static std::shared_ptr<KSVImageBrowser> make(const orv::Rect& frame, std::shared_ptr<orv::UIImage> image);

    // Opens from the rectangle (in the superview's coordinates) in 0.3 s.
    void showInRect(const orv::Rect& rect, std::function<void()> didHideBlock);
    // Closes into the opening rectangle in 0.3 s, then calls the did-hide block once.
    void hide();

    // ---- The steps it is made of ---------------------------------------------------------------
    void setGestEnable(bool on);
    void autoSetScaleWithImageSize(const orv::Size& imageSize, const orv::Size& frameSize);
    // The transform and centre that put the view's station point (bounds coordinates) onto the
    // point (superview coordinates) after turning by the angle and scaling by the scale.
    static void setTransFormView(const orv::UIView& view, orv::Point stationPoint, orv::Point inSuperPoint,
                                 double angle, double scale, orv::Point* outCenterPoint,
                                 orv::AffineTransform* outTransform);
    // The centre kept so that no gap opens at an edge (a smaller image is centred).
    static orv::Point checkSuperSize(orv::Size superSize, orv::Size imageSize, double imageScale,
                                     orv::Point imageCenter);
    void removeImageView();
    void addImageView();
    void tapGest();
    void doubleTapGest(orv::UIGestureRecognizer& recognizer);
    void twoFingerGest(orv::UIGestureRecognizer& recognizer);
    // The steps with the locations given: the tap in the image view's coordinates; the touches
    // and the gesture's location in the browser's.
    void doubleTapAtPoint(orv::Point inImageView);
    void twoFingerGestWithState(orv::UIGestureRecognizerState state, orv::Point touch0, orv::Point touch1,
                                orv::Point location);

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<orv::UIView>& bgView() const { return bgView_; }
    const std::shared_ptr<orv::UITapGestureRecognizer>& tapGestRecognizer() const { return tapGest_; }
    const std::shared_ptr<orv::UITapGestureRecognizer>& doubleTapGestRecognizer() const { return doubleTapGest_; }
    const std::shared_ptr<orv::UILongPressGestureRecognizer>& twoFingerGestRecognizer() const { return twoFingerGest_; }
    double maxScale() const { return maxScale_; }
    double minScale() const { return minScale_; }
    double fullViewScale() const { return fullViewScale_; }
    double fullViewScale2() const { return fullViewScale2_; }
    double curScale() const { return curScale_; }
    const orv::Rect& beginRect() const { return beginRect_; }

    // How long a single tap waits for a second one before it closes the browser.
    static constexpr double kDoubleTapWait = 0.3;

private:
    // Pins the lifted image view's station to the point at the scale, clamped, with or without
    // an animation that returns it to the scroll view at the end.
    void pinImage(orv::Point station, orv::Point point, double scale, double duration);

    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UIScrollView> scrollView_;
    std::shared_ptr<orv::UIView> bgView_;
    std::shared_ptr<orv::UITapGestureRecognizer> tapGest_;
    std::shared_ptr<orv::UITapGestureRecognizer> doubleTapGest_;
    std::shared_ptr<orv::UILongPressGestureRecognizer> twoFingerGest_;
    double maxScale_ = 1, minScale_ = 1, fullViewScale_ = 1, fullViewScale2_ = 1, curScale_ = 1;
    orv::Rect beginRect_;
    std::function<void()> endBlock_;
    orv::RunLoop::TimerId pendingTap_ = 0;
    // What a two-finger gesture carries from its start to its end.
    struct TwoFinger {
        orv::Point station;
        orv::Point lastPoint;
        double startAngle = 0;
        double startDistance = 1;
        double factor = 1;
        bool active = false;  // began (the image is lifted) and not yet ended
    } twoFinger_;
};

}  // namespace orv::views
