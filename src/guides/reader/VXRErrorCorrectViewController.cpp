/*
 * Lets a reader circle a spot on a screenshot and send it with a text as an error report. The
 * report screen pushes the mark screen with the original screenshot. There the drawing surface
 * turns touches into lists of points and renders its picture again from the background and those
 * lists. On completion the mark screen hands the rendered picture to its weakly held delegate, the
 * report screen, which puts it in its image view. Sending reads that view, so it takes the marked
 * picture when there is one, writes it to a temporary file and removes the file once the request
 * has answered or failed to start.
 */
#include "guides/reader/VXRErrorCorrectViewController.h"

#include <cmath>

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/BookItem.h"
#include "store/models/InstantModels.h"
#include "views/UIViewAdditions.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::guides {

namespace {

constexpr const char* kErrorCorrectTag = "ErrorCorrect";

// The points of a quadratic segment from `from` to `to` with the control point `control`,
// one about every point of length, so that stamped squares read as a line.
void addQuadratic(std::vector<orv::Point>& path, orv::Point from, orv::Point control, orv::Point to) {
    // The two legs through the control point are at least as long as the curve, so the steps come
    // out about a point apart or closer. From (0,0) over (3,4) to (6,8) the legs are 5 + 5, which
    // gives 10 steps; step 5 has t = 0.5 and lands on (3,4).
    double length = std::hypot(control.x - from.x, control.y - from.y) + std::hypot(to.x - control.x, to.y - control.y);
    // At least one step, so that a segment of no length still adds its end point and the division
    // by `steps` below is never by zero.
    int steps = std::max(1, static_cast<int>(length));
    // Starts at 1 because `from` is already the last point of the path; starting at 0 would store
    // it twice.
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps, u = 1 - t;
        path.push_back(orv::makePoint(u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                                      u * u * from.y + 2 * u * t * control.y + t * t * to.y));
    }
}

// The first touch of the set in the view's own coordinates, or a default point when the set is
// empty.
orv::Point touchPoint(const orv::UITouchSet& touches, const orv::UIView& view) {
    return touches.empty() ? orv::Point{} : touches.front()->locationInView(&view);
}

}  // namespace

// ---- drawing surface -------------------------------------------------------------------------

BezierHandDrawView::BezierHandDrawView(const orv::Rect& frame) : orv::UIImageView(frame) {
    // One stroke is tracked at a time in path_ and previousPoint_; a second finger would mix its
    // points into the same stroke.
    setMultipleTouchEnabled(false);
    setUserInteractionEnabled(true);
}

// Finished strokes stay in pathHistory_ and are drawn over the new background.
void BezierHandDrawView::setBgImage(std::shared_ptr<orv::UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    bgImage_ = std::move(image);
    redraw();
}

// Renders everything from scratch at the current bounds: white, the background stretched to the
// bounds, the finished strokes, then the one in progress. The work therefore grows with the number
// of points drawn so far. Returns null when no drawing context can be made, which callers have to
// expect.
std::shared_ptr<orv::UIImage> BezierHandDrawView::imageOfDrawingResult() const {
    ORV_DCHECK_MAIN_THREAD();
    orv::Size size = bounds().size;
    orv::UIGraphicsImageContext context(size, true, 0);
    if (!context.isValid()) return nullptr;
    context.fillRect(orv::makeRect(0, 0, size.width, size.height), orv::UIColor::whiteColor());
    if (bgImage_) context.drawImage(*bgImage_, orv::makeRect(0, 0, size.width, size.height));
    // Each point is the centre of its square: with a width of 4, the point (10,10) fills from 8 to
    // 12 both ways. Dividing by 2.0 keeps the half of an odd width.
    double half = lineWith_ / 2.0;
    auto stroke = [&](const std::vector<orv::Point>& path) {
        for (const auto& p : path) context.fillRect(orv::makeRect(p.x - half, p.y - half, lineWith_, lineWith_), lineColor_);
    };
    for (const auto& path : pathHistory_) stroke(path);
    stroke(path_);
    return context.image();
}

void BezierHandDrawView::redraw() { setImage(imageOfDrawingResult()); }

// Starts a stroke with the touched point alone and does not redraw, so a plain tap shows up as one
// square when the touch ends.
void BezierHandDrawView::touchesBegan(const orv::UITouchSet& touches, const orv::UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    previousPoint_ = touchPoint(touches, *this);
    path_ = {previousPoint_};
}

