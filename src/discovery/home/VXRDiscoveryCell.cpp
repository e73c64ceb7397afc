/*
 * Builds the recommendation rows of the discovery tab and the grid that lists a whole group. A row
 * receives a group through setModelItem, deals its first members out to four cards and reports
 * taps to a weakly held delegate, together with the card's position. The detail controller reads
 * its members from the group on each request and opens the URL of a tapped member itself. Rows,
 * cards and grid cells are reused, so each setter rewrites all the content it shows, including the
 * empty case.
 */
#include "discovery/home/VXRDiscoveryCell.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/ContentItems.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kCardRGB = 0xFBD497;
constexpr uint32_t kTitleRGB = 0x696969;
constexpr uint32_t kSubtitleRGB = 0xA4A4A4;
constexpr uint32_t kOrangeRGB = 0xF39C11;
constexpr double kCardGap = 6;
// Two columns fill a 320-point screen exactly: 147 + 6 + 147 = 300, plus the section insets of 10
// on each side.
constexpr double kDetailCellWidth = 147;
constexpr double kDetailCellHeight = 232;
constexpr const char* kDetailCellId = "VXRDiscoveryDetailCell";

}  // namespace

// ---- Card -------------------------------------------------------------------------------------

VXRRecommendCardView::VXRRecommendCardView(const orv::Rect& frame) : orv::UIButton(frame) {
    // This colour is what shows while a picture loads, when it fails and when the member has none.
    setBackgroundColor(orv::UIColor::colorWithRGB(kCardRGB));
    shadow_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, frame.size.width, frame.size.height));
    shadow_->setImage(orv::UIImage::imageNamed("shadow_bg"));
    // Hidden until a picture arrives; the shadow image is shown only together with one.
    shadow_->setHidden(true);
    addSubview(shadow_);
    title_ = home::clearLabel(orv::makeRect(12, 102, 125, 17), 15, 0xFFFFFF);
    subtitle_ = home::clearLabel(orv::makeRect(12, 124, 125, 12), 11, 0xFFFFFF);
    subtitle_->setTextColor(orv::UIColor::colorWithRGB(0xFFFFFF, 0.7));
    addSubview(title_);
    addSubview(subtitle_);
}

std::shared_ptr<VXRRecommendCardView> VXRRecommendCardView::recommendCardViewAtPoint(const orv::Point& origin) {
    return std::make_shared<VXRRecommendCardView>(orv::makeRect(origin.x, origin.y, kSize, kSize));
}

// Texts change at once, the picture later. The order matters: the old load is cancelled and the
// old picture removed before a new load starts, and an empty image address stops after the
// clearing.
void VXRRecommendCardView::setRecommendItem(std::shared_ptr<store::RecommendItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    recommendItem_ = std::move(item);
    title_->setText(recommendItem_ ? recommendItem_->title() : "");
    subtitle_->setText(recommendItem_ ? recommendItem_->subtitle() : "");
    setAccessibilityLabel(recommendItem_ ? recommendItem_->title() : "");
    const std::string img = recommendItem_ ? recommendItem_->img() : std::string();
    // A card reused for another member never keeps the picture or the load of the one before.
    views::cancelCurrentImageLoad(*this);
    setImage(nullptr, orv::UIControlStateNormal);
    setBackgroundImage(nullptr, orv::UIControlStateNormal);
    shadow_->setHidden(true);
    if (img.empty()) return;
    // The load may outlive the card, so its callback holds the card weakly.
    std::weak_ptr<VXRRecommendCardView> weak = std::static_pointer_cast<VXRRecommendCardView>(shared_from_this());
    views::setBackgroundImageWithURL(
        *this, img, orv::UIControlStateNormal,
        [weak](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&, orv::ImageCacheType) {
            auto card = weak.lock();
            // A failed load brings no image and leaves the plain card colour without a shadow.
            if (!card || !image) return;
            card->shadow_->setHidden(false);
            card->setBackgroundImage(image, orv::UIControlStateNormal);
        });
}

// ---- Group row --------------------------------------------------------------------------------

