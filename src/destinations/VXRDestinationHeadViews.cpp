/*
 * Builds and updates three views of the destination screen: a picture with a weather strip, a
 * title with a count under it, and a toggle. The constructors create the subviews once, and the
 * setters then change the texts, colours, visibility and positions of those same objects, so a
 * setter can be called again with new values. Positions are worked out by hand from neighbouring
 * frames, which is why a label gets its text and its size before anything is placed against it.
 * The setters check that they run on the main thread.
 */
#include "destinations/VXRDestinationHeadViews.h"

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "store/items/ContentItems.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRLoadingView.h"

namespace orv::destinations {

using namespace orv::views;

namespace {

constexpr uint32_t kOrange = 0xF39C11;
constexpr uint32_t kBody = 0x606060;
constexpr uint32_t kSecondary = 0xA4A4A4;
constexpr uint32_t kGreen = 0x76C0B2;

// The bar sits at the top edge of the view that adds it, 3 points high and as wide as the caller
// says when it is built.
std::shared_ptr<orv::UIView> colourBar(double width, uint32_t rgb) {
    auto bar = std::make_shared<orv::UIView>(orv::makeRect(0, 0, width, 3));
    bar->setBackgroundColor(orv::UIColor::colorWithRGB(rgb));
    return bar;
}

}  // namespace

// ---- head ----------------------------------------------------------------------------------------

VXRDestinationHeadView::VXRDestinationHeadView(const orv::Rect& frame) : orv::UIView(frame) {
    imageView_ = std::make_shared<orv::UIImageView>(bounds());
    imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // Behind the picture, and in its place for a destination without one: dark enough for the
    // white weather strip to read.
    imageView_->setBackgroundColor(orv::UIColor::colorWithRGB(kHeadBackdrop));
    addSubview(imageView_);
    weatherView_ = std::make_shared<VXRWeatherView>();
    // Transparent until setWeatherItem has a day to show; the fade there starts from this value.
    weatherView_->setAlpha(0);
    addSubview(weatherView_);
}

void VXRDestinationHeadView::setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day) {
    ORV_DCHECK_MAIN_THREAD();
    if (!day) return;
    // Filled before it is placed, so that the corner is worked out from the size the strip has
    // with this day in it.
    weatherView_->setWeatherItem(day);
    setLeftBottom(weatherView_, {10, boundsHeight(this) - 10});
    // The block holds the strip and not the head view, so the strip stays valid for the animation
    // even if the head goes first.
    auto strip = weatherView_;
    orv::UIView::animateWithDuration(0.3, [strip] { strip->setAlpha(1); });
}

void VXRDestinationHeadView::setTransformWithPointY(double y) {
    ORV_DCHECK_MAIN_THREAD();
    // The height comes from the bounds, which a transform leaves alone, so repeated calls do not
    // compound. With a height of 180 and y = 45 the scale is 135 / 180 = 0.75.
    const double h = bounds().size.height;
    // A view without height would make the scale below a division by zero.
    if (h <= 0) return;
    setTransform(orv::AffineTransform::makeScale(1, (h - y) / h));
    // Done after the transform because the frame height must be the scaled one: at 135 points the
    // centre goes 67.5 above the parent's bottom edge.
    if (auto parent = superview())
        setCenter({boundsCenterX(parent), boundsHeight(parent) - frameHeight(this) / 2});
}

// ---- title ---------------------------------------------------------------------------------------

VXRDestinationTitleView::VXRDestinationTitleView(const orv::Rect& frame) : orv::UIView(frame) {
    addSubview(colourBar(bounds().size.width, kOrange));
    titleLable_ = clearLabel(15, kBody);
    setFrameOrigin(titleLable_, {19, 17});
    addSubview(titleLable_);
    subTitleLable_ = clearLabel(12, kSecondary);
    addSubview(subTitleLable_);
    numberLable_ = clearLabel(18, kOrange);
    setFrameOrigin(numberLable_, {frameX(titleLable_), frameYAndHeight(titleLable_) + 10});
    addSubview(numberLable_);
    numberTextLable_ = clearLabel(12, kSecondary);
    numberTextLable_->setText(kWantGoText);
    numberTextLable_->sizeToFit();
    addSubview(numberTextLable_);
}