// Extends the stroke to the midpoint between the previous touch and this one, with the previous
// touch as the control point. Consecutive segments meet at midpoints, where they share a
// direction, so the line has no corners. After touches at (0,0), (10,0) and (10,10), the second
// move draws from (5,0) to (10,5) with the control point (10,0).
void BezierHandDrawView::touchesMoved(const orv::UITouchSet& touches, const orv::UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Point p = touchPoint(touches, *this);
    orv::Point mid = orv::makePoint((previousPoint_.x + p.x) / 2, (previousPoint_.y + p.y) / 2);
    addQuadratic(path_, path_.empty() ? previousPoint_ : path_.back(), previousPoint_, mid);
    // Must come after the curve is added, which still needs the old point as its control point.
    previousPoint_ = p;
    redraw();
}

void BezierHandDrawView::touchesEnded(const orv::UITouchSet&, const orv::UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    // An end without a begun stroke has no points and adds nothing to the history.
    if (!path_.empty()) pathHistory_.push_back(path_);
    path_.clear();
    redraw();
}

// A cancelled touch keeps what was drawn so far, exactly like a finished one.
void BezierHandDrawView::touchesCancelled(const orv::UITouchSet& touches, const orv::UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    touchesEnded(touches, event);
}

// ---- mark screen -----------------------------------------------------------------------------

void VXRErrorMarkViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("画圈圈");
    handDrawView_ = std::make_shared<BezierHandDrawView>(view()->bounds());
    handDrawView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    handDrawView_->setAccessibilityLabel("画布");
    handDrawView_->setBgImage(inputImage);
    view()->addSubview(handDrawView_);
    auto done = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    done->setFrame(orv::makeRect(0, 0, 29, 33));
    done->setImage(orv::UIImage::imageNamed("icon_finished"), orv::UIControlStateNormal);
    done->setAccessibilityLabel("完成");
    // The controller holds the button through its navigation item, so a strong capture in the
    // handler would keep both alive for good.
    std::weak_ptr<VXRErrorMarkViewController> weak = std::static_pointer_cast<VXRErrorMarkViewController>(shared_from_this());
    done->addTarget(orv::WeakReference(shared_from_this()), [weak](const auto&, auto) {
        if (auto s = weak.lock()) s->completeClicked();
    }, orv::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(done));
}

// Shows the guide layer over the canvas on the first appearance only. The flag is stored before
// the layer is built, so having been shown counts, not having been dismissed, and a later
// appearance does not stack a second layer.
void VXRErrorMarkViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(kUserDefaultCheckErrorCorrectGuide)) return;
    defaults.setBool(true, kUserDefaultCheckErrorCorrectGuide);
    defaults.synchronize();
    guideLayer_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    guideLayer_->setFrame(view()->bounds());
    guideLayer_->setAutoresizingMask(0x3F);
    guideLayer_->setBackgroundColor(orv::UIColor::colorWithRGB(0x000000, 0.7));
    guideLayer_->setImage(orv::UIImage::imageNamed("draw_error_guide"), orv::UIControlStateNormal);
    guideLayer_->setAccessibilityLabel("画圈圈引导");
    std::weak_ptr<VXRErrorMarkViewController> weak = std::static_pointer_cast<VXRErrorMarkViewController>(shared_from_this());
    guideLayer_->addTarget(orv::WeakReference(guideLayer_), [weak](const auto& sender, auto) {
        if (sender) sender->removeFromSuperview();
        // Drops the controller's own reference too, so that guideLayer() answers null once the
        // guide has been tapped away.
        if (auto s = weak.lock()) s->guideLayer_.reset();
    }, orv::UIControlEventTouchUpInside);
    view()->addSubview(guideLayer_);
}

bool VXRErrorMarkViewController::gestureRecognizerShouldBegin(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    // Strokes are never taken for a swipe back.
    if (&recognizer == swipeToPopRecognizer().get()) return false;
    return app::VXRBaseViewController::gestureRecognizerShouldBegin(recognizer);
}

// The delegate gets the picture before the pop, so the report screen is already updated when it
// comes back into view. The picture may be null, and a delegate that no longer exists is skipped.
void VXRErrorMarkViewController::completeClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->errorMarkViewController_didCompleteMarkedImage(*this, handDrawView_->imageOfDrawingResult());
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- report screen ---------------------------------------------------------------------------

