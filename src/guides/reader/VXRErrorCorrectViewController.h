#pragma once
// The error report of a guide page: VXRErrorCorrectViewController takes the user's text and a
// picture of the reader, lets the user circle the spot on a second screen
// (VXRErrorMarkViewController, drawn on BezierHandDrawView) and sends the report. The screen
// stays while the report is on its way (its send button disabled): once the service has taken
// it the thanks show on the window and the screen closes; a report that did not arrive says so
// on the window and leaves the screen with the user's text and picture for another try.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "guides/Namespace.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIImageView.h"

namespace orv {
class UIButton;
class UIImage;
class UITextField;
}  // namespace orv

namespace orv::guides {

inline constexpr const char* kUserDefaultCheckErrorCorrectGuide = "kUserDefault_Check_ErrorCorrectGuide";

// A drawing surface: strokes in red, 4 points wide, over a background picture. Its picture is
// redrawn after each stroke segment (smooth quadratic segments through the touch midpoints).
class BezierHandDrawView : public orv::UIImageView, public orv::UITouchHandler {
    ORV_CLASS(BezierHandDrawView, orv::UIImageView)
public:
    explicit BezierHandDrawView(const orv::Rect& frame = orv::Rect{});

    uint32_t lineWith() const { return lineWith_; }
    void setLineWith(uint32_t w) { lineWith_ = w; }
    const orv::UIColor& lineColor() const { return lineColor_; }
    const std::shared_ptr<orv::UIImage>& bgImage() const { return bgImage_; }
    void setBgImage(std::shared_ptr<orv::UIImage> image);
    // Finished strokes, each a list of points along its curve.
    const std::vector<std::vector<orv::Point>>& pathHistory() const { return pathHistory_; }
    std::shared_ptr<orv::UIImage> imageOfDrawingResult() const;
    void drawBitmap() {}

    void touchesBegan(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesMoved(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesEnded(const orv::UITouchSet& touches, const orv::UIEvent& event) override;
    void touchesCancelled(const orv::UITouchSet& touches, const orv::UIEvent& event) override;

private:
    void redraw();

    uint32_t lineWith_ = 4;
    orv::UIColor lineColor_ = orv::UIColor::colorWithRGB(0xFF0000);
    std::shared_ptr<orv::UIImage> bgImage_;
    std::vector<orv::Point> path_;
    std::vector<std::vector<orv::Point>> pathHistory_;
    orv::Point previousPoint_;
};

class VXRErrorMarkViewController;

class VXRErrorMarkViewControllerDelegate {
public:
    virtual ~VXRErrorMarkViewControllerDelegate() = default;
    virtual void errorMarkViewController_didCompleteMarkedImage(VXRErrorMarkViewController& screen,
                                                                const std::shared_ptr<orv::UIImage>& image) = 0;
};

class VXRErrorMarkViewController : public app::VXRBaseViewController {
    ORV_CLASS(VXRErrorMarkViewController, app::VXRBaseViewController)
public:
    std::shared_ptr<VXRErrorMarkViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRErrorMarkViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<orv::UIImage> inputImage;
    const std::shared_ptr<BezierHandDrawView>& handDrawView() const { return handDrawView_; }
    // The first-time guide layer (null once gone or when it was shown before).
    const std::shared_ptr<orv::UIButton>& guideLayer() const { return guideLayer_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void completeClicked();
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override { return false; }
    bool gestureRecognizerShouldBegin(orv::UIGestureRecognizer& recognizer) override;

private:
    std::weak_ptr<VXRErrorMarkViewControllerDelegate> delegate_;
    std::shared_ptr<BezierHandDrawView> handDrawView_;
    std::shared_ptr<orv::UIButton> guideLayer_;
};

class VXRErrorCorrectViewController : public app::VXRBaseViewController,
                                      public VXRErrorMarkViewControllerDelegate {
    ORV_CLASS(VXRErrorCorrectViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    // The picture a report sends is written to the temporary folder as
    // kScreenPicturePrefix + a UUID + ".png".
    static constexpr std::string_view kScreenPicturePrefix = "book_correct_";
    static bool isScreenPictureName(std::string_view name) {
        return name.starts_with(kScreenPicturePrefix) && name.ends_with(".png");
    }
    static constexpr const char* kPlaceholder =
        "发现攻略有误或有更好的推荐？赶快告诉我们吧，核实后尽快更新～ 感谢你的分享，么么哒";
    static constexpr const char* kThanks = "感谢你的分享噢~";
    static constexpr const char* kFailed = "发送失败，请稍后再试";

    std::shared_ptr<VXRErrorCorrectViewController> initWithBookId(const Text& bookId, const Text& bookVersion,
                                                                  const Text& bookChapter, bool bOnlineMode,
                                                                  std::shared_ptr<orv::UIImage> screenShotImage);

    const Text& bookId() const { return bookId_; }
    const Text& bookVersion() const { return bookVersion_; }
    const Text& chapterName() const { return chapterName_; }
    bool isOnline() const { return isOnline_; }
    const std::shared_ptr<orv::UIImage>& screenShotImage() const { return screenShotImage_; }
    const std::shared_ptr<orv::UITextField>& errorFeedbackTextView() const { return errorFeedbackTextView_; }
    const std::shared_ptr<orv::UIImageView>& screenShotImageView() const { return screenShotImageView_; }
    const std::shared_ptr<orv::UIButton>& startMarkImageButton() const { return startMarkImageButton_; }
    const std::shared_ptr<orv::UIButton>& rightBarButton() const { return rightBarButton_; }
    // Whether a report is on its way (the send button waits for it).
    bool isSending() const { return sending_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void commitClick();
    void editScreenShotImage();
    void errorMarkViewController_didCompleteMarkedImage(VXRErrorMarkViewController& screen,
                                                        const std::shared_ptr<orv::UIImage>& image) override;
    void defaultBackButtonClicked(const std::shared_ptr<orv::Object>& sender) override;

private:
    Text bookId_, bookVersion_, chapterName_;
    bool isOnline_ = false;
    bool sending_ = false;
    std::shared_ptr<orv::UIImage> screenShotImage_;
    std::shared_ptr<orv::UITextField> errorFeedbackTextView_;
    std::shared_ptr<orv::UIImageView> screenShotImageView_;
    std::shared_ptr<orv::UIButton> startMarkImageButton_;
    std::shared_ptr<orv::UIButton> rightBarButton_;
};

}  // namespace orv::guides
