/*
 * Lays out and fills the row of a travel note, and the end row that reports how the list's loading
 * stands. The note row computes its frames once, in the constructor, each from the one before: the
 * cover fixes the avatar, the avatar the title and the counters' height. After that a new note
 * changes only pictures, texts and the badge. The end row makes its label and spinner at the first
 * setState, which shows one and hides the other; updateOffsetWithTable then moves both as the
 * table scrolls.
 */
#include "views/VXRMDDNotesCell.h"

#include <initializer_list>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "store/items/UserItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::views {

namespace {

std::shared_ptr<orv::UILabel> counterLabel(const orv::Rect& frame) {
    auto label = std::make_shared<orv::UILabel>(frame);
    makeClear(label);
    setFontSize(*label, 10);
    label->setTextAlignment(orv::NSTextAlignment::Left);
    label->setTextColor(orv::UIColor::colorWithRGB(0x6D6D6D));
    label->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    return label;
}

// An icon centred on a point; a missing picture still takes its place (zero size).
std::shared_ptr<orv::UIImageView> iconAt(const std::string& name, double cx, double cy) {
    auto icon = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(name));
    const orv::Size size = icon->image() ? icon->image()->size() : orv::Size{0, 0};
    // From centre to corner: a 12 x 10 picture centred on (268, 77) starts at (262, 72).
    icon->setFrame(orv::makeRect(cx - size.width / 2, cy - size.height / 2, size.width, size.height));
    icon->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    return icon;
}

std::shared_ptr<orv::UIImage> defaultAvatar(const void* object) {
    return orv::UIImage::imageNamed(store::UserItem::randomDefaultLogo(object));
}

}  // namespace

VXRMDDNotesCell::VXRMDDNotesCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UISwipeTableViewCell(style, std::move(reuseIdentifier)) {
    setCellHeight(kHeight);
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    const orv::Rect rowBounds = bounds();
    const double width = rowBounds.size.width;

    // All the note's views go in here, so the margin setters move them by changing this one frame.
    // The separator is added to the cell itself and stays put.
    containView_ = std::make_shared<orv::UIView>(rowBounds);
    contentView()->addSubview(containView_);
    highLightView_ = std::make_shared<orv::UIView>(rowBounds);
    highLightView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    highLightView_->setBackgroundColor(orv::UIColor::clearColor());
    highLightView_->setAlpha(0);

    // The cover spans x 12 to 118 and y 12 to 82; everything to its right is measured from these
    // edges.
    coverView_ = std::make_shared<orv::UIImageView>(orv::makeRect(12, 12, 106, 70));
    coverView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    coverView_->setClipsToBounds(true);
    coverView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleRightMargin);
    const orv::Rect cover = coverView_->frame();
    const double coverRight = cover.origin.x + cover.size.width;
    const double coverBottom = cover.origin.y + cover.size.height;

    // Starts at (130, 52), its bottom level with the cover's at 82. The radius is half the side,
    // which with clipping makes the picture round; change the two together.
    userHeadView_ = std::make_shared<orv::UIImageView>(orv::makeRect(coverRight + 12, coverBottom - 30, 30, 30));
    userHeadView_->layer()->setCornerRadius(15);
    userHeadView_->setClipsToBounds(true);
    userHeadView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    userHeadView_->setBackgroundColor(orv::UIColor::colorWithRGB(0xE8E8E8));
    userHeadView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleRightMargin);
    const orv::Rect avatar = userHeadView_->frame();

    // On a 320-point row the width is 320 - 24 - 118 = 178, so the title runs from x 130 to 308,
    // 12 points short of the edge. Its height, 52 - 12 = 40, ends it where the avatar starts.
    titleView_ = std::make_shared<orv::UILabel>(
        orv::makeRect(avatar.origin.x, 12, width - 24 - coverRight, avatar.origin.y - 12));
    makeClear(titleView_);
    titleView_->setTextColor(orv::UIColor::colorWithRGB(0x606060));
    setFontSize(*titleView_, 14);
    titleView_->setNumberOfLines(0);
    titleView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    setVerticalAlignment(*titleView_, 1);

    // The counters sit on the avatar's baseline, the comments to the right of the visits.
    const double avatarBottom = avatar.origin.y + avatar.size.height;
    // iconAt wants a centre, so the height is needed beforehand to rest the icon's bottom on the
    // avatar's: 10 points high, it is centred at 82 - 5 = 77. A missing picture counts as height
    // 0.
    auto picIconProbe = orv::UIImage::imageNamed("count_pic");
    const double picIconHeight = picIconProbe ? picIconProbe->size().height : 0;
    auto picIcon = iconAt("count_pic", width - 52, avatarBottom - picIconHeight / 2);
    const orv::Rect pic = picIcon->frame();
    const double iconCentreY = pic.origin.y + pic.size.height / 2;
    picCountView_ = counterLabel(orv::makeRect(pic.origin.x + pic.size.width + 4, iconCentreY - 6, 28, 12));
    // Placed from the comment icon's left edge, leaving room for the visits label. With both icons
    // 12 points wide, this one spans 200 to 212, its label 216 to 258, and the comment icon starts
    // at 262.
    auto lookIcon = iconAt("count_browse", pic.origin.x - 56, iconCentreY);
    const orv::Rect look = lookIcon->frame();
    lookCountView_ = counterLabel(orv::makeRect(look.origin.x + look.size.width + 4, iconCentreY - 6, 42, 12));

    // The order is back to front: the highlight overlay comes first, so it lies under the pictures
    // and texts.
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{
             highLightView_, coverView_, userHeadView_, titleView_, picIcon, picCountView_, lookIcon, lookCountView_})
        containView_->addSubview(view);

    // The line's grey first, then its picture over it (even along the line: drawn to the
    // line's size it is the picture repeated).
    auto separator = std::make_shared<orv::UIImageView>(orv::makeRect(0, kHeight - 1, width, 1));
    separator->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    separator->setImage(orv::UIImage::imageNamed("line_bg2"));
    separator->setContentMode(orv::UIViewContentMode::ScaleToFill);
    separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(separator);
}

