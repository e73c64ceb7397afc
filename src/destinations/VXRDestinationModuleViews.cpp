/*
 * Builds the tiles of the destination screen and the title line over its hot places, and fills
 * them with texts and pictures. The tiles are made to be filled again: a setter replaces what the
 * previous contents left behind, including an icon or a picture that no longer applies. Pictures
 * load asynchronously, so their completions hold the tile weakly and update it when the load ends.
 * In the hot-place tile the URL and the caption together decide what is drawn, because a missing
 * picture is replaced by an icon looked up from the caption.
 */
#include "destinations/VXRDestinationModuleViews.h"

#include <algorithm>

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRCategoryIcons.h"

namespace orv::destinations {

using namespace orv::views;

// ---- module tile ----------------------------------------------------------------------------------

VXRDestinationCatalogView::VXRDestinationCatalogView(const orv::Rect& frame) : orv::UIView(frame) {
    // Starting frames around the middle: for a height of 61 the title spans y 15.5 to 30.5 and the
    // subtitle starts at 32.5. The title keeps its y later, while setTitle moves the subtitle.
    const double w = bounds().size.width, h = bounds().size.height;
    titleLabel_ = clearLabel(15, 0x606060, true);
    titleLabel_->setFrame(orv::makeRect(26, h / 2 - 15, w - 52, 15));
    titleLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    addSubview(titleLabel_);
    subTitleLabel_ = clearLabel(10, 0xA4A4A4);
    subTitleLabel_->setFrame(orv::makeRect(26, h / 2 + 2, w - 52, 10));
    subTitleLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    addSubview(subTitleLabel_);
    numberLabel_ = clearLabel(13, 0xF39C11);
    addSubview(numberLabel_);
}

void VXRDestinationCatalogView::setTitle(const std::string& title, const std::string& number,
                                         const std::string& subTitle, const std::string& iconUrl) {
    ORV_DCHECK_MAIN_THREAD();
    title_ = title;
    subTitle_ = subTitle;
    subTitleNumber_ = number;
    titleLabel_->setText(title);
    subTitleLabel_->setText(subTitle);
    numberLabel_->setText(number);
    // Both labels are sized before the layout below, which reads the right edge of the number and
    // of the title.
    titleLabel_->sizeToFit();
    numberLabel_->sizeToFit();
    setLeftTop(numberLabel_, {26, 34});

    // The subtitle starts 3 points after the number. A number 20 wide ends at 46, so x0 is 49.
    const double x0 = frameXAndWidth(numberLabel_) + 3;
    orv::Size fits = subTitleLabel_->sizeThatFits(orv::Size{0, 0});
    // Keeps 10 points free at the right edge: in a tile 160 wide with x0 = 49 the subtitle gets at
    // most 101. The outer max holds the width at 0 when a long number leaves no room.
    fits.width = std::max(0.0, std::min(fits.width, boundsWidth(this) - x0 - 10));
    setFrameSize(subTitleLabel_, fits);
    // Without a number the subtitle moves to the left margin, in line with the title, instead of
    // keeping the 3-point gap.
    setLeftTop(subTitleLabel_, {number.empty() ? 26.0 : x0, 36});

    if (!iconUrl.empty()) {
        // The icon view is created with the first URL and reused while later calls also bring one.
        if (!icon_) {
            icon_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 30, 15));
            icon_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
            addSubview(icon_);
        }
        setLeftCenter(icon_, {frameXAndWidth(titleLabel_) + 4, centerY(titleLabel_) - 2});
        setImageWithURL(*icon_, iconUrl);
    } else if (icon_) {
        // Removed and also released, so that icon() is null for a tile without an icon and a later
        // URL starts from a fresh view.
        icon_->removeFromSuperview();
        icon_.reset();
    }
}

// ---- hot-place tile -------------------------------------------------------------------------------

VXRDestinationHotPoiView::VXRDestinationHotPoiView(const orv::Rect& frame) : orv::UIView(frame) {
    const double w = bounds().size.width, h = bounds().size.height;
    // The lowest 17 points are left to the caption.
    imageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, w, h - 17));
    imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    imageView_->setContentMode(orv::UIViewContentMode::Center);
    addSubview(imageView_);
    titleLabel_ = clearLabel(10, 0xA4A4A4);
    // No height yet: setTitle sizes the caption and centres it.
    titleLabel_->setFrame(orv::makeRect(0, 78, w, 0));
    addSubview(titleLabel_);
}

void VXRDestinationHotPoiView::setImageUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    imageUrl_ = url;
    // A URL that starts no load never completes: nothing will come.
    pictureMissing_ = url.empty();
    // Needs the tile to be owned by a shared_ptr already, so this cannot be called from the
    // constructor.
    std::weak_ptr<VXRDestinationHotPoiView> weak =
        std::static_pointer_cast<VXRDestinationHotPoiView>(shared_from_this());
    setImageWithURL(*imageView_, url, nullptr,
                    [weak, url](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&, orv::ImageCacheType) {
                        auto view = weak.lock();
                        // Nothing to do if the tile is gone, if a picture came, or if the tile has
                        // since been given another URL. When a tile asks for A and then for B, a
                        // late failure of A finds B in imageUrl_ and leaves the tile alone.
                        if (!view || image || view->imageUrl_ != url) return;
                        view->pictureMissing_ = true;
                        view->showOwnIcon();
                    });
    // Takes effect at once for an empty URL, where the picture is already known to be missing. It
    // comes after the load call so that the icon is what remains in the image view.
    showOwnIcon();
}