std::shared_ptr<VXRErrorCorrectViewController> VXRErrorCorrectViewController::initWithBookId(
    const Text& bookId, const Text& bookVersion, const Text& bookChapter, bool bOnlineMode,
    std::shared_ptr<orv::UIImage> screenShotImage) {
    // Fills in an object that a shared_ptr must already own, as shared_from_this needs it, and
    // returns that same object. Call it before the view loads, because viewDidLoad copies the
    // screenshot into the image view once.
    ORV_DCHECK_MAIN_THREAD();
    bookId_ = bookId;
    bookVersion_ = bookVersion;
    chapterName_ = bookChapter;
    isOnline_ = bOnlineMode;
    screenShotImage_ = std::move(screenShotImage);
    return std::static_pointer_cast<VXRErrorCorrectViewController>(shared_from_this());
}

void VXRErrorCorrectViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("纠错");
    // With a width of 320 the text field is 300 wide, and the picture starts at x = (320 - 160) /
    // 2 = 80, ten points below the field's end at 74 + 120 = 194.
    double w = view()->bounds().size.width;
    errorFeedbackTextView_ = std::make_shared<orv::UITextField>(orv::makeRect(10, 74, w - 20, 120));
    errorFeedbackTextView_->setMultiline(true);
    errorFeedbackTextView_->setPlaceholder(kPlaceholder);
    errorFeedbackTextView_->setPlaceholderColor(orv::UIColor::colorWithRGB(0x606060));
    errorFeedbackTextView_->setAccessibilityLabel("纠错内容");
    screenShotImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect((w - 160) / 2, 204, 160, 240));
    screenShotImageView_->setImage(screenShotImage_);
    startMarkImageButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    startMarkImageButton_->setFrame(screenShotImageView_->frame());
    startMarkImageButton_->setAccessibilityLabel("画圈圈标记");
    auto self = std::static_pointer_cast<VXRErrorCorrectViewController>(shared_from_this());
    std::weak_ptr<VXRErrorCorrectViewController> weak = self;
    startMarkImageButton_->addTarget(orv::WeakReference(self), [weak](const auto&, auto) {
        if (auto s = weak.lock()) s->editScreenShotImage();
    }, orv::UIControlEventTouchUpInside);
    view()->addSubview(errorFeedbackTextView_);
    view()->addSubview(screenShotImageView_);
    // The button has the picture's frame and is added after it, so it lies on top and takes the
    // taps meant for the picture.
    view()->addSubview(startMarkImageButton_);

    rightBarButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    rightBarButton_->setFrame(orv::makeRect(0, 0, 50, 33));
    rightBarButton_->setTitle(std::string("发送"), orv::UIControlStateNormal);
    rightBarButton_->setTitleColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorFA9F00(), orv::UIControlStateNormal);
    rightBarButton_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(16));
    rightBarButton_->addTarget(orv::WeakReference(self), [weak](const auto&, auto) {
        if (auto s = weak.lock()) s->commitClick();
    }, orv::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(rightBarButton_));
}

void VXRErrorCorrectViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Gives up the keyboard on leaving, also when the mark screen is pushed. The field is null as
    // long as the view has not loaded.
    if (errorFeedbackTextView_) errorFeedbackTextView_->resignFirstResponder();
}

