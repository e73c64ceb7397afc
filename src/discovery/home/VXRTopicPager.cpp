/*
 * Builds the pieces of a paged strip of topic cards. A tap on a card goes from its cover button to
 * a weakly held delegate. The indicator row asks its data source for a count and for the title of
 * the current page, and rebuilds its dots in reload(). A page change stores an index and sets a
 * flag; the next layout pass then moves the title and lights the dot.
 */
#include "discovery/home/VXRTopicPager.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "store/items/ContentItems.h"

namespace orv::discovery {

// ---- Pager and card -----------------------------------------------------------------------------

VXRTopicPagingScrollView::VXRTopicPagingScrollView(const orv::Rect& frame) : orv::UIScrollView(frame) {
    awakeFromNib();
}

void VXRTopicPagingScrollView::awakeFromNib() {
    ORV_DCHECK_MAIN_THREAD();
    setPagingEnabled(true);
    // A page is as wide as the scroll view itself, so the cards beside the current one lie outside
    // the bounds and clipping would cut them off.
    setClipsToBounds(false);
}

VXRTopicCardView::VXRTopicCardView(const orv::Rect& frame) : orv::UIView(frame) {
    const double w = frame.size.width;
    // The cover takes the top 70 % and the date hangs from the bottom edge: in a card 200 points
    // high the cover ends at 140, the description starts at 146 and the date at 182.
    cover_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, w, frame.size.height * 0.7));
    cover_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    cover_->setClipsToBounds(true);
    defaultCover_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("vxr_icon_round"));
    cover_->addSubview(defaultCover_);
    coverButton_ = std::make_shared<orv::UIButton>(cover_->frame());
    desc_ = home::clearLabel(orv::makeRect(8, frame.size.height * 0.7 + 6, w - 16, 30), 12, 0x696969);
    time_ = home::clearLabel(orv::makeRect(8, frame.size.height - 18, w - 16, 14), 11, 0xD7D6D6);
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{cover_, coverButton_, desc_, time_})
        addSubview(view);
}

// The button is wired at the first call and not in the constructor, because shared_from_this()
// needs a shared_ptr that already owns the card. wired_ keeps a later change of delegate from
// adding the target again; coverClicked() reads the new delegate at the tap.
void VXRTopicCardView::setDelegate(std::weak_ptr<VXRTopicCardViewDelegate> d) {
    ORV_DCHECK_MAIN_THREAD();
    delegate_ = std::move(d);
    if (wired_) return;
    wired_ = true;
    coverButton_->addTarget(std::static_pointer_cast<VXRTopicCardView>(shared_from_this()),
                            &VXRTopicCardView::coverClicked, orv::UIControlEventTouchUpInside);
}

void VXRTopicCardView::coverClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->topicCardViewClicked(*this);
}

// ---- Dots ---------------------------------------------------------------------------------------

CubeIndicator::CubeIndicator(const orv::Rect& frame) : orv::UIView(frame) {
    imageView_ = std::make_shared<orv::UIImageView>(bounds());
    addSubview(imageView_);
    setHighlighted(false);
}

std::shared_ptr<CubeIndicator> CubeIndicator::commonIndicatorViewAnchorOrigin(const orv::Point& origin) {
    return std::make_shared<CubeIndicator>(orv::makeRect(origin.x, origin.y, kSize, kSize));
}

void CubeIndicator::setHighlighted(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    highlighted_ = on;
    imageView_->setImage(orv::UIImage::imageNamed(on ? "dot_hover" : "dot"));
}

// Draws at the image's own size, without scaling: a 3 by 3 image in a 9 by 9 canvas lands at (3,
// 3). Null also comes back for a missing image or a context that cannot be made.
std::shared_ptr<orv::UIImage> CubeIndicator::imageFitInCenterForSize(const orv::Size& size,
                                                                     const std::shared_ptr<orv::UIImage>& image) {
    if (!image) return nullptr;
    const orv::Size own = image->size();
    if (own.width > size.width || own.height > size.height) return nullptr;
    orv::UIGraphicsImageContext context(size, false, orv::UIScreen::mainScreen().scale());
    if (!context.isValid()) return nullptr;
    context.drawImage(*image, orv::makeRect((size.width - own.width) / 2, (size.height - own.height) / 2, own.width,
                                            own.height));
    return context.image();
}

