/*
 * Builds the row and section view from subviews made once in the constructors, at fixed positions
 * on a 320-point-wide layout. Later calls here change only the number label and the content
 * background. Selection and highlighting both end in one function that reads both flags, so the
 * order in which they arrive does not matter.
 */
#include "account/mine/VXRProfileCell.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

// Places the line by its top edge, so a height of 43 puts it at y 42; the flexible top margin then
// keeps it at the bottom when the parent's height changes.
std::shared_ptr<orv::UIImageView> bottomLine(double width, double height) {
    auto line = std::make_shared<orv::UIImageView>(orv::makeRect(0, height - 1, width, 1));
    line->setImage(orv::UIImage::imageNamed("sep_line_horizontal"));
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    return line;
}

}  // namespace

VXRProfileCell::VXRProfileCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    // Shows through the content view, which is clear unless the row is pressed.
    setBackgroundColor(orv::UIColor::whiteColor());
    typeIconView_ = std::make_shared<orv::UIImageView>(orv::makeRect(19, 8, 24, 26));
    addSubview(typeIconView_);
    itemLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(56, 13, 95, 16));
    itemLabel_->setFont(orv::UIFont::systemFontOfSize(15));
    itemLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    itemLabel_->setTextColor(*orv::views::VXRUIStyleConfig::sharedInstance().color696969());
    itemLabel_->setBackgroundColor(orv::UIColor::clearColor());
    numberLabel_ = std::make_shared<orv::UILabel>();
    numberLabel_->setFont(orv::UIFont::systemFontOfSize(12));
    numberLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    numberLabel_->setHidden(true);
    arrowView_ = std::make_shared<orv::UIImageView>(orv::makeRect(301, 14, 8, 14));
    arrowView_->setImage(orv::UIImage::imageNamed("icon_arrow"));
    bottomLineView_ = bottomLine(320, contentView()->bounds().size.height);
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{itemLabel_, numberLabel_, arrowView_,
                                                                             bottomLineView_})
        contentView()->addSubview(v);
    updatePressedLook();
}

// Sets both looks in full whenever the number is shown, so a reused cell keeps no colour or corner
// from its previous row. Hiding leaves the old text and frame, which the next shown number
// replaces.
void VXRProfileCell::setTipsNumber(uint64_t number, bool shouldLight, bool hiddenWhenZero) {
    ORV_DCHECK_MAIN_THREAD();
    if (number == 0 && hiddenWhenZero) {
        numberLabel_->setHidden(true);
        return;
    }
    numberLabel_->setHidden(false);
    numberLabel_->setText(std::to_string(number));
    numberLabel_->sizeToFit();
    orv::Size size = numberLabel_->frame().size;
    if (shouldLight) {
        // Padding comes after sizeToFit has measured the text: a number 14 points wide becomes a
        // tag 24 wide, starting at x 276 instead of 286.
        size.width += 10;
        size.height = 20;
        numberLabel_->setBackgroundColor(orv::UIColor::colorWithRGB(0xFA9F00));
        numberLabel_->setTextColor(orv::UIColor::whiteColor());
        numberLabel_->layer()->setCornerRadius(3);
        numberLabel_->setClipsToBounds(true);
    } else {
        numberLabel_->setBackgroundColor(orv::UIColor::clearColor());
        numberLabel_->setTextColor(orv::UIColor::colorWithRGB(0xCCCCCC));
        numberLabel_->layer()->setCornerRadius(0);
        numberLabel_->setClipsToBounds(false);
    }
    const double midY = contentView()->bounds().size.height / 2;
    numberLabel_->setFrame(orv::makeRect(300 - size.width, midY - size.height / 2, size.width, size.height));
}

void VXRProfileCell::setSelected(bool selected) {
    ORV_DCHECK_MAIN_THREAD();
    // The base class has to store the flag first, because updatePressedLook reads it back.
    orv::UICollectionViewCell::setSelected(selected);
    updatePressedLook();
}

void VXRProfileCell::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::setHighlighted(highlighted);
    updatePressedLook();
}

void VXRProfileCell::updatePressedLook() {
    // A row released while still selected keeps the pressed colour.
    if (isSelected() || isHighlighted())
        contentView()->setBackgroundColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorHighlighted());
    else
        contentView()->setBackgroundColor(orv::UIColor::clearColor());
}

VXRProfileDefaultSectioinView::VXRProfileDefaultSectioinView(const orv::Rect& frame)
    : orv::UICollectionReusableView(frame) {
    // A height of 20 puts the line at y 19.
    lineView_ = bottomLine(320, frame.size.height);
    addSubview(lineView_);
}

}  // namespace orv::account