VXRDiscoveryCell::VXRDiscoveryCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    const auto& content = contentView();
    title_ = home::clearLabel(orv::makeRect(11, 13, 234, 18), 16, kTitleRGB);
    subtitle_ = home::clearLabel(orv::makeRect(11, 35, 234, 10), 10, kSubtitleRGB);
    auto arrowImage = orv::UIImage::imageNamed("icon_arrow");
    auto arrow = std::make_shared<orv::UIImageView>(arrowImage);
    arrow->setFrame(orv::makeRect(301, 25, arrow->frame().size.width, arrow->frame().size.height));
    // A button without a picture of its own, added after the texts and the arrow so that it lies
    // above them and takes the taps of the whole header. It ends at y = 48, clear of the cards,
    // which start at 60.
    header_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 320, 48));
    content->addSubview(title_);
    content->addSubview(subtitle_);
    content->addSubview(arrow);
    content->addSubview(header_);
    // The second column and row follow from the card's own size.
    const double x2 = std::trunc(10 + VXRRecommendCardView::kSize + kCardGap);
    const double y2 = std::trunc(60 + VXRRecommendCardView::kSize + kCardGap);
    // With a card size of 147 and a gap of 6, x2 is 163 and y2 is 213. The last card therefore
    // ends at 310 across and 360 down, leaving 10 points on the right and at the bottom of the
    // 370-point row. The order, left to right and then down, is the order of the members and of
    // the index given to the delegate.
    for (const orv::Point origin : {orv::Point{10, 60}, orv::Point{x2, 60}, orv::Point{10, y2}, orv::Point{x2, y2}}) {
        auto card = VXRRecommendCardView::recommendCardViewAtPoint(origin);
        cards_.push_back(card);
        content->addSubview(card);
    }
    content->addSubview(home::bottomSeparator(0, 320, kHeight));
}

// Called again each time the row is reused. Null is accepted and leaves empty texts and four
// hidden cards.
void VXRDiscoveryCell::setModelItem(std::shared_ptr<store::RecommendGroupItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // The flag keeps reuse from adding the targets a second time, which would report one tap
    // twice. The constructor cannot do this work, as shared_from_this has no owner there yet.
    if (!wired_) {
        // The buttons call back through a weak hold of the row (made once it is shared).
        wired_ = true;
        auto self = std::static_pointer_cast<VXRDiscoveryCell>(shared_from_this());
        header_->addTarget(self, &VXRDiscoveryCell::groupBtnClicked, orv::UIControlEventTouchUpInside);
        for (const auto& card : cards_)
            card->addTarget(self, &VXRDiscoveryCell::remdItemClicked, orv::UIControlEventTouchUpInside);
    }
    modelItem_ = std::move(item);
    title_->setText(modelItem_ ? modelItem_->title() : "");
    subtitle_->setText(modelItem_ ? modelItem_->subtitle() : "");
    // The list itself is optional; no group and no list both count as zero members.
    const auto members = modelItem_ ? modelItem_->items_RecommendItem() : std::nullopt;
    const size_t count = members ? members->size() : 0;
    // Goes over the cards, not the members: a group of two fills cards 0 and 1 and clears 2 and 3,
    // and a group of six shows its first four.
    for (size_t i = 0; i < cards_.size(); ++i) {
        const bool used = i < count;
        cards_[i]->setRecommendItem(used ? (*members)[i] : nullptr);
        cards_[i]->setHidden(!used);
        cards_[i]->setEnabled(used);
    }
}

void VXRDiscoveryCell::groupBtnClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // The delegate is held weakly, so a tap after it has gone does nothing. The item passed is
    // null when the row was last given none.
    if (auto d = delegate()) d->discoveryCellDidSelectGroupItem(*this, modelItem_);
}

void VXRDiscoveryCell::remdItemClicked(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto d = delegate();
    if (!d) return;
    // The sender is matched by identity, since its position in cards_ is the index the delegate
    // needs. A card without an item is passed over.
    for (size_t i = 0; i < cards_.size(); ++i)
        if (cards_[i] == sender && cards_[i]->recommendItem())
            d->discoveryCellDidSelectTargetItem(*this, cards_[i]->recommendItem(), static_cast<int32_t>(i));
}

// ---- Detail grid ------------------------------------------------------------------------------

VXRDiscoveryDetailCell::VXRDiscoveryDetailCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    // The layout runs down the 232-point cell: picture 10 to 157, title 168 to 186, subtitle 192
    // to 222, separator at 231.
    imageBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 10, kDetailCellWidth, kDetailCellWidth));
    imageBtn_->setBackgroundColor(orv::UIColor::colorWithRGB(kCardRGB));
    // The button serves as a picture holder only. If it took touches, a tap on the picture would
    // not reach the grid as a selection.
    imageBtn_->setUserInteractionEnabled(false);
    title_ = home::clearLabel(orv::makeRect(0, 168, kDetailCellWidth, 18), 16, kOrangeRGB);
    subtitle_ = home::clearLabel(orv::makeRect(0, 192, kDetailCellWidth, 30), 13, kTitleRGB);
    subtitle_->setNumberOfLines(2);
    views::setVerticalAlignment(*subtitle_, 1);
    const auto& content = contentView();
    content->addSubview(imageBtn_);
    content->addSubview(title_);
    content->addSubview(subtitle_);
    content->addSubview(home::bottomSeparator(0, kDetailCellWidth, kDetailCellHeight));
}

