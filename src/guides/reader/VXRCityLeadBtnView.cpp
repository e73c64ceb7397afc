/*
 * Builds a button from three stacked subviews: a border made in the constructor, then an icon and
 * a title label made on the first setTitle and reused afterwards. setItem unpacks an entry and
 * hands its text and icon URL to setTitle, which does all the content and layout work.
 */
#include "guides/reader/VXRCityLeadBtnView.h"

#include <cmath>

#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/VXRCategoryIcons.h"

namespace orv::guides {

VXRCityLeadBtnView::VXRCityLeadBtnView(const orv::Rect& frame) : orv::UIButton(frame) {
    // Added before the other subviews, so it lies beneath them; the mask makes it follow later
    // size changes.
    background_ = std::make_shared<orv::UIImageView>(bounds());
    background_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    // The border keeps its corners whatever the button's size: it stretches at its middle.
    if (auto border = orv::UIImage::imageNamed("home_icon_border"))
        background_->setImage(border->stretchableImageWithLeftCapWidth(std::floor(border->size().width / 2),
                                                                       std::floor(border->size().height / 2)));
    addSubview(background_);
}

std::string VXRCityLeadBtnView::iconNameForTitle(const std::string& title) { return categoryIconName(title); }

// A null item clears the title and icon URL, as does an entry without a title for its text.
void VXRCityLeadBtnView::setItem(const std::shared_ptr<VXRChapterItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = item;
    setTitle(item ? item->title.value_or("") : std::string(), item ? item->imageUrl : std::string());
}

// Can be called without an item; item_ then keeps its former value.
void VXRCityLeadBtnView::setTitle(const std::string& title, const std::string& iconUrl) {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds().size.width;
    if (!chapterIcon_) {
        chapterIcon_ = std::make_shared<orv::UIImageView>();
        addSubview(chapterIcon_);
    }
    // Centred from the width at this call: a width of 80 gives x = 28. A later resize needs
    // another call to recentre icon and title.
    chapterIcon_->setFrame(orv::makeRect((w - 24) / 2, 13, 24, 25));
    if (!iconUrl.empty())
        orv::views::setImageWithURL(*chapterIcon_, iconUrl);
    else
        chapterIcon_->setImage(orv::UIImage::imageNamed(iconNameForTitle(title)));
    if (!chapterTitle_) {
        chapterTitle_ = orv::views::clearLabel({}, orv::UIFont::systemFontOfSize(12), orv::UIColor::colorWithRGB(0x6D6D6D));
        chapterTitle_->setTextAlignment(orv::NSTextAlignment::Center);
        addSubview(chapterTitle_);
    }
    chapterTitle_->setFrame(orv::makeRect(0, 45, w, 16));
    chapterTitle_->setText(title);
}

void VXRCityLeadBtnView::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::setHighlighted(highlighted);
    // Alpha acts on the whole view, so border, icon and title fade together.
    setAlpha(highlighted ? 0.5 : 1.0);
}

}  // namespace orv::guides
