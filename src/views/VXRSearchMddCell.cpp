/*
 * Builds a search result row and a floating section header from labels and image views placed by
 * hand. The row makes its subviews once, in the constructor; setMddItem then measures and places
 * the two labels again, so the same row object can show one item after another. The header is
 * assembled in one go by its factory, which has to measure the title first, because the two
 * background pictures take their widths from where the title ends.
 */
#include "views/VXRSearchMddCell.h"

#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/MddItem.h"

namespace orv::views {

namespace {

orv::Size textSize(const std::string& text, const orv::UIFont& font) { return orv::TextLayout::sizeWithFont(text, font); }

}  // namespace

// Both labels start with an empty rectangle: their frames depend on the text and are set in
// setMddItem.
VXRSearchMddCell::VXRSearchMddCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    mddNameLabel_ = std::make_shared<orv::UILabel>(orv::Rect{});
    mddNameLabel_->setFont(orv::UIFont::systemFontOfSize(15));
    mddNameLabel_->setTextColor(orv::UIColor::colorWithRGB(0xF39C11));
    mddNameLabel_->setBackgroundColor(orv::UIColor::clearColor());
    parentMddLabel_ = std::make_shared<orv::UILabel>(orv::Rect{});
    parentMddLabel_->setFont(orv::UIFont::systemFontOfSize(12));
    parentMddLabel_->setTextColor(orv::UIColor::colorWithRGB(0xA4A4A4));
    parentMddLabel_->setBackgroundColor(orv::UIColor::clearColor());
    contentView()->addSubview(mddNameLabel_);
    contentView()->addSubview(parentMddLabel_);
    sepLineView_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("sep_line_horizontal.png"));
    // The line runs from x 37 to 37 + 283 = 320. Its y comes from the content height at
    // construction, and the flexible top margin keeps it at the bottom edge when the row later
    // gets another height.
    sepLineView_->setFrame(orv::makeRect(37, contentView()->bounds().size.height - 1, 283, 1));
    sepLineView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    contentView()->addSubview(sepLineView_);
}

// A null item gives two empty strings and so blanks both labels. The else branches matter when a
// row is reused: without them the text of the previous item would stay visible.
void VXRSearchMddCell::setMddItem(const std::shared_ptr<store::MddItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    mddItem_ = item;
    const std::string name = item ? item->stringForKey("name").value_or("") : std::string();
    double nextX = kNameX;
    if (!name.empty()) {
        const orv::Size size = textSize(name, mddNameLabel_->font());
        mddNameLabel_->setText(name);
        mddNameLabel_->setFrame(orv::makeRect(kNameX, 17, size.width, size.height));
        // Start of the parent name, cut to a whole point: a name 90.4 wide gives 38 + 90.4 + 7 =
        // 135.4, so 135. Without a name nextX stays at kNameX and the parent name takes its place.
        nextX = std::trunc(kNameX + size.width + kParentGap);
    } else {
        mddNameLabel_->setText("");
    }
    const std::string parent = item ? item->p_mddname() : std::string();
    // The test looks at where the parent name would start, not where it ends: a name 254 wide
    // gives 299 and the parent is shown, one 255 wide gives 300 and it is left out.
    if (!parent.empty() && nextX < kParentLimitX) {
        const orv::Size size = textSize(parent, parentMddLabel_->font());
        parentMddLabel_->setText(parent);
        parentMddLabel_->setFrame(orv::makeRect(nextX, 19, size.width, size.height));
    } else {
        parentMddLabel_->setText("");
    }
}

std::shared_ptr<VXRFloatSectioinHeaderView> VXRFloatSectioinHeaderView::initWithIcon(const std::string& imageName,
                                                                                   const std::string& sectionText) {
    auto header = std::make_shared<VXRFloatSectioinHeaderView>(orv::makeRect(0, 0, 320, kHeight));
    header->setBackgroundColor(orv::UIColor::clearColor());
    header->iconImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(15, 22, 15, 15));
    header->iconImageView_->setImage(orv::UIImage::imageNamed(imageName));
    auto label = std::make_shared<orv::UILabel>(orv::Rect{});
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setFont(orv::UIFont::systemFontOfSize(12));
    label->setTextColor(orv::UIColor::colorWithRGB(0xD6D6D6));
    label->setText(sectionText);
    const orv::Size fit = label->sizeThatFits(orv::Size{75, 14});
    // The fitted size is capped at 75 by 14, so a long title cannot push the tab further right.
    label->setFrame(orv::makeRect(36, 24, std::min(75.0, fit.width), std::min(14.0, fit.height)));
    header->sectionTextLabel_ = label;

    // A title 48 wide ends the tab at 36 + 48 + 8 = 92 and leaves 228 for the line picture; at the
    // cap of 75 the tab ends at 119. The two pictures meet at this x without gap or overlap.
    const double tabEnd = std::trunc(label->frame().origin.x + label->frame().size.width + 8);
    header->textLabelBgImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, tabEnd, kHeight));
    header->textLabelBgImageView_->setImage(orv::UIImage::imageNamed("float_text_bg.png"));
    header->textLabelBgImageView_->setContentMode(orv::UIViewContentMode::ScaleToFill);
    header->sectionSepImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(tabEnd, 0, 320 - tabEnd, kHeight));
    header->sectionSepImageView_->setImage(orv::UIImage::imageNamed("float_line_bg.png"));
    header->sectionSepImageView_->setContentMode(orv::UIViewContentMode::ScaleToFill);
    // Later subviews draw on top, so the pictures go in before the icon and the title.
    header->addSubview(header->textLabelBgImageView_);
    header->addSubview(header->sectionSepImageView_);
    header->addSubview(header->iconImageView_);
    header->addSubview(label);
    return header;
}

}  // namespace orv::views
