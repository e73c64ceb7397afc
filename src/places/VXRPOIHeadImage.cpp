/*
 * Builds the head once from its frame, with offsets counted up from the bottom edge, and
 * afterwards only changes texts, the photo and the tel/address strip. Each value setter keeps the
 * raw value for its getter and writes a display form, which the free functions at the top make for
 * ratings and counts. Taps run from a button through its click method to the block stored for it.
 * The phone and address setters also go through one shared layout step, because those two blocks
 * decide which buttons show and where they stand.
 */
#include "places/VXRPOIHeadImage.h"

#include <cmath>
#include <cstdio>

#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

uint64_t wholeStars(float rate) {
    // A rating from the service may be anything; a negative or NaN one would make the
    // unsigned cut undefined.
    if (!(rate > 0)) return 0;
    // The literal rounds to 4294967296 as a float, so ratings from there up, infinity included,
    // stop here. The cast below therefore sees only finite positive values that fit.
    if (rate >= 4294967295.0f) return 4294967295u;
    return static_cast<uint64_t>(rate);
}

// The whole part and the decimal are cut separately and joined. An infinite rating takes the
// fraction 0 because subtracting from infinity would leave nothing that can be cast to int.
std::string rateText(float rate) {
    const uint64_t whole = wholeStars(rate);
    const float fraction = rate > 0 && std::isfinite(rate) ? rate - static_cast<float>(whole) : 0.0f;
    // The small addition makes up for decimals that a float holds slightly too low. 4.7 is stored
    // as about 4.6999998, so the fraction 0.6999998 would cut to 6; with 0.00001 added it gives
    // 7.0001 and cuts to 7. 0.95 still gives 9, since this is a cut and not a rounding.
    const int decimal = static_cast<int>((fraction + 0.00001f) * 10);
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%d", static_cast<unsigned long long>(whole), decimal);
    return text;
}

std::string countText(uint64_t count) { return count == 0 ? "-" : std::to_string(count); }

