#pragma once
// Grids: items in sections placed by a layout object (the flow layout places them in lines,
// like words in a paragraph), with only the cells of the items in view made and kept as
// subviews. Cells and supplementary views (section headers and footers) are made from the
// class registered for their reuse identifier, and go back to a pool under that identifier
// when they leave the view.
//
// The data are read at the first layout (or after reloadData and the updates, which reload
// the whole grid: there are no animations here). The flow layout asks the delegate, when it
// is a UICollectionViewDelegateFlowLayout, for each item's size and each section's insets,
// spacings and header and footer sizes; what it does not answer comes from the layout's own
// properties.
//
// Selection: selectItemAtIndexPath / deselectItemAtIndexPath change the selection without
// telling the delegate (as on the platform); tapItemAtIndexPath is what a user's tap does and
// goes through shouldHighlight / shouldSelect (or shouldDeselect) / didSelect / didDeselect.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"

namespace orv {

class UICollectionView;
class UICollectionViewLayout;

enum class UICollectionViewScrollDirection : int32_t { Vertical = 0, Horizontal = 1 };
// As on the platform, a bit set; one vertical and one horizontal position may be combined.
enum UICollectionViewScrollPosition : uint32_t {
    UICollectionViewScrollPositionNone = 0,
    UICollectionViewScrollPositionTop = 1 << 0,
    UICollectionViewScrollPositionCenteredVertically = 1 << 1,
    UICollectionViewScrollPositionBottom = 1 << 2,
    UICollectionViewScrollPositionLeft = 1 << 3,
    UICollectionViewScrollPositionCenteredHorizontally = 1 << 4,
    UICollectionViewScrollPositionRight = 1 << 5,
};

inline const std::string UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const std::string UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// A view the grid hands out and takes back: cells and section headers and footers.
class UICollectionReusableView : public UIView {
    ORV_CLASS(UICollectionReusableView, UIView)
public:
    UICollectionReusableView() = default;
    explicit UICollectionReusableView(const Rect& frame) : UIView(frame) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the view is handed out again (subclasses reset their state and call this).
    virtual void prepareForReuse() {}

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
    std::string poolKey_;  // its kind and identifier
};

class UICollectionViewCell : public UICollectionReusableView {
    ORV_CLASS(UICollectionViewCell, UICollectionReusableView)
public:
    UICollectionViewCell() : UICollectionViewCell(Rect{}) {}
    explicit UICollectionViewCell(const Rect& frame);

    // Subclasses put their views here; it fills the cell.
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    // Shown over the background while the cell is selected or highlighted.
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Resets the selection and the highlight.
    void prepareForReuse() override;

    void layoutSubviews() override;

private:
    void updateSelectedBackground();

    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

// Where one cell or supplementary view goes (content coordinates).
struct UICollectionViewLayoutAttributes {
    enum class Category { Cell, SupplementaryView };
    Category category = Category::Cell;
    std::string elementKind;  // supplementary views only
    NSIndexPath indexPath;
    Rect frame;
    double alpha = 1;
    bool hidden = false;
    int64_t zIndex = 0;
};

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int64_t numberOfSectionsInCollectionView(UICollectionView& collectionView) { return 1; }
    virtual int64_t collectionViewNumberOfItemsInSection(UICollectionView& collectionView, int64_t section) = 0;
    // Must answer a cell from dequeueReusableCellWithReuseIdentifier (null is a programming
    // error).
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& collectionView, const NSIndexPath& indexPath) = 0;
    // A header or footer (kind UICollectionElementKindSectionHeader / ...Footer) the layout
    // gave a size; null shows nothing there.
    virtual std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        UICollectionView& collectionView, const std::string& kind, const NSIndexPath& indexPath) {
        return nullptr;
    }
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView&, const NSIndexPath&) { return true; }
    virtual void collectionViewDidHighlightItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual void collectionViewDidUnhighlightItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) { return true; }
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath&) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual void collectionViewWillDisplayCell(UICollectionView&, UICollectionViewCell&, const NSIndexPath&) {}
    virtual void collectionViewDidEndDisplayingCell(UICollectionView&, UICollectionViewCell&, const NSIndexPath&) {}
};