void VXRDestinationHotPoiView::setTitle(const std::string& title) {
    ORV_DCHECK_MAIN_THREAD();
    titleLabel_->setText(title);
    titleLabel_->sizeToFit();
    titleLabel_->setCenter({boundsWidth(this) / 2, 85});
    // The icon depends on the caption, and the grid sets the picture before the title. For an
    // empty URL the icon picked in setImageUrl came from the previous caption, so it is picked
    // again here.
    showOwnIcon();
}

void VXRDestinationHotPoiView::showOwnIcon() {
    if (!pictureMissing_) return;
    const std::string icon = categoryIconName(titleLabel_->text());
    // The name "icon_default" means the caption has no icon of its own; the picture is then
    // cleared and the caption stands alone.
    imageView_->setImage(icon == "icon_default" ? nullptr : orv::UIImage::imageNamed(icon));
}

// ---- title of the hot places ----------------------------------------------------------------------

VXRDestinationHotPoiTitleView::VXRDestinationHotPoiTitleView(const orv::Rect& frame) : orv::UIView(frame) {
    // With both margins flexible, a change of height is shared above and below, which keeps the
    // centre where it is.
    constexpr uint32_t kKeepCentreY =
        orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleBottomMargin;
    const double midY = boundsCenterY(this);
    star_ = resourceImageView("destination_star");
    star_->setCenter({25, midY});
    star_->setAutoresizingMask(kKeepCentreY);
    addSubview(star_);
    label_ = clearLabel(12, 0xA4A4A4);
    label_->setText("分类指南");
    label_->setTextAlignment(orv::NSTextAlignment::Left);
    label_->sizeToFit();
    setFrameX(label_, 40);
    setCenterY(label_, midY);
    label_->setAutoresizingMask(kKeepCentreY);
    addSubview(label_);
    const double lineX = frameXAndWidth(label_) + 6;
    // For a view 320 wide and a text 48 wide, the line starts at 40 + 48 + 6 = 94 and is 226 long.
    // The max covers a view narrower than the text.
    line_ = std::make_shared<orv::UIImageView>(orv::makeRect(lineX, midY, std::max(0.0, boundsWidth(this) - lineX), 1));
    line_->setImage(orv::UIImage::imageNamed("line_bg"));
    line_->setContentMode(orv::UIViewContentMode::ScaleToFill);
    line_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | kKeepCentreY);
    addSubview(line_);
}

// ---- sub-destination tile -------------------------------------------------------------------------

VXRDestinationMddView::VXRDestinationMddView(const orv::Rect& frame) : orv::UIView(frame) {
    const double w = bounds().size.width, h = bounds().size.height;
    setBackgroundColor(orv::UIColor::blackColor());
    imageView_ = std::make_shared<orv::UIImageView>(bounds());
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // Also serves as the placeholder of the first load, since setImageUrl passes on the picture
    // now showing.
    imageView_->setImage(orv::UIImage::imageNamed("default_image"));
    addSubview(imageView_);
    shadow_ = resourceImageView("shadow_bg");
    setFrameWidth(shadow_, w);
    setLeftBottom(shadow_, {0, h});
    addSubview(shadow_);
    label_ = clearLabel(12, 0xFFFFFF);
    label_->setFrame(orv::makeRect(10, 70, w - 20, 12));
    addSubview(label_);
}

void VXRDestinationMddView::setImageUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    imageUrl_ = url;
    // Hidden before the load starts, so that a completion that runs straight away is not undone by
    // this line.
    shadow_->setHidden(true);
    std::weak_ptr<VXRDestinationMddView> weak = std::static_pointer_cast<VXRDestinationMddView>(shared_from_this());
    // A URL that starts no load (none or empty) never completes: the shadow comes back at once.
    if (url.empty()) shadow_->setHidden(false);
    // The picture now in the view is the placeholder, so the tile is not blank while the new one
    // loads.
    setImageWithURL(*imageView_, url, imageView_->image(),
                    [weak](const std::shared_ptr<orv::UIImage>&, const orv::ErrorPtr&, orv::ImageCacheType) {
                        if (auto view = weak.lock()) view->shadow_->setHidden(false);
                    });
}

void VXRDestinationMddView::setTitle(const std::string& title) {
    ORV_DCHECK_MAIN_THREAD();
    title_ = title;
    label_->setText(title);
    label_->sizeToFit();
    // Placed first, then cut: cut at its old x, a long caption would still pass the edge by the
    // two points it moves right.
    setLeftBottom(label_, {12, boundsHeight(this) - 12});
    // In a tile 98 wide, a caption 100 wide starting at x 12 would end at 112; it is cut to 86.
    if (frameXAndWidth(label_) > boundsWidth(this)) setFrameWidth(label_, boundsWidth(this) - frameX(label_));
}

}  // namespace orv::destinations