VXRPOIHeadImage::VXRPOIHeadImage(const orv::Rect& frame) : orv::UIView(frame) {
    const double W = frame.size.width, H = frame.size.height;

    // The lowest 59 points belong to the rating and counts, so at height 240 the photo ends at
    // 181. The shadow and the phone and address buttons take the same line as their bottom edge.
    imageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, W, H - 59));
    imageView_->setClipsToBounds(true);
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    addSubview(imageView_);

    auto shadow = namedImageView("mddhome_subtitle_shadow");
    shadow->setFrame(orv::makeRect(0, H - 59 - fr::frameHeight(shadow), W, fr::frameHeight(shadow)));
    addSubview(shadow);

    const orv::Size telIcon = namedImageSize("poi_tel_icon");
    telBtn_ = std::make_shared<orv::UIButton>(
        orv::makeRect(4, H - 59 - (telIcon.height + 24), telIcon.width + 24, telIcon.height + 24));
    telBtn_->setImage(orv::UIImage::imageNamed("poi_tel_icon"), orv::UIControlStateNormal);
    // The icon sits centred with 12 points around it: the button is the icon's size + 24.
    telBtn_->setAccessibilityLabel("电话");
    // The handler captures the bare this pointer, as the other handlers here do, so it relies on
    // the view being alive when a tap is delivered.
    onTouchUpInside(telBtn_, this, [this] { telClick(); });
    addSubview(telBtn_);

    subLine_ = std::make_shared<orv::UIView>(
        orv::makeRect(fr::frameXAndWidth(telBtn_), fr::centerY(telBtn_) - 14, 1, 28));
    subLine_->setBackgroundColor(orv::UIColor::whiteColor().colorWithAlphaComponent(0.4));
    addSubview(subLine_);

    // This first place assumes that the phone button is there. layoutTelAndAddr moves and resizes
    // the address button once an address block is set.
    const double addrX = fr::frameXAndWidth(subLine_);
    addrBtn_ = std::make_shared<orv::UIButton>(
        orv::makeRect(addrX, fr::frameY(telBtn_), W - addrX, fr::frameHeight(telBtn_)));
    addrBtn_->setAccessibilityLabel("地址");
    onTouchUpInside(addrBtn_, this, [this] { mapClick(); });
    auto mapIcon = namedImageView("poi_map_icon");
    mapIcon->setFrame(orv::makeRect(12, (fr::frameHeight(addrBtn_) - fr::frameHeight(mapIcon)) / 2,
                                    fr::frameWidth(mapIcon), fr::frameHeight(mapIcon)));
    addrBtn_->addSubview(mapIcon);
    const double iconW = fr::frameWidth(mapIcon);
    addrLabel_ = clearLabel("", 12, 0xFFFFFF);
    // The 36 points taken from the width are three gaps of 12: before the icon, between icon and
    // text, and after the text. The flexible width mask below lets the label follow when
    // layoutTelAndAddr changes the button's width.
    addrLabel_->setFrame(orv::makeRect(iconW + 24, 12, fr::frameWidth(addrBtn_) - 36 - iconW,
                                       fr::frameHeight(addrBtn_) - 24));
    addrLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    addrLabel_->setNumberOfLines(0);
    addrLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    addrBtn_->addSubview(addrLabel_);
    addSubview(addrBtn_);

    // The photo's tap area is added after the phone and address buttons and so lies in front of
    // them. It has to end at the top of the phone button, or it would take their taps.
    poiImageBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, W, fr::frameY(telBtn_)));
    onTouchUpInside(poiImageBtn_, this, [this] { headbtnClick(); });
    addSubview(poiImageBtn_);

    rankView_ = std::make_shared<VXRRankView>(orv::makeRect(25, H - 23, 60, 12));
    addSubview(rankView_);

    lblRate_ = clearLabel("", 21, 0xF39C11);
    lblRate_->setFrame(orv::makeRect(25, H - 43, 0, 0));
    addSubview(lblRate_);
    lblRate2_ = clearLabel("分", 12, 0xA4A4A4);
    fitToText(*lblRate2_);
    fr::setFrameY(lblRate2_, H - 39);
    addSubview(lblRate2_);

    // The dividers bound the middle column, from 107 to 213, and the caption centred at 160 is its
    // midpoint. A change to one of these numbers has to be carried to the comment button, which is
    // cut to the same edges.
    for (double x : {107.0, 213.0}) {
        auto divider = std::make_shared<orv::UIView>(orv::makeRect(x, H - 51, 0.5, 42));
        divider->setBackgroundColor(rgb(0xA4A4A4, 0.3));
        divider->setUserInteractionEnabled(false);
        addSubview(divider);
    }
    commentBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(107.5, H - 51, 213 - 107.5, 42));
    commentBtn_->setAccessibilityLabel("Kesties评价");
    onTouchUpInside(commentBtn_, this, [this] { commentBtnClick(); });
    addSubview(commentBtn_);

    auto commentCaption = clearLabel("Kesties评价", 12, 0xA4A4A4);
    fitToText(*commentCaption);
    commentCaption->setCenter(orv::makePoint(160, H - 16));
    // The caption and the count below lie in front of the comment button. With interaction off, a
    // tap on either text goes through to the button.
    commentCaption->setUserInteractionEnabled(false);
    addSubview(commentCaption);
    lblCommentCount_ = clearLabel("", 18, 0xF39C11);
    lblCommentCount_->setTextAlignment(orv::NSTextAlignment::Center);
    lblCommentCount_->setFrame(orv::makeRect(0, 0, 100, 18));
    // 9 is half the label's height of 18, so the count ends 2 points above the caption.
    lblCommentCount_->setCenter(orv::makePoint(fr::centerX(commentCaption), fr::frameY(commentCaption) - 2 - 9));
    lblCommentCount_->setUserInteractionEnabled(false);
    addSubview(lblCommentCount_);

    auto noteCaption = clearLabel("游记提及", 12, 0xA4A4A4);
    fitToText(*noteCaption);
    noteCaption->setCenter(orv::makePoint(267, fr::centerY(commentCaption)));
    addSubview(noteCaption);
    lblNotesCount_ = clearLabel("", 18, 0xF39C11);
    lblNotesCount_->setTextAlignment(orv::NSTextAlignment::Center);
    lblNotesCount_->setFrame(orv::makeRect(0, 0, 100, 18));
    lblNotesCount_->setCenter(orv::makePoint(fr::centerX(noteCaption), fr::centerY(lblCommentCount_)));
    addSubview(lblNotesCount_);

    auto bottomLine = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("sep_line_horizontal"));
    bottomLine->setFrame(orv::makeRect(0, H - 1, W, 1));
    bottomLine->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(bottomLine);

    // The setters run last because they write to views made above: setRate needs both rate labels
    // and the stars, and the two block setters need the phone button, the line and the address
    // button. Afterwards the rating reads "0.0", both counts read "-", and both strip buttons are
    // hidden.
    setRate(0);
    setCommentNumber(0);
    setNoteNumber(0);
    setImageUrl("");
    setPhoneClick(nullptr);
    setAddrClick(nullptr);
}