// The flow layout's questions; nothing means "the layout's own property".
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(
        UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
        UICollectionView&, UICollectionViewLayout&, int64_t section) {
        return std::nullopt;
    }
    virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        UICollectionView&, UICollectionViewLayout&, int64_t section) {
        return std::nullopt;
    }
    virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        UICollectionView&, UICollectionViewLayout&, int64_t section) {
        return std::nullopt;
    }
    virtual std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(
        UICollectionView&, UICollectionViewLayout&, int64_t section) {
        return std::nullopt;
    }
    virtual std::optional<Size> collectionViewLayoutReferenceSizeForFooterInSection(
        UICollectionView&, UICollectionViewLayout&, int64_t section) {
        return std::nullopt;
    }
};

// Places a grid's items. The grid calls prepareLayout before it asks anything after the
// layout was invalidated (reloads, a new size across the scrolling direction).
class UICollectionViewLayout : public Object {
    ORV_CLASS(UICollectionViewLayout, Object)
public:
    // The grid the layout serves (null before it is given to one).
    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }

    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() const = 0;
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const = 0;
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const = 0;
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const {
        return std::nullopt;
    }
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const { return false; }
    // The next layout pass of the grid prepares the layout again.
    void invalidateLayout();

private:
    friend class UICollectionView;
    std::weak_ptr<UICollectionView> collectionView_;
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
    ORV_CLASS(UICollectionViewFlowLayout, UICollectionViewLayout)
public:
    UICollectionViewScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(UICollectionViewScrollDirection d) { direction_ = d; invalidateLayout(); }
    const Size& itemSize() const { return itemSize_; }
    void setItemSize(const Size& s) { itemSize_ = s; invalidateLayout(); }
    // Between lines (rows when scrolling vertically) and between items of one line.
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double v) { lineSpacing_ = v; invalidateLayout(); }
    double minimumInteritemSpacing() const { return itemSpacing_; }
    void setMinimumInteritemSpacing(double v) { itemSpacing_ = v; invalidateLayout(); }
    // Only the height counts when scrolling vertically, only the width horizontally.
    const Size& headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(const Size& s) { headerSize_ = s; invalidateLayout(); }
    const Size& footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(const Size& s) { footerSize_ = s; invalidateLayout(); }
    const EdgeInsets& sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& e) { sectionInset_ = e; invalidateLayout(); }

    void prepareLayout() override;
    Size collectionViewContentSize() const override { return contentSize_; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;
    // A new size across the scrolling direction moves every line.
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

private:
    struct SectionLayout {
        std::optional<UICollectionViewLayoutAttributes> header, footer;
        std::vector<UICollectionViewLayoutAttributes> items;
    };

    UICollectionViewScrollDirection direction_ = UICollectionViewScrollDirection::Vertical;
    Size itemSize_{50, 50};
    double lineSpacing_ = 10;
    double itemSpacing_ = 10;
    Size headerSize_{0, 0};
    Size footerSize_{0, 0};
    EdgeInsets sectionInset_{};
    std::vector<SectionLayout> sections_;
    Size contentSize_{0, 0};
    Size preparedFor_{-1, -1};
};

class UICollectionView : public UIScrollView {
    ORV_CLASS(UICollectionView, UIScrollView)
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionReusableView>(const Rect& frame)>;