void VXRDiscoveryDetailCell::setModelItem(std::shared_ptr<store::RecommendItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    modelItem_ = std::move(item);
    const std::string img = modelItem_ ? modelItem_->img() : std::string();
    // Without the cancel, a slow load for the member shown before could put its picture into this
    // reused cell.
    views::cancelCurrentImageLoad(*imageBtn_);
    imageBtn_->setImage(nullptr, orv::UIControlStateNormal);
    if (!img.empty()) views::setImageWithURL(*imageBtn_, img, orv::UIControlStateNormal);
    title_->setText(modelItem_ ? modelItem_->title() : "");
    subtitle_->setText(modelItem_ ? modelItem_->subtitle() : "");
    setAccessibilityLabel(modelItem_ ? modelItem_->title() : "");
}

// Must run before the view loads, because viewDidLoad reads the title from the group. A null group
// is accepted.
std::shared_ptr<VXRDiscoveryDetailController> VXRDiscoveryDetailController::initWithRecommendItem(
    std::shared_ptr<store::RecommendGroupItem> groupItem) {
    ORV_DCHECK_MAIN_THREAD();
    groupItem_ = std::move(groupItem);
    // The grid sets its own top inset of 64.
    setAutomaticallyAdjustsScrollViewInsets(false);
    return std::static_pointer_cast<VXRDiscoveryDetailController>(shared_from_this());
}

// Returns a fresh copy of the list, empty when the group or its list is absent, so callers can
// index it after checking the size alone.
std::vector<std::shared_ptr<store::RecommendItem>> VXRDiscoveryDetailController::members() const {
    auto items = groupItem_ ? groupItem_->items_RecommendItem() : std::nullopt;
    return items ? *items : std::vector<std::shared_ptr<store::RecommendItem>>{};
}

void VXRDiscoveryDetailController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    setTitle(groupItem_ ? groupItem_->title() : "");
    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    layout->setScrollDirection(orv::UICollectionViewScrollDirection::Vertical);
    layout->setItemSize(orv::Size{kDetailCellWidth, kDetailCellHeight});
    // With this spacing a width of 320 holds two cells to a line; see kDetailCellWidth.
    layout->setMinimumInteritemSpacing(6);
    layout->setMinimumLineSpacing(0);
    layout->setSectionInset(orv::EdgeInsets{0, 10, 0, 10});
    grid_ = std::make_shared<orv::UICollectionView>(view()->bounds(), layout);
    grid_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight | orv::UIViewAutoresizingFlexibleWidth);
    grid_->setBackgroundColor(orv::UIColor::clearColor());
    grid_->setContentInset(orv::EdgeInsets{64, 0, 0, 0});
    // The offset matches the inset: content y = 0 then starts 64 points down, so the first line is
    // not hidden beneath the bars.
    grid_->setContentOffset(orv::Point{0, -64});
    grid_->setAccessibilityLabel("推荐成员");
    // Must precede the first request for a cell, which dequeues by this same identifier.
    grid_->registerClassForCellWithReuseIdentifier<VXRDiscoveryDetailCell>(kDetailCellId);
    auto self = std::static_pointer_cast<VXRDiscoveryDetailController>(shared_from_this());
    grid_->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(self));
    grid_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    view()->addSubview(grid_);
}

int64_t VXRDiscoveryDetailController::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(members().size());
}

std::shared_ptr<orv::UICollectionViewCell> VXRDiscoveryDetailController::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& grid, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(kDetailCellId, indexPath);
    const auto all = members();
    // A row outside the current list clears the cell instead of reading past the end, so a reused
    // cell does not keep its former member.
    if (auto detail = std::dynamic_pointer_cast<VXRDiscoveryDetailCell>(cell))
        detail->setModelItem(indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < all.size()
                                 ? all[static_cast<size_t>(indexPath.row)]
                                 : nullptr);
    return cell;
}

void VXRDiscoveryDetailController::collectionViewDidSelectItemAtIndexPath(orv::UICollectionView&,
                                                                          const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    const auto all = members();
    // The list is read anew at the tap, so the row is checked against its size now, not the size
    // at the last layout.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= all.size()) return;
    const auto& member = all[static_cast<size_t>(indexPath.row)];
    // A member without a URL opens nothing and records no click.
    if (!member || member->url().empty()) return;
    auto trigger = triggerAtPoint(std::string("推荐成员"), nullptr);
    // Recorded before the push and independent of it: the click counts even when there is no
    // navigation context. The same trigger goes to both, which ties the opened screen to this
    // click.
    app::VXRClickHelper::event_click_recommend_at_trigger(trigger, groupItem_, member,
                                                          static_cast<int32_t>(indexPath.row));
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(member->url(), trigger);
}

}  // namespace orv::discovery
