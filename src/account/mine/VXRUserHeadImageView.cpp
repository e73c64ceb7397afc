/*
 * Shows a picture cut to a circle beneath a border image. Placeholder and downloaded picture both
 * pass through setImage, which does the cutting, and load_ holds the pending download so that a
 * new request or destruction can cancel it.
 */
#include "account/mine/VXRUserHeadImageView.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ImageCache.h"
#include "views/UIImageEffects.h"
#include "views/UIImageViewURLWithAnimation.h"

namespace orv::account {

VXRUserHeadImageView::VXRUserHeadImageView(const orv::Rect& frame) : orv::UIImageView(frame) {
    borderView_ = std::make_shared<orv::UIImageView>(bounds());
    borderView_->setImage(orv::UIImage::imageNamed("head_border_60"));
    borderView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    addSubview(borderView_);
}

// A null picture, or one that cannot be cut, leaves the current image and background untouched.
void VXRUserHeadImageView::setImage(std::shared_ptr<orv::UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    if (!image) return;
    auto round = orv::views::circleImage(*image);
    if (!round) return;
    setBackgroundColor(orv::UIColor::clearColor());
    orv::UIImageView::setImage(std::move(round));
}

VXRUserHeadImageView::~VXRUserHeadImageView() {
    if (load_) load_->cancel();
}

void VXRUserHeadImageView::setImageWithURL(const std::string& url, std::shared_ptr<orv::UIImage> placeholder) {
    ORV_DCHECK_MAIN_THREAD();
    // Cancelled first so that an earlier picture does not replace the newer one. With an empty url
    // only the placeholder step follows, and a null placeholder keeps the picture already shown.
    if (load_) load_->cancel();
    load_ = nullptr;
    setImage(std::move(placeholder));
    if (url.empty()) return;
    // Lets the view be destroyed while a download is pending; the callback then finds no view and
    // returns.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // Loaded here rather than through the image view's loader, whose fade-in ends by setting
    // the uncut picture.
    auto load = orv::WebImageManager::sharedManager().downloadWithURL(
        url, orv::WebImageRetryFailed,
        [weak](const std::shared_ptr<const orv::Image>& picture, const std::string&, const orv::ErrorPtr&,
               orv::ImageCacheType, bool finished) {
            auto self = std::static_pointer_cast<VXRUserHeadImageView>(weak.lock());
            if (!self || !finished) return;
            self->load_ = nullptr;
            self->setImage(orv::views::uiImageOfWebImage(picture));
        });
    if (load && !load->isCancelled()) load_ = std::move(load);
}

}  // namespace orv::account