void VXRPOIHeadImage::setImageUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    imageUrl_ = url;
    if (!url.empty()) {
        orv::views::setImageWithURL(*imageView_, url, std::shared_ptr<orv::UIImage>());
    } else {
        // The running load is cancelled before the photo is cleared, so that a late picture for
        // the previous address does not fill the view again.
        orv::views::cancelCurrentImageLoad(*imageView_);
        imageView_->setImage(nullptr);
        imageView_->setBackgroundColor(rgb(0xF3F3F3));
    }
}

void VXRPOIHeadImage::setCommentNumber(uint64_t number) {
    ORV_DCHECK_MAIN_THREAD();
    commentNumber_ = number;
    lblCommentCount_->setText(countText(number));
}

void VXRPOIHeadImage::setNoteNumber(uint64_t number) {
    ORV_DCHECK_MAIN_THREAD();
    noteNumber_ = number;
    lblNotesCount_->setText(countText(number));
}

// Stars and number both come from the same cut, so 4.7 gives 4 to the star view and "4.7" to the
// label. The getter still returns the rating as it was given, even a negative one.
void VXRPOIHeadImage::setRate(float rate) {
    ORV_DCHECK_MAIN_THREAD();
    rate_ = rate;
    rankView_->setRank(wholeStars(rate));
    lblRate_->setText(rateText(rate));
    // The order matters: the label must be fitted to its new text before its right edge can place
    // the unit label 5 points after it.
    fitToText(*lblRate_);
    fr::setFrameOrigin(lblRate_, orv::makePoint(25, bounds().size.height - 46));
    fr::setFrameX(lblRate2_, fr::frameXAndWidth(lblRate_) + 5);
}

// Only the text changes here. Whether the address shows at all depends on the block given to
// setAddrClick.
void VXRPOIHeadImage::setAddrStr(const std::string& address) {
    ORV_DCHECK_MAIN_THREAD();
    addrStr_ = address;
    addrLabel_->setText(address);
}

// Storing the block and laying out go together, since an empty block means a hidden button.
// Setting one again, or clearing it, updates the strip at once.
void VXRPOIHeadImage::setPhoneClick(Block block) {
    ORV_DCHECK_MAIN_THREAD();
    phoneClick_ = std::move(block);
    layoutTelAndAddr();
}

void VXRPOIHeadImage::setAddrClick(Block block) {
    ORV_DCHECK_MAIN_THREAD();
    addrClick_ = std::move(block);
    layoutTelAndAddr();
}

// With both blocks the order is phone, line, address; the line shows only between two visible
// buttons. Without a phone the address moves left: x stays 4, the hidden line still counts 1
// point, so the button starts at 5 and on a width of 320 is 320 - 5 - 12 = 303 wide.
void VXRPOIHeadImage::layoutTelAndAddr() {
    const bool phone = static_cast<bool>(phoneClick_), address = static_cast<bool>(addrClick_);
    subLine_->setHidden(!(phone && address));
    telBtn_->setHidden(!phone);
    addrBtn_->setHidden(!address);
    double x = 4;
    if (phone) {
        fr::setFrameX(telBtn_, 4);
        x = fr::frameWidth(telBtn_) + 4;
    }
    fr::setFrameX(subLine_, x);
    if (address) {
        fr::setFrameX(addrBtn_, x + fr::frameWidth(subLine_));
        // The width is worked out from the x set just before, so these two calls cannot be
        // swapped.
        fr::setFrameWidth(addrBtn_, bounds().size.width - fr::frameX(addrBtn_) - 12);
    }
}

void VXRPOIHeadImage::telClick() {
    ORV_DCHECK_MAIN_THREAD();
    // Calling an empty std::function throws, so each of the four click methods tests its block
    // first and a tap without one does nothing.
    if (phoneClick_) phoneClick_();
}
void VXRPOIHeadImage::mapClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (addrClick_) addrClick_();
}
void VXRPOIHeadImage::headbtnClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (headClick_) headClick_();
}
void VXRPOIHeadImage::commentBtnClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (commentClick_) commentClick_();
}

}  // namespace orv::places