void VXRMDDNotesCell::setItem(const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = item;
    UpdateUI();
}

void VXRMDDNotesCell::UpdateUI() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& note = item_;
    // Drops the previous note's cover before the new request, as a reused cell still holds it.
    coverView_->setImage(nullptr);
    setImageWithURL(*coverView_, note ? std::optional<std::string>(note->cover()) : std::nullopt,
                    orv::UIImage::imageNamed("notes_cover"));
    auto author = note ? note->author() : nullptr;
    // Three cases: the author's own logo, the author's default as placeholder, or a general
    // default when there is no note or no author.
    setImageWithURL(*userHeadView_, author ? author->logoOrNull() : std::nullopt,
                    orv::UIImage::imageNamed(author ? author->defaultLogo() : store::UserItem::defaultLogoForKey("")));
    titleView_->setText(note ? note->title() : "");
    // Despite its name this label carries the number of comments.
    picCountView_->setText(std::to_string(note ? note->commentNum() : 0));
    lookCountView_->setText(std::to_string(note ? note->visitNum() : 0));
    // The badge comes and goes with the note shown, reuse included.
    if (note && note->isTreasure()) {
        // Made on first need and kept while treasured notes follow each other. As a child of the
        // cover it moves with it and is clipped by it.
        if (!treasureFlag_) {
            treasureFlag_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("note_treasure"));
            const orv::Size size = treasureFlag_->image() ? treasureFlag_->image()->size() : orv::Size{0, 0};
            treasureFlag_->setFrame(orv::makeRect(2, 0, size.width, size.height));
            coverView_->addSubview(treasureFlag_);
        }
    } else if (treasureFlag_) {
        treasureFlag_->removeFromSuperview();
        // Null is what tells the next call that no badge is up.
        treasureFlag_ = nullptr;
    }
}

void VXRMDDNotesCell::setHighlighted(bool highlighted, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::setHighlighted(highlighted, animated);
    // The overlay switches at once, whether or not the change is animated.
    highLightView_->setAlpha(highlighted ? 1 : 0);
}

void VXRMDDNotesCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UISwipeTableViewCell::prepareForReuse();
    // Only the pictures are reset here; the texts, the badge and the stored note stay until the
    // next setItem.
    coverView_->setImage(orv::UIImage::imageNamed("notes_cover"));
    userHeadView_->setImage(defaultAvatar(this));
}

void VXRMDDNotesCell::setLeftMargin(double margin) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect frame = containView_->frame();
    frame.origin.x = margin;
    // The right edge stays where it was: margin 10 on a fresh 320-point row gives x 10 and width
    // 310. By their autoresizing masks the cover and avatar shift right, the title narrows and the
    // counters keep their distance from the right edge.
    frame.size.width -= margin;
    containView_->setFrame(frame);
}

void VXRMDDNotesCell::setTopMargin(double margin) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect frame = containView_->frame();
    frame.origin.y = margin;
    frame.size.height -= margin;
    containView_->setFrame(frame);
}

// ---- End row --------------------------------------------------------------------------------

VXRMDDHomeNoteLastCell::VXRMDDHomeNoteLastCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    setFrame(orv::makeRect(0, 0, 320, kHeight));
}

VXRMDDHomeNoteLastCell::~VXRMDDHomeNoteLastCell() {
    if (indicatorView_ && indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

void VXRMDDHomeNoteLastCell::setState(uint32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    state_ = state;
    // Label and spinner are made once, at the first call, from the bounds of that moment; later
    // calls only switch them.
    if (!overTextlabel_) {
        overTextlabel_ = std::make_shared<orv::UILabel>(bounds());
        makeClear(overTextlabel_);
        setFontSize(*overTextlabel_, 14);
        overTextlabel_->setTextColor(orv::UIColor::grayColor());
        overTextlabel_->setTextAlignment(orv::NSTextAlignment::Center);
        overTextlabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin |
                                            orv::UIViewAutoresizingFlexibleBottomMargin);
        addSubview(overTextlabel_);
    }
    if (!indicatorView_) {
        indicatorView_ = VXRActivityIndicatorView::defaultActivityIndicatorView();
        indicatorView_->setCenter(orv::Point{bounds().size.width / 2, bounds().size.height / 2});
        indicatorView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin |
                                            orv::UIViewAutoresizingFlexibleBottomMargin);
        addSubview(indicatorView_);
    }
    if (state == 1) {
        indicatorView_->setAlpha(1);
        indicatorView_->startAnimating();
        overTextlabel_->setAlpha(0);
    } else {
        indicatorView_->stopAnimating();
        indicatorView_->setAlpha(0);
        overTextlabel_->setAlpha(1);
    }
    switch (state) {
    case 0: overTextlabel_->setText(""); break;
    case 2: overTextlabel_->setText("获取失败 点击重试"); break;
    case 3: overTextlabel_->setText("所有游记已加载"); break;
    // State 1 ends here too, its label being hidden already. An unknown state looks like 0: no
    // spinner and no text.
    default: overTextlabel_->setText(""); break;
    }
}

void VXRMDDHomeNoteLastCell::updateOffsetWithTable(orv::UITableView& table) {
    ORV_DCHECK_MAIN_THREAD();
    bool visible = false;
    // A row that is not on screen is left alone.
    for (const auto& cell : table.visibleCells()) visible = visible || cell.get() == this;
    if (!visible) return;
    // The distance from the row's top to the table's lower edge, which grows beyond the row's
    // height as the list is pulled up.
    const double shown = table.contentOffset().y + table.bounds().size.height - frame().origin.y;
    // With 100 points shown the centre is at 50. Below 60 it is held at 30, which is also 60 / 2,
    // so there is no jump where the two cases meet.
    const double centreY = shown < 60 ? 30 : shown / 2;
    // Both are null until setState has been called.
    if (overTextlabel_) overTextlabel_->setCenter(orv::Point{overTextlabel_->center().x, centreY});
    if (indicatorView_) indicatorView_->setCenter(orv::Point{indicatorView_->center().x, centreY});
}

}  // namespace orv::views
