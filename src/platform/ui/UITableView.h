#pragma once
// Tables: sections of rows laid out top to bottom (table header view, then per section its
// header, rows and footer, then the table footer view), with only the cells of the rows in
// view made and kept as subviews. Cells leaving the view go to a pool under their reuse
// identifier, where dequeueReusableCellWithIdentifier finds them again.
//
// The data are read at the first layout (or reloadData): the counts, every row's height (the
// delegate's, or rowHeight when it answers a negative number) and the section titles and
// views. Updates (insert, delete, reload of rows and sections) are checked against the data
// source's new counts as on the platform; a mismatch is a programming error
// (std::logic_error).
//
// Selection: selectRowAtIndexPath / deselectRowAtIndexPath change the selection without
// telling the delegate (as on the platform); tapRowAtIndexPath is what a user's tap does and
// goes through willSelect / willDeselect / didDeselect / didSelect.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

namespace orv {

class UITableView;

enum class UITableViewStyle : int32_t { Plain = 0, Grouped = 1 };
enum class UITableViewScrollPosition : int32_t { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class UITableViewRowAnimation : int32_t {
    Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100,
};
enum class UITableViewCellSeparatorStyle : int32_t { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int64_t numberOfSectionsInTableView(UITableView& tableView) { return 1; }
    virtual int64_t tableViewNumberOfRowsInSection(UITableView& tableView, int64_t section) = 0;
    // Must answer a cell (a null cell is a programming error).
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& tableView, const NSIndexPath& indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView,
                                                                        int64_t section) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView& tableView,
                                                                        int64_t section) {
        return std::nullopt;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // A negative height means "the table's own": rowHeight for rows; for headers and footers
    // the section height when the section has a title or view (plain) or always (grouped).
    virtual double tableViewHeightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        return -1;
    }
    virtual double tableViewHeightForHeaderInSection(UITableView& tableView, int64_t section) { return -1; }
    virtual double tableViewHeightForFooterInSection(UITableView& tableView, int64_t section) { return -1; }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView& tableView, int64_t section) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView& tableView, int64_t section) {
        return nullptr;
    }
    virtual void tableViewWillDisplayCell(UITableView& tableView, UITableViewCell& cell,
                                          const NSIndexPath& indexPath) {}
    virtual void tableViewDidEndDisplayingCell(UITableView& tableView, UITableViewCell& cell,
                                               const NSIndexPath& indexPath) {}
    virtual bool tableViewShouldHighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        return true;
    }
    // Answer another row to select that one instead, or nothing to select none.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView& tableView,
                                                                         const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {}
    virtual std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(UITableView& tableView,
                                                                           const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {}
};

class UITableView : public UIScrollView {
    ORV_CLASS(UITableView, UIScrollView)
public:
    UITableView() : UITableView(Rect{}, UITableViewStyle::Plain) {}
    UITableView(const Rect& frame, UITableViewStyle style);

    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    // Also the scroll view's delegate.
    std::shared_ptr<UITableViewDelegate> delegate() const { return tableDelegate_.lock(); }
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h) { sectionFooterHeight_ = h; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle s) { separatorStyle_ = s; }
    const std::optional<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<UIColor> c) { separatorColor_ = c; }
    // How far the separators keep from the row's edges (the phone's 15 points on the left
    // unless set).
    const EdgeInsets& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& insets) { separatorInset_ = insets; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }

    // Above the first section and below the last; their heights are their frames' heights
    // when set (set them again after changing that height).
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // ---- Data ----------------------------------------------------------------------------
    void reloadData();
    int64_t numberOfSections();
    int64_t numberOfRowsInSection(int64_t section);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<int64_t>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<int64_t>& sections, UITableViewRowAnimation animation);
    void reloadSections(const std::vector<int64_t>& sections, UITableViewRowAnimation animation);

    // ---- Geometry (content coordinates) ----------------------------------------------------
    Rect rectForSection(int64_t section);
    Rect rectForHeaderInSection(int64_t section);
    Rect rectForFooterInSection(int64_t section);
    Rect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(const Point& point);
    std::vector<NSIndexPath> indexPathsForRowsInRect(const Rect& rect);

    // ---- Cells in view (brought up to date first) ------------------------------------------
    // The cell of a row in view; null for rows out of view.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    // The header or footer view shown for a section in view (null otherwise).
    std::shared_ptr<UIView> headerViewForSection(int64_t section);
    std::shared_ptr<UIView> footerViewForSection(int64_t section);

    // ---- Selection -----------------------------------------------------------------------------
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;
    // Nothing deselects every row.
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    // What a tap on the row does (highlight check, will/did deselect and select).
    void tapRowAtIndexPath(const NSIndexPath& indexPath);

    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);

    void layoutSubviews() override;

    // Cells made by the data source's dequeue misses are not counted here; this counts the
    // cells waiting in the reuse pool (tests, diagnostics).
    size_t reusableCellCount() const;

private:
    struct Section {
        double top = 0;  // of the header
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;  // rows + 1 entries, from the first row's top
        std::optional<std::string> headerTitle, footerTitle;
        std::shared_ptr<UIView> headerView, footerView;
        double rowsHeight() const { return rowTops.back(); }
        double height() const { return headerHeight + rowsHeight() + footerHeight; }
    };
    struct Pending {
        std::vector<NSIndexPath> insertRows, deleteRows, reloadRows;
        std::vector<int64_t> insertSections, deleteSections, reloadSections;
        bool empty() const {
            return insertRows.empty() && deleteRows.empty() && reloadRows.empty() &&
                   insertSections.empty() && deleteSections.empty() && reloadSections.empty();
        }
    };

    void ensureLoaded();
    void computeGeometry();
    void updateContentSize();
    void recycle(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell);
    void recycleAll();
    void forgetPooled(const std::shared_ptr<UITableViewCell>& cell);
    void tile();
    void placeSupplementaryViews(double top, double bottom);
    void applyUpdates();
    template <class F>
    void update(F&& record);
    void setCellSelected(const NSIndexPath& path, bool selected);
    bool isValid(const NSIndexPath& path) const;
    double rowHeightAt(const NSIndexPath& path);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    std::optional<UIColor> separatorColor_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    std::shared_ptr<UIView> backgroundView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::shared_ptr<UIView> tableHeaderView_, tableFooterView_;

    bool needsReload_ = true;
    bool loading_ = false;
    double laidOutWidth_ = -1;
    std::vector<Section> sections_;
    double contentHeight_ = 0;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<int64_t, std::shared_ptr<UIView>> shownHeaders_, shownFooters_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> pool_;
    std::vector<NSIndexPath> selected_;  // in selection order
    int updateDepth_ = 0;
    std::vector<int64_t> countsBeforeUpdate_;
    Pending pending_;
};

}  // namespace orv