    UICollectionView(const Rect& frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource);
    // Also the scroll view's delegate.
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return gridDelegate_.lock(); }
    void setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate);

    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }

    // ---- Cell classes ----------------------------------------------------------------------
    // T is made with its frame constructor when it has one, else by default and then framed.
    template <class T>
    void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
        static_assert(std::is_base_of_v<UICollectionViewCell, T>);
        registerCellFactory(identifier, factoryFor<T>());
    }
    template <class T>
    void registerClassForSupplementaryViewOfKind(const std::string& kind, const std::string& identifier) {
        static_assert(std::is_base_of_v<UICollectionReusableView, T>);
        registerSupplementaryFactory(kind, identifier, factoryFor<T>());
    }
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    void registerSupplementaryFactory(const std::string& kind, const std::string& identifier, CellFactory factory);
    // A cell from the pool or a new one of the registered class; an identifier nobody
    // registered is a programming error (std::logic_error).
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                 const NSIndexPath& indexPath);
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, const NSIndexPath& indexPath);

    // ---- Data ----------------------------------------------------------------------------
    void reloadData();
    int64_t numberOfSections();
    int64_t numberOfItemsInSection(int64_t section);
    // Without animations every update is a reload; performBatchUpdates runs the updates, then
    // reloads once and calls the completion with true.
    void reloadSections(const std::vector<int64_t>& sections);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void insertSections(const std::vector<int64_t>& sections);
    void deleteSections(const std::vector<int64_t>& sections);
    void performBatchUpdates(const std::function<void()>& updates, const std::function<void(bool)>& completion);

    // ---- Geometry (content coordinates) ----------------------------------------------------
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForItemAtPoint(const Point& point);

    // ---- Views in view (brought up to date first) ------------------------------------------
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell* cell);
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    std::shared_ptr<UICollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                              const NSIndexPath& indexPath);

    // ---- Selection -----------------------------------------------------------------------------
    std::vector<NSIndexPath> indexPathsForSelectedItems() const { return selected_; }
    // Nothing deselects every item.
    void selectItemAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated, uint32_t scrollPosition);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    // What a person's tap on the item does.
    void tapItemAtIndexPath(const NSIndexPath& indexPath);

    void scrollToItemAtIndexPath(const NSIndexPath& indexPath, uint32_t scrollPosition, bool animated);

    void layoutSubviews() override;
    // A new size may move every item (the layout decides); a new offset shows other items.
    void setBounds(const Rect& bounds) override;

    // The cells and supplementary views waiting in the reuse pools (tests, diagnostics).
    size_t reusableViewCount() const;

private:
    template <class T>
    static CellFactory factoryFor() {
        return [](const Rect& frame) -> std::shared_ptr<UICollectionReusableView> {
            if constexpr (std::is_constructible_v<T, const Rect&>) {
                return std::make_shared<T>(frame);
            } else {
                auto view = std::make_shared<T>();
                view->setFrame(frame);
                return view;
            }
        };
    }
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;

    void ensureCounts();
    void ensurePrepared();
    void refresh();
    void reloadKeepingSelection();
    void tile();
    void recycle(const std::shared_ptr<UICollectionReusableView>& view);
    void recycleCell(const NSIndexPath& path, const std::shared_ptr<UICollectionViewCell>& cell);
    void recycleAll();
    void forgetPooled(const std::shared_ptr<UICollectionReusableView>& view);
    std::shared_ptr<UICollectionReusableView> dequeue(const std::string& poolKey, const CellFactory& factory,
                                                      const std::string& identifier, const Rect& frame);
    bool isValid(const NSIndexPath& path);
    void setItemSelected(const NSIndexPath& path, bool selected);

    std::shared_ptr<UICollectionViewLayout> layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> gridDelegate_;
    std::shared_ptr<UIView> backgroundView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;

    std::unordered_map<std::string, CellFactory> cellFactories_;
    std::map<std::pair<std::string, std::string>, CellFactory> supplementaryFactories_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UICollectionReusableView>>> pool_;

    bool needsReload_ = true;
    bool needsPrepare_ = true;
    bool tiling_ = false;
    int batchDepth_ = 0;
    std::vector<int64_t> counts_;  // items per section, read at the last reload
    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> visible_;
    std::map<SupplementaryKey, std::shared_ptr<UICollectionReusableView>> shownSupplementary_;
    std::vector<NSIndexPath> selected_;  // in selection order

    friend class UICollectionViewLayout;
};

}  // namespace orv
