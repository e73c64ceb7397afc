/*
 * Lays out a one-line book row on a frame of 320 by 54, swaps its background with the selection,
 * and takes its title from the book it is given.
 */
#include "discovery/home/VXRSearchBookCell.h"

#include "platform/foundation/JsonValue.h"

#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/BookItem.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::discovery {

VXRSearchBookCell::VXRSearchBookCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // Comes first because the separator below is placed by the content view's height.
    setFrame(orv::makeRect(0, 0, 320, 54));
    title_ = home::clearLabel(orv::makeRect(31, 17, 252, 20), 15, 0x696969);
    auto arrow = std::make_shared<orv::UIImageView>(orv::makeRect(295, 20, 8, 14));
    arrow->setImage(orv::UIImage::imageNamed("icon_arrow"));
    contentView()->addSubview(title_);
    contentView()->addSubview(arrow);
    contentView()->addSubview(home::bottomSeparator(10, 310, contentView()->bounds().size.height));
}

void VXRSearchBookCell::setSelected(bool selected, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::setSelected(selected, animated);
    auto& style = views::VXRUIStyleConfig::sharedInstance();
    // The clear colour has to be set on deselection too, or a row would keep the pressed look
    // after it is let go or reused.
    contentView()->setBackgroundColor(selected ? std::optional<orv::UIColor>(*style.colorHighlighted())
                                               : std::optional<orv::UIColor>(orv::UIColor::clearColor()));
}

void VXRSearchBookCell::setBookItem(std::shared_ptr<store::BookItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    bookItem_ = std::move(item);
    // A null book empties the title, so a reused row does not go on showing the previous one.
    title_->setText(bookItem_ ? bookItem_->title() : "");
}

}  // namespace orv::discovery