// ---- Indicator row ------------------------------------------------------------------------------

VXRTopicPageIndicatorView::VXRTopicPageIndicatorView(const orv::Rect& frame) : orv::UIView(frame) {
    // The bubble grows with its title; its point keeps its size.
    auto bubble = orv::UIImage::imageNamed("tit_bar");
    titleView_ =
        std::make_shared<orv::UIImageView>(bubble ? bubble->stretchableImageWithLeftCapWidth(6, 10) : nullptr);
    titleLabel_ = home::clearLabel(orv::Rect{}, 12, 0xFFFFFF);
    titleView_->addSubview(titleLabel_);
    setBackgroundColor(orv::UIColor::clearColor());
}

void VXRTopicPageIndicatorView::setDataSource(std::weak_ptr<VXRTopicPageIndicatorDataSource> source) {
    ORV_DCHECK_MAIN_THREAD();
    if (source.lock() == dataSource_.lock()) return;
    dataSource_ = std::move(source);
    reload();
}

void VXRTopicPageIndicatorView::reload() {
    // Takes out the bubble along with the dots; adjustHightTitleAnimated() adds it again after the
    // new dots, so it is drawn above them. With no source or a count of 0 the row stays empty.
    ORV_DCHECK_MAIN_THREAD();
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    indicators_.clear();
    auto source = dataSource_.lock();
    indicatorCount_ = source ? source->countOfIndicator(*this) : 0;
    if (indicatorCount_ == 0) return;
    // A shorter list pulls the highlight back to its last dot: index 4 with 3 dots becomes 2. The
    // subtraction is unsigned and relies on the return for 0 above.
    hilightIndex_ = std::min(hilightIndex_, indicatorCount_ - 1);
    double x = paddingLeft_;
    for (uint32_t i = 0; i < indicatorCount_; ++i) {
        auto dot = CubeIndicator::commonIndicatorViewAnchorOrigin(orv::Point{std::trunc(x), 32});
        dot->setHighlighted(i == hilightIndex_);
        addSubview(dot);
        indicators_.push_back(dot);
        x = std::trunc(x) + dot->frame().size.width + indicatorSpacing_;
    }
    adjustHightTitleAnimated(false);
}

void VXRTopicPageIndicatorView::adjustHightTitleAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (indicators_.size() <= hilightIndex_) return;
    auto source = dataSource_.lock();
    const std::string title = source ? source->topicPageIndicatorViewTitleForIndicatorIndex(*this, hilightIndex_) : "";
    titleLabel_->setText(title);
    const orv::Size size = orv::TextLayout::sizeWithFont(title, titleLabel_->font());
    titleLabel_->setFrame(orv::makeRect(6, 5, size.width, size.height));
    // The bubble starts at the dot's left edge and is 12 points wider than the text, which with
    // the label at x 6 leaves 6 on each side: a title 40 points wide gets a bubble of 52.
    const orv::Rect target =
        orv::makeRect(indicators_[hilightIndex_]->frame().origin.x, 0, size.width + 4 + 8, 30);
    if (!titleView_->superview()) {
        addSubview(titleView_);
        // A bubble that was not in the row has no place to slide from, so it goes straight to its
        // target.
        animated = false;
    }
    for (const auto& dot : indicators_) dot->setHighlighted(false);
    auto dot = indicators_[hilightIndex_];
    if (!animated) {
        titleView_->setFrame(target);
        dot->setHighlighted(true);
        return;
    }
    auto bubble = titleView_;
    orv::UIView::animateWithDuration(kTitleAnimation, [bubble, target] { bubble->setFrame(target); },
                                     [dot](bool) { dot->setHighlighted(true); });
}

// The move waits for the next layout pass, so several calls before it lead to one slide, to the
// last index.
void VXRTopicPageIndicatorView::setHilightIndex(uint32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    hilightIndex_ = std::min(index, indicatorCount_);
    adjustOnLayout_ = true;
    setNeedsLayout();
}

void VXRTopicPageIndicatorView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::layoutSubviews();
    if (!adjustOnLayout_) return;
    adjustOnLayout_ = false;
    adjustHightTitleAnimated(true);
}

}  // namespace orv::discovery
