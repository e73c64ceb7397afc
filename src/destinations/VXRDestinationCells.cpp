/*
 * Builds the grid cells as thin shells around one plain view each, plus the header with its label
 * and icon. Every cell constructor calls fillContent, which makes the view at the content view's
 * size, adds it and returns it for the cell to keep. After that the cells only handle what belongs
 * to a cell: highlight, selection, separator lines and clearing old pictures before reuse.
 * Overrides call the base class first and then adjust their own view.
 */
#include "destinations/VXRDestinationCells.h"

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIViewSetFrame.h"

namespace orv::destinations {

using namespace orv::views;

namespace {

// The default mask of fillContent: both sides grow and shrink with the content view, which matters
// for a cell built with an empty rect and sized later.
constexpr uint32_t kFill = orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight;

// The cell's one view over its content view, resizing with it.
template <class View>
std::shared_ptr<View> fillContent(orv::UICollectionViewCell& cell, uint32_t mask = kFill) {
    // The content view's bounds are used, not its frame, because the new view is placed in the
    // content view's own coordinates.
    auto view = std::make_shared<View>(cell.contentView()->bounds());
    view->setAutoresizingMask(mask);
    cell.contentView()->addSubview(view);
    return view;
}

// ScaleToFill stretches the picture over the whole frame, so a line one point thick spans its full
// length whatever the picture's own size. The caller has to add the returned view.
std::shared_ptr<orv::UIImageView> lineImage(const orv::Rect& frame, const char* name, uint32_t mask) {
    auto line = std::make_shared<orv::UIImageView>(frame);
    line->setImage(orv::UIImage::imageNamed(name));
    line->setContentMode(orv::UIViewContentMode::ScaleToFill);
    line->setAutoresizingMask(mask);
    return line;
}

}  // namespace

VXRDestinationHeadViewCell::VXRDestinationHeadViewCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationHeadView>(*this);
}

VXRDestinationTitleCell::VXRDestinationTitleCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    // Only the height follows the cell here; the width is not flexible and stays as the title view
    // has it.
    titleView_ = fillContent<VXRDestinationTitleView>(*this, orv::UIViewAutoresizingFlexibleHeight);
}

VXRDestinationTitleViewButtonCell::VXRDestinationTitleViewButtonCell(const orv::Rect& frame)
    : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationTitleViewButton>(*this);
}

void VXRDestinationTitleViewButtonCell::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::setHighlighted(highlighted);
    // The highlight is passed on to the image view, which then picks its highlighted picture.
    view_->imageView()->setHighlighted(highlighted);
}

VXRDestinationHotPoiTitleCell::VXRDestinationHotPoiTitleCell(const orv::Rect& frame)
    : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationHotPoiTitleView>(*this);
}

VXRDestinationHotPoiCell::VXRDestinationHotPoiCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationHotPoiView>(*this);
}

VXRDestinationCatalogCell::VXRDestinationCatalogCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationCatalogView>(*this);
    const double w = bounds().size.width, h = bounds().size.height;
    underline_ = lineImage(orv::makeRect(0, h - 1, w, 1), "line_bg2",
                           orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleBottomMargin);
    contentView()->addSubview(underline_);
    auto selected = std::make_shared<orv::UIView>(bounds());
    // Black at 5 percent, so a selected tile is only slightly darkened.
    selected->setBackgroundColor(orv::UIColor::colorWithWhite(0, 0.05));
    setSelectedBackgroundView(selected);
}

void VXRDestinationCatalogCell::setShowSubline(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    showSubline_ = on;
    // The line exists exactly while the flag is on. Repeating the same value changes nothing, so a
    // second "on" does not stack another line. On a 160 by 44 cell it is placed at x = 159, one
    // point wide and 44 high.
    if (on && !subLine_) {
        const double w = bounds().size.width, h = bounds().size.height;
        subLine_ = lineImage(orv::makeRect(w - 1, 0, 1, h), "sep_line_vertical",
                             orv::UIViewAutoresizingFlexibleRightMargin | orv::UIViewAutoresizingFlexibleHeight);
        contentView()->addSubview(subLine_);
    } else if (!on && subLine_) {
        subLine_->removeFromSuperview();
        subLine_.reset();
    }
}

void VXRDestinationCatalogCell::setShowTopLine(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    showTopLine_ = on;
    if (on && !topLine_) {
        // With y at -1 the line lies just outside the top edge, not over the tile's first point.
        topLine_ = lineImage(orv::makeRect(0, -1, bounds().size.width, 1), "sep_line_horizontal",
                             orv::UIViewAutoresizingFlexibleWidth);
        contentView()->addSubview(topLine_);
    } else if (!on && topLine_) {
        topLine_->removeFromSuperview();
        topLine_.reset();
    }
}

void VXRDestinationCatalogCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::layoutSubviews();
    // A reused cell is configured before the grid gives it its new frame; placed here, the
    // lines sit at the edges of the size it ends up with.
    const double w = bounds().size.width, h = bounds().size.height;
    if (subLine_) subLine_->setFrame(orv::makeRect(w - 1, 0, 1, h));
    if (topLine_) topLine_->setFrame(orv::makeRect(0, -1, w, 1));
}

void VXRDestinationCatalogCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::prepareForReuse();
    // Going through the setters removes the line views and resets their flags together, so the two
    // cannot disagree in the next use.
    setShowSubline(false);
    setShowTopLine(false);
    // Without this the previous tile's icon would stay visible until a new one is set. The view
    // may have no icon yet, hence the test.
    if (view_->icon()) view_->icon()->setImage(nullptr);
}

VXRDestinationMddCell::VXRDestinationMddCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    view_ = fillContent<VXRDestinationMddView>(*this);
    // The black shows through when the view's alpha drops to 0.9, so a pressed or selected tile
    // looks darker: a white of 255 comes out near 230.
    setBackgroundColor(orv::UIColor::blackColor());
    setSelectedBackgroundView(std::make_shared<orv::UIView>(bounds()));
}

void VXRDestinationMddCell::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::setHighlighted(highlighted);
    view_->setAlpha(highlighted ? 0.9 : 1.0);
}

// Writes the same alpha as setHighlighted, so whichever of the two runs last decides how the tile
// looks.
void VXRDestinationMddCell::setSelected(bool selected) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::setSelected(selected);
    view_->setAlpha(selected ? 0.9 : 1.0);
}

void VXRDestinationMddCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UICollectionViewCell::prepareForReuse();
    // Puts the placeholder back so that a reused cell does not show the previous place's picture.
    view_->imageView()->setImage(orv::UIImage::imageNamed("default_image"));
}

VXRDestinationMddHeaderView::VXRDestinationMddHeaderView(const orv::Rect& frame)
    : orv::UICollectionReusableView(frame) {
    label_ = clearLabel(16, 0xF39C11);
    label_->setText("热门目的地");
    // The order matters: the label takes its size from the text, is then moved into place, and
    // only then can the icon be centred on it. A label 20 points high at y = 15 puts the icon's
    // centre at y = 25.
    label_->sizeToFit();
    setFrameOrigin(label_, {36, 15});
    addSubview(label_);
    auto icon = resourceImageView("icon_hot");
    icon->setCenter({22, centerY(label_)});
    addSubview(icon);
}

}  // namespace orv::destinations
