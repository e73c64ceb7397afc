/*
 * Declares cells that own their content view's single child and expose it, so that a caller fills
 * a cell by reaching through the accessor to the plain view. The catalog cell also offers
 * forwarding calls of its own and keeps up to three line images. Each constructor creates the
 * child, so it is there from the start and the accessors hand out a const reference to the
 * pointer, which lets callers change the view but not replace it. Cells are reused, so the catalog
 * and sub-destination cells undo part of their state in prepareForReuse.
 */
#pragma once
// The grid cells of the destination screen, each holding one plain view that fills it (see
// VXRDestinationHeadViews.h and VXRDestinationModuleViews.h), the header of the hot
// sub-destinations, and the title row of the hot places.
//
// Thread-safety: main thread only.
#include <memory>

#include "destinations/Namespace.h"
#include "destinations/VXRDestinationHeadViews.h"
#include "destinations/VXRDestinationModuleViews.h"
#include "platform/ui/UICollectionView.h"

namespace orv::destinations {

class VXRDestinationHeadViewCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationHeadViewCell, orv::UICollectionViewCell)
public:
    // Starts from an empty rect, as do the other default constructors here; the child view begins
    // at zero size and relies on its resizing mask once the cell gets a frame.
    VXRDestinationHeadViewCell() : VXRDestinationHeadViewCell(orv::Rect{}) {}
    explicit VXRDestinationHeadViewCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationHeadView>& view() const { return view_; }

private:
    std::shared_ptr<VXRDestinationHeadView> view_;
};

// Unlike the other cells, its child follows only the height of the cell, not the width.
class VXRDestinationTitleCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationTitleCell, orv::UICollectionViewCell)
public:
    VXRDestinationTitleCell() : VXRDestinationTitleCell(orv::Rect{}) {}
    explicit VXRDestinationTitleCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationTitleView>& titleView() const { return titleView_; }

private:
    std::shared_ptr<VXRDestinationTitleView> titleView_;
};

// Adds one behaviour to the plain shell: the cell's highlight is handed to the image view inside
// the child.
class VXRDestinationTitleViewButtonCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationTitleViewButtonCell, orv::UICollectionViewCell)
public:
    VXRDestinationTitleViewButtonCell() : VXRDestinationTitleViewButtonCell(orv::Rect{}) {}
    explicit VXRDestinationTitleViewButtonCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationTitleViewButton>& view() const { return view_; }
    // The toggle's picture follows the highlight.
    void setHighlighted(bool highlighted) override;

private:
    std::shared_ptr<VXRDestinationTitleViewButton> view_;
};

// The title row over the hot places: one title view filling the cell, shown without
// configuration.
class VXRDestinationHotPoiTitleCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationHotPoiTitleCell, orv::UICollectionViewCell)
public:
    VXRDestinationHotPoiTitleCell() : VXRDestinationHotPoiTitleCell(orv::Rect{}) {}
    explicit VXRDestinationHotPoiTitleCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationHotPoiTitleView>& view() const { return view_; }

private:
    std::shared_ptr<VXRDestinationHotPoiTitleView> view_;
};

// Has no reuse step of its own, so whatever was set on the view stays until the next caller sets
// it again.
class VXRDestinationHotPoiCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationHotPoiCell, orv::UICollectionViewCell)
public:
    VXRDestinationHotPoiCell() : VXRDestinationHotPoiCell(orv::Rect{}) {}
    explicit VXRDestinationHotPoiCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationHotPoiView>& view() const { return view_; }

private:
    std::shared_ptr<VXRDestinationHotPoiView> view_;
};

// A catalog tile with a permanent underline and two optional lines that are switched per use. The
// optional lines are off in a new cell and off again after each reuse, so they must be switched on
// every time the cell is configured.
class VXRDestinationCatalogCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationCatalogCell, orv::UICollectionViewCell)
public:
    VXRDestinationCatalogCell() : VXRDestinationCatalogCell(orv::Rect{}) {}
    explicit VXRDestinationCatalogCell(const orv::Rect& frame);

    // Forwards everything to the view; the cell keeps no copy, and the getters below read the
    // values back from the view.
    void setTitle(const std::string& title, const std::string& number, const std::string& subTitle,
                  const std::string& iconUrl) {
        view_->setTitle(title, number, subTitle, iconUrl);
    }
    const std::string& title() const { return view_->title(); }
    const std::string& subTitle() const { return view_->subTitle(); }
    const std::string& number() const { return view_->subTitleNumber(); }
    // The vertical line at the right edge and the line above the tile.
    bool showSubline() const { return showSubline_; }
    // Creates the line when switched on and destroys it when switched off, rather than hiding it.
    void setShowSubline(bool on);
    bool showTopLine() const { return showTopLine_; }
    // Works like setShowSubline, with its own flag and view, so the two lines can be on in any
    // combination.
    void setShowTopLine(bool on);
    // Neither line nor the icon's picture survives a reuse.
    void prepareForReuse() override;
    // The lines follow the cell's size.
    void layoutSubviews() override;

    const std::shared_ptr<VXRDestinationCatalogView>& view() const { return view_; }
    const std::shared_ptr<orv::UIImageView>& underline() const { return underline_; }
    // Null while the line is off, as is topLine(); test both before use. underline() is set from
    // construction on.
    const std::shared_ptr<orv::UIImageView>& subLine() const { return subLine_; }
    const std::shared_ptr<orv::UIImageView>& topLine() const { return topLine_; }

private:
    std::shared_ptr<VXRDestinationCatalogView> view_;
    std::shared_ptr<orv::UIImageView> underline_, subLine_, topLine_;
    // Each flag matches its pointer above: true while the line view exists, false while it is
    // null. Change them only through the setters, which keep the pair in step.
    bool showSubline_ = false, showTopLine_ = false;
};

// A picture tile on a black ground that dims slightly while highlighted or selected.
class VXRDestinationMddCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDestinationMddCell, orv::UICollectionViewCell)
public:
    VXRDestinationMddCell() : VXRDestinationMddCell(orv::Rect{}) {}
    explicit VXRDestinationMddCell(const orv::Rect& frame);
    const std::shared_ptr<VXRDestinationMddView>& view() const { return view_; }
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    // Resets only the picture, to the placeholder; any other content of the view has to be set
    // again by the next user of the cell.
    void prepareForReuse() override;

private:
    std::shared_ptr<VXRDestinationMddView> view_;
};

// "热门目的地" with the hot mark before it.
class VXRDestinationMddHeaderView : public orv::UICollectionReusableView {
    ORV_CLASS(VXRDestinationMddHeaderView, orv::UICollectionReusableView)
public:
    VXRDestinationMddHeaderView() : VXRDestinationMddHeaderView(orv::Rect{}) {}
    explicit VXRDestinationMddHeaderView(const orv::Rect& frame);
    const std::shared_ptr<orv::UILabel>& label() const { return label_; }

private:
    // Kept as a member so that the label can be reached later; the icon is held only by the view
    // tree.
    std::shared_ptr<orv::UILabel> label_;
};

}  // namespace orv::destinations
