/*
 * Builds and sizes three sections of text and icons for a page to stack. The description and the
 * recommendation work in two steps: sizeThatFits measures the text to tell the page a height, and
 * layoutSubviews later divides the height really granted between text and margins, so the margin
 * numbers in the two must agree. The text setters only store the text and ask for a new layout; a
 * new height comes only from measuring again. The facility strip measures nothing and rebuilds its
 * tiles whenever its items are set.
 */
#include "places/VXRPOITextSections.h"

#include <limits>

#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "store/items/PoiItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

// ---- VXRPOIDescriptionView --------------------------------------------------------------------

namespace {
// The text is folded when it needs more than this many lines, and then shows kFoldedLines.
constexpr int32_t kWholeUpTo = 10;
constexpr int32_t kFoldedLines = 7;
}  // namespace

VXRPOIDescriptionView::VXRPOIDescriptionView(const orv::Rect& frame) : orv::UIView(frame) {
    // With autoresizing off the label's mask has no effect: layoutSubviews places the text and the
    // button, and the frames given here hold only until it runs.
    setAutoresizesSubviews(false);
    setClipsToBounds(true);
    const double W = frame.size.width, H = frame.size.height;

    auto title = clearLabel("简介", 17, 0x606060);
    fitToText(*title);
    fr::setFrameOrigin(title, orv::makePoint(16, 15));
    addSubview(title);

    lblDesp_ = clearLabel("", 14, 0x696969);
    lblDesp_->setFrame(orv::makeRect(22, 42, W - 44, 1));
    lblDesp_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    lblDesp_->setNumberOfLines(0);
    addSubview(lblDesp_);

    showMoreBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, H - 34, W, 34));
    showMoreBtn_->setImage(orv::UIImage::imageNamed("poi_more_icon"), orv::UIControlStateNormal);
    showMoreBtn_->setAccessibilityLabel("查看全部");
    onTouchUpInside(showMoreBtn_, this, [this] { showMoreBtnClick(); });
    addSubview(showMoreBtn_);
}

void VXRPOIDescriptionView::setDesp(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    desp_ = text;
    lblDesp_->setText(text);
    setNeedsLayout();
}

void VXRPOIDescriptionView::setShowAll(bool showAll) {
    ORV_DCHECK_MAIN_THREAD();
    // The flag goes in first because sizeToFit asks sizeThatFits(size), which reads it. Clearing
    // the flag does not shrink the view.
    showAll_ = showAll;
    if (showAll) sizeToFit();
}

double VXRPOIDescriptionView::textHeight(double width, int32_t lines) const {
    // The 32 points are the two 16-point side margins left by layoutSubviews. With another width
    // here the lines would break elsewhere than on screen and the height would not fit them.
    return orv::TextLayout::measure(desp_, lblDesp_->font(), width - 32, lines).size.height;
}

orv::Size VXRPOIDescriptionView::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    return sizeThatFits(size, showAll_);
}

orv::Size VXRPOIDescriptionView::sizeThatFits(const orv::Size& size, bool showAll) const {
    ORV_DCHECK_MAIN_THREAD();
    if (desp_.empty()) return orv::Size{size.width, 0};
    // The width is that of the view's current bounds, not of the size passed in, so the view needs
    // its final width before it is measured.
    const double width = bounds().size.width;
    const double whole = textHeight(width, 0);
    if (showAll) return orv::Size{width, whole + 62};
    // The same text is measured without a limit and cut at ten lines; a difference means an
    // eleventh line. A text of 12 lines gets the height of seven plus 42 above and 34 for the
    // button, while one of 9 lines gets its full height plus 62, that is 42 above and 20 below.
    if (whole > textHeight(width, kWholeUpTo)) return orv::Size{width, textHeight(width, kFoldedLines) + 42 + 34};
    return orv::Size{width, whole + 62};
}

void VXRPOIDescriptionView::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    setNeedsLayout();
}

void VXRPOIDescriptionView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const double W = bounds().size.width, H = bounds().size.height;
    const double full = sizeThatFits(orv::Size{W, 0}, true).height;
    // Folding is judged by the height the view really has, not by showAll_. The 0.1 keeps a
    // rounding difference in the frame from counting as a fold.
    const bool folded = full > H + 0.1;
    lblDesp_->setFrame(orv::makeRect(16, 42, W - 32, H - 42 - (folded ? 34 : 20)));
    // Once the whole text has been on show the button stays hidden, even if the view is later made
    // lower.
    if (!folded && showAll_) shownWhole_ = true;
    if (folded && !shownWhole_) {
        showMoreBtn_->setFrame(orv::makeRect(0, H - 34, W, 34));
        showMoreBtn_->setHidden(false);
    } else {
        showMoreBtn_->setHidden(true);
    }
}

void VXRPOIDescriptionView::showMoreBtnClick() {
    ORV_DCHECK_MAIN_THREAD();
    // The view does not unfold itself; that is left to the block, through setShowAll.
    if (clickShowAllBlock_) clickShowAllBlock_();
}

// ---- VXRRecommendedView -----------------------------------------------------------------------

