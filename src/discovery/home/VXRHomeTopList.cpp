/*
 * Turns a list of entries into a stack of cells and passes their taps upwards. The group builds
 * one cell per item, makes itself the cell's delegate and hands over the item; the cell fills its
 * labels and pictures at once and leaves the frames to the layout pass. A tap goes from a button's
 * target to the cell, then to the group, and on to the group's own delegate. The cell's item is
 * the state that filling, layout and the click handlers share, and each reads it afresh.
 */
#include "discovery/home/VXRHomeTopList.h"

#include <limits>

#include "platform/foundation/JsonValue.h"

#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/ContentItems.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::discovery {

namespace {
// The header takes y 0 to 64 and the pictures 64 to 154, which leaves 12 of the cell's 166 points
// below them, the last one for the line.
constexpr double kHeaderHeight = 64;
constexpr double kPicture = 90;
}  // namespace

// ---- Entry --------------------------------------------------------------------------------------

VXRHomeTopListCell::VXRHomeTopListCell(const orv::Rect& frame) : orv::UIView(frame) {
    // Frames are computed in layoutSubviews, so automatic resizing is turned off to keep it from
    // moving them as well.
    setAutoresizesSubviews(false);
    icon_ = std::make_shared<orv::UIImageView>(orv::makeRect(22, 16, 36, 35));
    title_ = home::clearLabel(orv::Rect{}, 17, 0x606060);
    subtitle_ = home::clearLabel(orv::Rect{}, 12, 0xA4A4A4);
    arrow_ = std::make_shared<orv::UIImageView>();
    arrow_->setImage(orv::UIImage::imageNamed("icon_arrow"));
    titleBtn_ = std::make_shared<orv::UIButton>();
    // The order sets the stacking: the title button goes in after the labels and the arrow, so it
    // lies over them and receives the header's touches.
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{icon_, title_, subtitle_, arrow_, titleBtn_})
        addSubview(view);
    for (size_t i = 0; i < kPictures; ++i) {
        auto button = std::make_shared<orv::UIButton>();
        // The tag is the child's index, by which imageBtnclick finds the child that was tapped.
        button->setTag(static_cast<int32_t>(i));
        auto image = std::make_shared<orv::UIImageView>();
        image->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        button->addSubview(image);
        addSubview(button);
        buttons_.push_back(button);
        images_.push_back(image);
    }
    // The "line_bg" picture, stretched along the bottom edge.
    auto line = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("line_bg"));
    line_ = line;
    addSubview(line_);
}

// Targets are registered at the first setItem because shared_from_this needs a shared_ptr that
// already owns the cell, and there is none during construction. The flag keeps later calls from
// registering them again.
void VXRHomeTopListCell::wire() {
    if (wired_) return;
    wired_ = true;
    auto self = std::static_pointer_cast<VXRHomeTopListCell>(shared_from_this());
    titleBtn_->addTarget(self, &VXRHomeTopListCell::titleClick, orv::UIControlEventTouchUpInside);
    for (const auto& button : buttons_)
        button->addTarget(self, &VXRHomeTopListCell::imageBtnclick, orv::UIControlEventTouchUpInside);
}

void VXRHomeTopListCell::setItem(std::shared_ptr<store::TopListItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    wire();
    item_ = std::move(item);
    setData();
    setNeedsLayout();
}

void VXRHomeTopListCell::setData() {
    ORV_DCHECK_MAIN_THREAD();
    title_->setText(item_ ? item_->title() : "");
    subtitle_->setText(item_ ? item_->subtitle() : "");
    const std::string icon = item_ ? item_->icon() : std::string();
    // With an empty icon address the view keeps its earlier picture. layoutSubviews then hides the
    // view, so a layout pass has to follow a change of item, as setItem requests.
    if (!icon.empty()) views::setImageWithURL(*icon_, icon);
    const auto children = item_ ? item_->nodes_TopListChildItem() : std::nullopt;
    const size_t count = children ? children->size() : 0;
    for (size_t i = 0; i < kPictures; ++i) {
        // With two children, indexes 0 and 1 are shown and 2 is switched off; children past the
        // third are not drawn. A null child within the count keeps its place and is loaded with an
        // empty address and the placeholder.
        const bool shown = i < count;
        buttons_[i]->setAlpha(shown ? 1 : 0);
        images_[i]->setAlpha(shown ? 1 : 0);
        buttons_[i]->setUserInteractionEnabled(shown);
        if (shown)
            views::setImageWithURL(*images_[i], (*children)[i] ? (*children)[i]->img() : std::string(),
                                   orv::UIImage::imageNamed("notes_cover180"));
    }
}

// Everything in the header hangs on y 34: the title ends there, the subtitle begins there, and the
// icon and arrow are centred on it. In a cell 320 wide the arrow runs from x 289 to 297.
void VXRHomeTopListCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const std::string icon = item_ ? item_->icon() : std::string();
    icon_->setHidden(icon.empty());
    icon_->setFrame(orv::makeRect(22, 16, 36, 35));
    icon_->setCenter(orv::Point{icon_->center().x, 34});
    title_->sizeToFit();
    title_->setFrame(orv::makeRect(71, 34 - title_->frame().size.height, title_->frame().size.width,
                                   title_->frame().size.height));
    subtitle_->sizeToFit();
    subtitle_->setFrame(orv::makeRect(71, 34, subtitle_->frame().size.width, subtitle_->frame().size.height));
    arrow_->setFrame(orv::makeRect(w - 31, icon_->center().y - 7, 8, 14));
    titleBtn_->setFrame(orv::makeRect(71, 0, w - 71, kHeaderHeight));
    for (size_t i = 0; i < kPictures; ++i) {
        // The left edges come to 21, 113 and 205, so neighbouring pictures are 2 points apart. The
        // frame is set before showPosition, which places the badge from the button's bounds.
        buttons_[i]->setFrame(orv::makeRect(21 + 92 * static_cast<double>(i), kHeaderHeight, kPicture, kPicture));
        images_[i]->setFrame(orv::makeRect(0, 0, kPicture, kPicture));
        showPosition(static_cast<int32_t>(i) + 1, *buttons_[i]);
    }
    line_->setFrame(orv::makeRect(0, h - 1, w, 1));
}