// Sends the report once: gathers text and picture, starts the request, and locks the screen
// against a second send until the answer. The text is passed on as it is, even when empty.
void VXRErrorCorrectViewController::commitClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (sending_) return;
    std::string text = errorFeedbackTextView_ ? errorFeedbackTextView_->text() : std::string();
    auto picture = screenShotImageView_ ? screenShotImageView_->image() : nullptr;
    // The picture goes as the file part of the form.
    std::optional<std::string> picturePath;
    // Without a picture, or with one that has no encoded data, picturePath stays empty and the
    // report goes as text only.
    if (picture && !picture->data().empty()) {
        std::string folder = orv::Sandbox::temporaryDirectory();
        std::string path = orv::joinPath(folder, std::string(kScreenPicturePrefix) + orv::uuidString() + ".png");
        orv::ErrorPtr error = orv::makeDirectories(folder);
        if (!error) error = orv::writeFileAtomically(path, picture->data());
        // A failed write costs only the picture; the text is still sent.
        if (error) orv::logWarning(kErrorCorrectTag, "screen picture not written: " + error->description());
        else picturePath = path;
    }
    // The handler holds the controller strongly, so it stays alive until the answer even if the
    // user has left the screen.
    auto self = std::static_pointer_cast<VXRErrorCorrectViewController>(shared_from_this());
    Text chapter = chapterName_;
    Text bookId = bookId_;
    auto request = orv::store::InstantBookModel::requestBookErrorCorrectForBookId(
        bookId_, chapterName_, bookVersion_, isOnline_, text, picturePath,
        [self, chapter, bookId, picturePath](const auto&, const orv::ErrorPtr& error) {
            // The file has served its purpose whether the report arrived or not; another try
            // writes a new one under a new UUID.
            if (picturePath) orv::removeOwnFileOrLog(*picturePath, kErrorCorrectTag);
            self->sending_ = false;
            if (self->rightBarButton_) self->rightBarButton_->setEnabled(true);
            auto window = orv::UIApplication::sharedApplication()->keyWindow();
            if (window) orv::views::showTip(*window, error ? orv::views::failureTipOf(error, kFailed) : std::string(kThanks));
            std::string description = error ? error->description() : std::string();
            app::VXRClickHelper::event_book_correct_at_trigger(
                self->triggerAtPoint(std::nullopt, nullptr), orv::store::CacheCenter::getBookItem(bookId.value_or("")),
                std::string(error ? "-1" : "1"), error ? Text(description) : std::nullopt, chapter);
            // A report that did not arrive leaves the screen and its text for another try.
            if (error) return;
            auto nav = self->navigationController();
            // Pops only while this screen is on top. If the user has gone back or opened the mark
            // screen in the meantime, a pop would close some other screen.
            if (nav && nav->topViewController() == self) nav->popViewControllerAnimated(true);
        });
    // No request was started: the file is removed here, and sending_ is still false with the
    // button enabled, so the user can try again at once.
    if (!request) {
        if (picturePath) orv::removeOwnFileOrLog(*picturePath, kErrorCorrectTag);
        if (auto window = orv::UIApplication::sharedApplication()->keyWindow()) orv::views::showTip(*window, kFailed);
        return;
    }
    sending_ = true;
    if (rightBarButton_) rightBarButton_->setEnabled(false);
}

void VXRErrorCorrectViewController::editScreenShotImage() {
    ORV_DCHECK_MAIN_THREAD();
    auto mark = std::make_shared<VXRErrorMarkViewController>();
    // The cast takes two steps because the delegate interface is a separate base, reached only
    // through this class. The mark screen keeps the pointer weakly, so the two screens do not hold
    // each other.
    mark->setDelegate(std::static_pointer_cast<VXRErrorMarkViewControllerDelegate>(
        std::static_pointer_cast<VXRErrorCorrectViewController>(shared_from_this())));
    // Marking starts from the original screenshot each time; circles from an earlier visit are not
    // carried over, and completing again replaces the earlier marked picture.
    mark->inputImage = screenShotImage_;
    auto trigger = triggerAtPoint(std::nullopt, orv::store::CacheCenter::getBookItem(bookId_.value_or("")));
    if (auto nav = navigationContext()) nav->pushViewControllerWithTrigger(trigger, mark, true);
}

void VXRErrorCorrectViewController::errorMarkViewController_didCompleteMarkedImage(
    VXRErrorMarkViewController&, const std::shared_ptr<orv::UIImage>& image) {
    ORV_DCHECK_MAIN_THREAD();
    // Only the view's image changes, and that is the one commitClick sends. A null picture leaves
    // the current one in place.
    if (image && screenShotImageView_) screenShotImageView_->setImage(image);
}

void VXRErrorCorrectViewController::defaultBackButtonClicked(const std::shared_ptr<orv::Object>&) {
    ORV_DCHECK_MAIN_THREAD();
    // Records leaving by the back button with the result "0", next to "1" for a delivered report
    // and "-1" for a failed one.
    app::VXRClickHelper::event_book_correct_at_trigger(triggerAtPoint(std::nullopt, nullptr),
                                                      orv::store::CacheCenter::getBookItem(bookId_.value_or("")),
                                                      std::string("0"), std::nullopt, chapterName_);
}

}  // namespace orv::guides
