/*
 * Covers a view with a spinner overlay or a retry button and takes either down again. Both are
 * kept as associated values of the covered view, so the functions hold no state of their own and
 * need nothing but the view. Putting up an overlay first runs the function that takes one down,
 * while a second retry request reuses the button already there and swaps the block it will run. A
 * separate small button stacks a picture over a text and sizes itself from them.
 */
#include "views/VXRLoadingView.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImage.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::views {

namespace {

// Only the addresses of these three serve as keys; their equal values do not matter, but each must
// stay a separate object.
const char kLoadingViewKey = 0;
const char kErrReloadButtonKey = 0;
const char kErrReloadBlockKey = 0;

constexpr uint32_t kAllMargins = orv::UIViewAutoresizingFlexibleLeftMargin |
                                 orv::UIViewAutoresizingFlexibleRightMargin |
                                 orv::UIViewAutoresizingFlexibleTopMargin |
                                 orv::UIViewAutoresizingFlexibleBottomMargin;

void putUpOverlay(orv::UIView& view, bool vxrStyle) {
    // Taking the earlier overlay down first stops its spinner and removes it; overwriting the key
    // alone would leave it among the subviews, out of reach of removeSubLoadinView.
    removeSubLoadinView(view);
    auto overlay = std::make_shared<VXRLoadingView>(view.bounds(), vxrStyle);
    view.addSubview(overlay);
    view.setRetainNonatomicProperty(overlay, &kLoadingViewKey);
}

}  // namespace

VXRLoadingView::VXRLoadingView(const orv::Rect& frame, bool vxrStyle) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::clearColor());
    if (vxrStyle) {
        auto spinner = VXRActivityIndicatorView::defaultActivityIndicatorView();
        spinner->startAnimating();
        loadingView_ = spinner;
    } else {
        auto spinner = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::White);
        spinner->startAnimating();
        loadingView_ = spinner;
        // Both sides must exceed 100: 101 x 101 gets the box, while 300 x 100 is dimmed whole. The
        // box is a sibling added before the spinner, so it lies beneath it and its alpha does not
        // fade it.
        if (frame.size.width > 100 && frame.size.height > 100) {
            auto box = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 70, 70));
            box->setBackgroundColor(orv::UIColor::blackColor());
            box->setAlpha(0.4);
            box->layer()->setCornerRadius(6);
            box->setAutoresizingMask(kAllMargins);
            box->setCenter(boundsCenter(this));
            addSubview(box);
        } else {
            setBackgroundColor(orv::UIColor::colorWithWhite(0, 0.4));
        }
    }
    loadingView_->setAutoresizingMask(kAllMargins);
    addSubview(loadingView_);
    loadingView_->setCenter(boundsCenter(this));
}

void VXRLoadingView::removeFromSuperview() {
    ORV_DCHECK_MAIN_THREAD();
    // setLoadingView can put any view here, so the kind is tested at run time; a view of neither
    // kind, or null, is simply not stopped.
    if (auto spinner = std::dynamic_pointer_cast<VXRActivityIndicatorView>(loadingView_)) spinner->stopAnimating();
    else if (auto platform = std::dynamic_pointer_cast<orv::UIActivityIndicatorView>(loadingView_))
        platform->stopAnimating();
    orv::UIView::removeFromSuperview();
}

void addSubLoadingView(orv::UIView& view) { putUpOverlay(view, false); }

void addSubLoadingViewUseVXRStyle(orv::UIView& view) { putUpOverlay(view, true); }

void removeSubLoadinView(orv::UIView& view) {
    if (auto overlay = loadingView(view)) overlay->removeFromSuperview();
    view.setRetainNonatomicProperty(nullptr, &kLoadingViewKey);
}

void addSubErrorButtonWithBlock(orv::UIView& view, std::function<void()> block, const std::string& failureText) {
    // Stored before the check below, so a button that is already up runs the new block too.
    view.setCopyNonatomicProperty(std::make_shared<std::function<void()>>(std::move(block)), &kErrReloadBlockKey);
    if (auto shown = errReloadButton(view)) {
        shown->setTitle(failureText, orv::UIControlStateNormal);
        return;
    }
    auto button = std::make_shared<orv::UIButton>(view.bounds());
    button->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    button->setImage(orv::UIImage::imageNamed("re_load"), orv::UIControlStateNormal);
    button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(14));
    button->setTitle(failureText, orv::UIControlStateNormal);
    button->setTitleColor(orv::UIColor::colorWithRGB(0x999999), orv::UIControlStateNormal);
    // 8 points between the arrow and the words, the pair still centred.
    button->setImageEdgeInsets(orv::EdgeInsets{0, 0, 0, 8});
    button->setTitleEdgeInsets(orv::EdgeInsets{0, 4, 0, -4});
    // The button runs whatever block the view holds at the tap, so a later call's block wins.
    orv::UIView* owner = &view;
    // The weak reference guards the raw pointer: a tap after the view has gone does nothing. While
    // the block runs, keep and kept hold the view and the block, so the block may take the button
    // down or replace itself.
    std::weak_ptr<orv::Object> weakOwner = view.weak_from_this();
    button->addTarget(orv::WeakReference(), [owner, weakOwner](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        auto keep = weakOwner.lock();
        if (!keep) return;
        auto kept = owner->getAssociativeValue<std::function<void()>>(&kErrReloadBlockKey);
        if (kept && *kept) (*kept)();
    }, orv::UIControlEventTouchUpInside);
    view.addSubview(button);
    view.setRetainNonatomicProperty(button, &kErrReloadButtonKey);
}

void removeSubErrorButton(orv::UIView& view) {
    if (auto button = errReloadButton(view)) button->removeFromSuperview();
    view.setRetainNonatomicProperty(nullptr, &kErrReloadButtonKey);
}

std::shared_ptr<VXRLoadingView> loadingView(const orv::UIView& view) {
    return view.getAssociativeValue<VXRLoadingView>(&kLoadingViewKey);
}

std::shared_ptr<orv::UIButton> errReloadButton(const orv::UIView& view) {
    return view.getAssociativeValue<orv::UIButton>(&kErrReloadButtonKey);
}

VXRRefreshButton::VXRRefreshButton(const orv::Rect& frame) : orv::UIButton(frame) {
    picture_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("default_img"));
    setFrameY(picture_, 0);
    text_ = std::make_shared<orv::UILabel>();
    makeClear(text_);
    text_->setFont(orv::UIFont::systemFontOfSize(13));
    text_->setTextColor(orv::UIColor::grayColor());
    text_->setText("点击刷新");
    text_->sizeToFit();
    setFrameY(text_, frameYAndHeight(picture_) + 5);
    addSubview(picture_);
    addSubview(text_);
    // The frame is set after the text is measured and before the centring, because the centres are
    // taken from the new bounds. It replaces the frame passed in.
    setFrame(orv::makeRect(0, 0, frameWidth(text_), frameYAndHeight(text_)));
    setCenterX(text_, boundsCenterX(this));
    setCenterX(picture_, boundsCenterX(this));
}

std::shared_ptr<VXRRefreshButton> VXRRefreshButton::button() { return std::make_shared<VXRRefreshButton>(); }

}  // namespace orv::views