// The arrow, title button and line depend on the cell's size, so a new frame has to ask for layout
// again.
void VXRHomeTopListCell::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    setNeedsLayout();
}

void VXRHomeTopListCell::setBounds(const orv::Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setBounds(bounds);
    setNeedsLayout();
}

// Safe to repeat at each layout pass, since only the frames and the text are set again. On a
// 90-point button the badge starts at (60, 60) and the number at (73, 70).
void VXRHomeTopListCell::showPosition(int32_t position, orv::UIView& view) {
    const double w = view.bounds().size.width;
    const double h = view.bounds().size.height;
    auto badge = std::dynamic_pointer_cast<orv::UIImageView>(view.viewWithTag(kBadgeTag));
    if (!badge) {
        badge = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("top_num_bg"));
        badge->setTag(kBadgeTag);
        view.addSubview(badge);
    }
    badge->setFrame(orv::makeRect(w - 30, h - 30, 30, 30));
    auto number = std::dynamic_pointer_cast<orv::UILabel>(view.viewWithTag(kRankTag));
    if (!number) {
        number = home::clearLabel(orv::Rect{}, 15, 0xFFFFFF);
        number->setTextAlignment(orv::NSTextAlignment::Center);
        number->setTag(kRankTag);
        view.addSubview(number);
    }
    number->setFrame(orv::makeRect(w - 17, h - 20, 17, 20));
    number->setText(std::to_string(position));
}

void VXRHomeTopListCell::titleClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (delegate_) delegate_->homeTopListCellDidSelectItem(*this, item_);
}

void VXRHomeTopListCell::imageBtnclick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    const auto children = item_ ? item_->nodes_TopListChildItem() : std::nullopt;
    // A tag outside the current children is dropped, while a null child inside the range is passed
    // on as null.
    if (!delegate_ || !sender || !children || sender->tag() < 0 ||
        static_cast<size_t>(sender->tag()) >= children->size())
        return;
    delegate_->homeTopListCellDidSelectChildItem(*this, (*children)[static_cast<size_t>(sender->tag())]);
}

// ---- Group ------------------------------------------------------------------------------------

VXRHomeTopListGroupView::~VXRHomeTopListGroupView() {
    stopLoading();
    // A cell holds a plain pointer to the group and can outlive it if someone else keeps the cell,
    // so the pointer is cleared here.
    for (const auto& cell : cells_) cell->setDelegate(nullptr);
}

// Rebuilds all cells, even for an equal list. The width is read from the bounds now, so the group
// needs its width before this call.
void VXRHomeTopListGroupView::setItems(std::vector<std::shared_ptr<store::TopListItem>> items) {
    ORV_DCHECK_MAIN_THREAD();
    items_ = std::move(items);
    for (const auto& cell : cells_) {
        cell->setDelegate(nullptr);
        cell->removeFromSuperview();
    }
    cells_.clear();
    double y = 0;
    const double width = bounds().size.width;
    for (const auto& item : items_) {
        auto cell = std::make_shared<VXRHomeTopListCell>(orv::Rect{});
        cell->setDelegate(this);
        cell->setItem(item);
        // The fitted height is the fixed cell height, which puts the tops at 0, 166, 332 and so
        // on.
        const orv::Size size = cell->sizeThatFits(orv::Size{width, std::numeric_limits<double>::max()});
        cell->setFrame(orv::makeRect(0, y, size.width, size.height));
        y += size.height;
        cells_.push_back(cell);
        addSubview(cell);
    }
}

// Counts the cells already built, so the result is right only after setItems: three cells give 498
// points.
orv::Size VXRHomeTopListGroupView::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    return orv::Size{size.width, VXRHomeTopListCell::kHeight * static_cast<double>(cells_.size())};
}

void VXRHomeTopListGroupView::startLoading() {
    ORV_DCHECK_MAIN_THREAD();
    // A second call keeps the spinner that is already there. Its centre is worked out once, from
    // the bounds at this moment.
    if (loadView_) return;
    loadView_ = views::VXRActivityIndicatorView::defaultActivityIndicatorView();
    if (!loadView_) return;
    loadView_->setCenter(orv::Point{bounds().size.width / 2, bounds().size.height / 2});
    loadView_->startAnimating();
    addSubview(loadView_);
}

void VXRHomeTopListGroupView::stopLoading() {
    ORV_DCHECK_MAIN_THREAD();
    if (!loadView_) return;
    loadView_->stopAnimating();
    loadView_->removeFromSuperview();
    // Clearing the pointer lets a later startLoading make a new spinner.
    loadView_ = nullptr;
}

void VXRHomeTopListGroupView::homeTopListCellDidSelectItem(VXRHomeTopListCell&,
                                                          const std::shared_ptr<store::TopListItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // The locked pointer keeps the delegate alive during the call.
    if (auto d = delegate(); d && d->respondsToDidSelectItem()) d->homeTopListGroupViewDidSelectItem(*this, item);
}

void VXRHomeTopListGroupView::homeTopListCellDidSelectChildItem(VXRHomeTopListCell&,
                                                               const std::shared_ptr<store::TopListChildItem>& child) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate(); d && d->respondsToDidSelectChildItem())
        d->homeTopListGroupViewDidSelectChildItem(*this, child);
}

}  // namespace orv::discovery