void VXRDestinationTitleView::setTitle(const std::string& title, const std::string& subTitle,
                                       const std::string& number) {
    ORV_DCHECK_MAIN_THREAD();
    titleLable_->setText(title);
    titleLable_->sizeToFit();
    subTitleLable_->setText(subTitle);
    subTitleLable_->sizeToFit();
    // Depends on both labels being sized already. A title at (19, 17) that is 60 wide and 18 high
    // puts the subtitle's left-bottom corner at (83, 35), so the two share a bottom line.
    setLeftBottom(subTitleLable_, {frameXAndWidth(titleLable_) + 4, frameYAndHeight(titleLable_)});
    // The test is on the text itself, so just the empty string and exactly "0" count as nothing to
    // show.
    if (!number.empty() && number != "0") {
        numberLable_->setHidden(false);
        // The words are set again here because the other branch empties them.
        numberTextLable_->setText(kWantGoText);
        numberTextLable_->sizeToFit();
        numberLable_->setText(number);
        numberLable_->sizeToFit();
        setFrameOrigin(numberLable_, {frameX(titleLable_), frameYAndHeight(titleLable_) + 4});
        // Placed last, since it follows the right edge and the vertical centre of the count, both
        // of which the lines above have just changed.
        setLeftCenter(numberTextLable_, {frameXAndWidth(numberLable_) + 4, centerY(numberLable_)});
    } else {
        numberTextLable_->setText("");
        numberTextLable_->sizeToFit();
        // The hidden label keeps the count it was given: left with the one before, a count
        // read back after a removal down to 0 would come back one too high.
        numberLable_->setText(number);
        numberLable_->setHidden(true);
        setFrameOrigin(numberTextLable_, {frameX(titleLable_), frameYAndHeight(titleLable_) + 4});
    }
}

// ---- want-to-go toggle ---------------------------------------------------------------------------

VXRDestinationTitleViewButton::VXRDestinationTitleViewButton(const orv::Rect& frame) : orv::UIView(frame) {
    imageView_ = resourceImageView("icon_want_go");
    imageView_->setCenter({boundsCenterX(this), 34});
    addSubview(imageView_);
    titleLabel_ = clearLabel(12, kGreen);
    titleLabel_->setText("我想去");
    titleLabel_->sizeToFit();
    // The label hangs 5 points under the icon, so the icon must have been centred first.
    setFrameY(titleLabel_, frameYAndHeight(imageView_) + 5);
    setCenterX(titleLabel_, boundsCenterX(this));
    addSubview(titleLabel_);
    addSubview(colourBar(bounds().size.width, kGreen));
}

void VXRDestinationTitleViewButton::setStyle(int32_t style) {
    ORV_DCHECK_MAIN_THREAD();
    if (style == Busy) {
        // Busy returns before the icon and the colour are touched: both stay as they were, hidden
        // under the overlay, until the next style sets them.
        addSubLoadingViewUseVXRStyle(*this);
        imageView_->setHidden(true);
        titleLabel_->setHidden(true);
        return;
    }
    // Reached for the other styles whether or not an overlay is up, because the view does not
    // remember the style it had.
    removeSubLoadinView(*this);
    imageView_->setHidden(false);
    titleLabel_->setHidden(false);
    if (style == Wanted) {
        imageView_->setImage(orv::UIImage::imageNamed("icon_want_go"));
        titleLabel_->setTextColor(orv::UIColor::colorWithIntRed(238, 104, 99, 1));
    } else {
        imageView_->setImage(orv::UIImage::imageNamed("icon_want_bu_go"));
        titleLabel_->setTextColor(orv::UIColor::colorWithRGB(0x3CC7AE));
    }
}

}  // namespace orv::destinations