VXRRecommendedView::VXRRecommendedView(const orv::Rect& frame) : orv::UIView(frame) {
    setAutoresizesSubviews(false);
    setClipsToBounds(true);
    lbltitle_ = clearLabel("推荐理由", 12, 0xA4A4A4);
    fitToText(*lbltitle_);
    addSubview(lbltitle_);
    icon_ = namedImageView("icon_poi_recommed");
    fr::setFrameOrigin(icon_, orv::makePoint(18, 32));
    addSubview(icon_);
    lbl_ = clearLabel("", 13, 0x606060);
    lbl_->setNumberOfLines(0);
    addSubview(lbl_);
}

void VXRRecommendedView::setRecommendedString(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    recommendedString_ = text;
    lbl_->setText(text);
    setNeedsLayout();
}

orv::Size VXRRecommendedView::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    // Without text the width is 0 too, unlike the description, which keeps the width it was asked
    // about.
    if (recommendedString_.empty()) return orv::Size{0, 0};
    // 67 is the label's left inset of 35 plus its right one of 32, as in layoutSubviews. Text 16
    // high gives 16 + 33 + 20 + 1 = 70, of which the layout hands the label 70 - 53 = 17, one
    // point to spare.
    const double h = orv::TextLayout::measure(recommendedString_, lbl_->font(), size.width - 67).size.height;
    return orv::Size{size.width, h + 33 + 20 + 1};
}

void VXRRecommendedView::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    setNeedsLayout();
}

void VXRRecommendedView::setBounds(const orv::Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setBounds(bounds);
    // A new size can arrive through bounds as well as through frame, and the label's frame depends
    // on it either way.
    setNeedsLayout();
}

void VXRRecommendedView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    fr::setFrameOrigin(lbltitle_, orv::makePoint(16, 15));
    const double W = bounds().size.width, H = bounds().size.height;
    lbl_->setFrame(orv::makeRect(35, 33, W - 35 - 32, H - 33 - 20));
}

// ---- VXRHotelFacilitieView --------------------------------------------------------------------

namespace {
// The tiles' step less a gap of 4 points between neighbouring names.
constexpr double kFacilityNameWidth = 45;
}  // namespace

VXRHotelFacilitieView::VXRHotelFacilitieView(const orv::Rect& frame) : orv::UIView(frame) {
    auto title = clearLabel("酒店设施", 17, 0x606060);
    title->setTextAlignment(orv::NSTextAlignment::Left);
    fitToText(*title);
    fr::setFrameOrigin(title, orv::makePoint(16, 16));
    addSubview(title);
    serviceCount_ = clearLabel("", 12, 0xA4A4A4);
    serviceCount_->setTextAlignment(orv::NSTextAlignment::Left);
    serviceCount_->setFrame(orv::makeRect(16, fr::frameYAndHeight(title) + 2, frame.size.width - 30, 12));
    addSubview(serviceCount_);
    // As large as the section and added last, the scroll view lies over both headings; the tiles
    // start at 67 to stand below them.
    scrollview_ = std::make_shared<orv::UIScrollView>(orv::makeRect(0, 0, frame.size.width, frame.size.height));
    scrollview_->setShowsHorizontalScrollIndicator(false);
    scrollview_->setShowsVerticalScrollIndicator(false);
    addSubview(scrollview_);
}

void VXRHotelFacilitieView::setItems(const std::vector<std::shared_ptr<orv::store::HotelFacilitieItem>>& items) {
    ORV_DCHECK_MAIN_THREAD();
    items_ = items;
    // The old tiles leave first, or a second call would draw the new ones on top of them.
    for (const auto& tile : views_) tile->removeFromSuperview();
    views_.clear();
    serviceCount_->setText(std::to_string(items.size()) + "项服务");
    for (size_t i = 0; i < items.size(); ++i) {
        // Tiles 64 wide on a 49-point step overlap by 15, yet their contents do not meet: a name
        // takes 9.5 to 54.5 of its tile and the next name starts at 58.5.
        auto tile = std::make_shared<orv::UIView>(orv::makeRect(49.0 * static_cast<double>(i) + 5, 67, 64, 52));
        auto icon = std::make_shared<orv::UIImageView>(orv::makeRect(15, 0, 34, 34));
        const auto& item = items[i];
        // A null item still gets a blank tile, so views_ and items_ match index by index and the
        // count above includes it.
        if (item) orv::views::setImageWithURL(*icon, item->icon());
        tile->addSubview(icon);
        auto name = clearLabel(item ? item->name() : "", 12, 0xA4A4A4);
        name->setTextAlignment(orv::NSTextAlignment::Center);
        // Tiles stand on a 49-point step: a name wider than the step would run into the next
        // one ("商务中心接机服务"), so it keeps within the step and shrinks to fit there.
        name->setFrame(orv::makeRect(32 - kFacilityNameWidth / 2, 40, kFacilityNameWidth, 13));
        name->setAdjustsFontSizeToFitWidth(true);
        name->setMinimumFontSize(9);
        tile->addSubview(name);
        scrollview_->addSubview(tile);
        views_.push_back(tile);
    }
    // The last tile ends at 49n + 20, so 25 leaves 5 points after it, as before the first. Ten
    // tiles end at 510 in a content width of 515.
    scrollview_->setContentSize(orv::Size{49.0 * static_cast<double>(items.size()) + 25, bounds().size.height});
}

}  // namespace orv::places
