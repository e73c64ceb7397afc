/*
 * Shows a scrolling list of sections and rows while holding cells only for the rows in view. A
 * load asks the data source and delegate for all counts and heights and stores the positions in
 * sections_; layout then finds the visible rows by binary search, keeps their cells in visible_
 * and passes cells that leave to a pool keyed by reuse identifier. Queries load the positions on
 * demand through ensureLoaded. Changes recorded between beginUpdates and endUpdates are checked
 * against the data source, which must hold its new contents by the outermost endUpdates. Selection
 * is kept by index path, apart from the cells that show it.
 */
#include "platform/ui/UITableView.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/foundation/ThreadCheck.h"

namespace orv {

// The section heights set here are fallbacks: computeGeometry uses them when the delegate gives a
// negative height, and in a plain table only for a header or footer that has a view.
UITableView::UITableView(const Rect& frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == UITableViewStyle::Plain ? 22 : 10),
      sectionFooterHeight_(style == UITableViewStyle::Plain ? 22 : 10) {
    // Tables bounce even when their rows do not fill them (pull-to-refresh on a short list).
    setAlwaysBounceVertical(true);
}

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    ORV_DCHECK_MAIN_THREAD();
    dataSource_ = std::move(dataSource);
    // Only marks the positions as stale. The source is first asked at the next layout or query, so
    // setting source, delegate and header in a row costs one load.
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    ORV_DCHECK_MAIN_THREAD();
    tableDelegate_ = delegate;
    // The same object also serves as the scroll view's delegate, while tableDelegate_ keeps the
    // table's own type for the row and section calls. An expired delegate clears both.
    std::weak_ptr<UIScrollViewDelegate> scroll = delegate.lock();
    UIScrollView::setDelegate(scroll);
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind everything else; tile() later inserts cells directly above it.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // The first section starts below the header's height, so a new header moves every section.
    // That height is read during a load, so a header resized in place has to be set again or
    // followed by a reload.
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    // The footer's height is part of contentHeight_, which only a load works out.
    needsReload_ = true;
    setNeedsLayout();
}

// ---- data ------------------------------------------------------------------------------------

void UITableView::ensureLoaded() {
    // A data source that queries the table during a load comes back here; loading_ makes that call
    // return at once, and it sees only the sections finished so far. needsReload_ is cleared
    // before the work, so a reload requested by a callback stays marked for later.
    if (!needsReload_ || loading_) return;
    needsReload_ = false;
    loading_ = true;
    // The destructor clears the flag even when a data source or delegate call throws; otherwise no
    // later load could start.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    computeGeometry();
    updateContentSize();
}

double UITableView::rowHeightAt(const NSIndexPath& path) {
    auto del = delegate();
    // A negative height means the delegate has no opinion and rowHeight_ applies. Zero is a real
    // answer: the row keeps its index but gets no cell in tile().
    double h = del ? del->tableViewHeightForRowAtIndexPath(*this, path) : -1;
    return h < 0 ? rowHeight_ : h;
}

void UITableView::computeGeometry() {
    // The loop below replaces the header and footer views in sections_, so the ones on display are
    // taken out first; otherwise they would stay behind as subviews that nothing tracks.
    for (auto& [s, v] : shownHeaders_) v->removeFromSuperview();
    for (auto& [s, v] : shownFooters_) v->removeFromSuperview();
    shownHeaders_.clear();
    shownFooters_.clear();
    sections_.clear();

    auto ds = dataSource();
    auto del = delegate();
    // A negative count is treated as zero here and for rows, since both are used as container
    // sizes.
    const int64_t count = ds ? std::max<int64_t>(0, ds->numberOfSectionsInTableView(*this)) : 0;
    double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    sections_.reserve(static_cast<size_t>(count));
    for (int64_t s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        sec.headerTitle = ds->tableViewTitleForHeaderInSection(*this, s);
        sec.footerTitle = ds->tableViewTitleForFooterInSection(*this, s);
        if (del) {
            sec.headerView = del->tableViewViewForHeaderInSection(*this, s);
            sec.footerView = del->tableViewViewForFooterInSection(*this, s);
        }
        auto titled = [](const std::string& title) {
            auto v = std::make_shared<UITableViewHeaderFooterView>();
            v->textLabel()->setText(title);
            return std::static_pointer_cast<UIView>(v);
        };
        // A view from the delegate wins over a title; the title makes a standard view only where
        // there is none.
        if (!sec.headerView && sec.headerTitle) sec.headerView = titled(*sec.headerTitle);
        if (!sec.footerView && sec.footerTitle) sec.footerView = titled(*sec.footerTitle);
        // Without an answer from the delegate, a plain section with no header view gets 0, while a
        // grouped one gets its default of 10 even with nothing to show. An explicit 0 from the
        // delegate is kept and hides the header.
        double hh = del ? del->tableViewHeightForHeaderInSection(*this, s) : -1;
        if (hh < 0) hh = (style_ == UITableViewStyle::Grouped || sec.headerView) ? sectionHeaderHeight_ : 0;
        double fh = del ? del->tableViewHeightForFooterInSection(*this, s) : -1;
        if (fh < 0) fh = (style_ == UITableViewStyle::Grouped || sec.footerView) ? sectionFooterHeight_ : 0;
        sec.headerHeight = hh;
        sec.footerHeight = fh;
        const int64_t rows = std::max<int64_t>(0, ds->tableViewNumberOfRowsInSection(*this, s));
        // One entry more than there are rows: heights 44, 60, 44 give 0, 44, 104, 148. Row r spans
        // entries r and r + 1, the last entry is the height of all rows, and an empty section
        // still holds a single 0.
        sec.rowTops.resize(static_cast<size_t>(rows) + 1);
        sec.rowTops[0] = 0;
        for (int64_t r = 0; r < rows; ++r)
            sec.rowTops[r + 1] = sec.rowTops[r] + rowHeightAt(NSIndexPath{s, r});
        y += sec.height();
        sections_.push_back(std::move(sec));
    }
    if (tableFooterView_) y += tableFooterView_->frame().size.height;
    contentHeight_ = y;
}

// The height comes from the last load but the width from the current bounds, so layoutSubviews
// calls this again when the width changes.
void UITableView::updateContentSize() { setContentSize(Size{bounds().size.width, contentHeight_}); }

void UITableView::reloadData() {
    ORV_DCHECK_MAIN_THREAD();
    // Cells go back to the pool before the load, so the next layout can reuse them for the new
    // data. The selection is dropped because its index paths may now name other rows.
    recycleAll();
    selected_.clear();
    needsReload_ = true;
    // Loads at once, so counts and content size are up to date on return unless a load is already
    // running; the cells themselves wait for layout.
    ensureLoaded();
    setNeedsLayout();
}

int64_t UITableView::numberOfSections() {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    return static_cast<int64_t>(sections_.size());
}

int64_t UITableView::numberOfRowsInSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return 0;
    return static_cast<int64_t>(sections_[section].rowTops.size()) - 1;
}

bool UITableView::isValid(const NSIndexPath& p) const {
    // Checks against the positions of the last load, so callers run ensureLoaded first. The
    // section is tested before it is used as an index.
    return p.section >= 0 && p.section < static_cast<int64_t>(sections_.size()) && p.row >= 0 &&
           p.row < static_cast<int64_t>(sections_[p.section].rowTops.size()) - 1;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    ORV_DCHECK_MAIN_THREAD();
    // Null means the caller has to make a cell itself. A pooled cell still carries its former
    // row's content, so prepareForReuse runs before it is handed out.
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

size_t UITableView::reusableCellCount() const {
    ORV_DCHECK_MAIN_THREAD();
    size_t n = 0;
    for (const auto& [id, cells] : pool_) n += cells.size();
    return n;
}

// Callers take the cell out of visible_ first, so a delegate that queries the table from this call
// no longer finds it there. A cell without a reuse identifier is not pooled, and the table lets go
// of it.
void UITableView::recycle(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell) {
    if (auto del = delegate()) del->tableViewDidEndDisplayingCell(*this, *cell, path);
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::forgetPooled(const std::shared_ptr<UITableViewCell>& cell) {
    // Looks under the cell's identifier, the same key recycle() files it by.
    auto it = pool_.find(cell->reuseIdentifier());
    if (it == pool_.end()) return;
    auto& cells = it->second;
    cells.erase(std::remove(cells.begin(), cells.end(), cell), cells.end());
}

void UITableView::recycleAll() {
    // The map is emptied before the walk, so delegate calls made by recycle() cannot change the
    // container being iterated.
    auto visible = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : visible) recycle(path, cell);
}

// ---- layout ----------------------------------------------------------------------------------

void UITableView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // Data source and delegate calls during layout may drop the last outside reference to the
    // table. Locking a weak pointer gives null, where shared_from_this would throw, for a table
    // not owned by a shared pointer.
    auto keep = weak_from_this().lock();
    ensureLoaded();
    const Rect b = bounds();
    if (b.size.width != laidOutWidth_) {
        laidOutWidth_ = b.size.width;
        updateContentSize();
    }
    // The origin of the bounds is the scroll offset, so using the whole rect keeps the background
    // still while the rows move.
    if (backgroundView_) backgroundView_->setFrame(b);
    if (tableHeaderView_)
        tableHeaderView_->setFrame(makeRect(0, 0, b.size.width, tableHeaderView_->frame().size.height));
    if (tableFooterView_) {
        // contentHeight_ already includes the footer, so its top lies its own height above the
        // end: content 1000 high with a footer of 60 puts it at 940.
        double h = tableFooterView_->frame().size.height;
        tableFooterView_->setFrame(makeRect(0, contentHeight_ - h, b.size.width, h));
    }
    tile();
}

void UITableView::tile() {
    const Rect b = bounds();
    const double top = b.origin.y, bottom = top + b.size.height;
    std::vector<NSIndexPath> wanted;
    // Sections are stacked in order, so their bottoms only grow and a binary search can skip those
    // that end at or above the top edge.
    auto firstSection = std::partition_point(sections_.begin(), sections_.end(), [&](const Section& s) {
        return s.top + s.height() <= top;
    });
    for (auto it = firstSection; it != sections_.end() && it->top < bottom; ++it) {
        const int64_t s = it - sections_.begin();
        const double start = it->top + it->headerHeight;
        const auto& tops = it->rowTops;
        // The first row whose bottom lies below the top edge.
        auto first = std::upper_bound(tops.begin() + 1, tops.end(), top - start);
        // With row tops 0, 44, 88, 132 and the top edge 88 below the first row's top, the first
        // bottom beyond 88 is 132, so r starts at 2. If all rows lie above the edge, r equals the
        // row count and the loop ends at once.
        for (int64_t r = first - (tops.begin() + 1); r + 1 < static_cast<int64_t>(tops.size()); ++r) {
            if (start + tops[r] >= bottom) break;
            if (tops[r + 1] > tops[r]) wanted.push_back(NSIndexPath{s, r});
        }
    }

    // Rows that left the view go to the pool first, so that the new ones can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // Binary search needs wanted in ascending order, which holds because it was filled section
        // by section and row by row.
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            // Path and cell are taken out before the erase, which destroys the map entry that held
            // them.
            auto path = it->first;
            auto cell = std::move(it->second);
            it = visible_.erase(it);
            recycle(path, cell);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto del = delegate();
    for (const NSIndexPath& path : wanted) {
        Rect rect = rectForRowAtIndexPath(path);
        auto found = visible_.find(path);
        if (found != visible_.end()) {
            // A row that stays in view keeps its cell, but its frame is renewed because the width
            // or the positions may have changed since the last pass.
            found->second->setFrame(rect);
            continue;
        }
        // The data source is held weakly and can be gone while the positions it gave remain; no
        // new cells can be made then.
        if (!ds) break;
        auto cell = ds->tableViewCellForRowAtIndexPath(*this, path);
        if (!cell)
            throw std::logic_error("UITableView dataSource must return a cell from "
                                   "tableView:cellForRowAtIndexPath:");
        // A data source may hand out a cell it keeps itself (a list's one "more" row) rather
        // than dequeue it: a shown cell leaves the pool, so the pool neither hands it out
        // twice nor holds one more copy of it at every reload.
        forgetPooled(cell);
        cell->setFrame(rect);
        // A reused cell may still show its former row's state, so it is set from selected_ either
        // way. This comes before the delegate's display call, which can thus still adjust the
        // cell.
        cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end());
        // Cells go in at the back, just above any background view, so that headers and footers
        // stay in front of them.
        if (backgroundView_) insertSubviewAboveSubview(cell, backgroundView_.get());
        else insertSubview(cell, 0);
        // Stored before the delegate is told, so that selection changes made from that call reach
        // this cell.
        visible_.emplace(path, cell);
        if (del) del->tableViewWillDisplayCell(*this, *cell, path);
    }
    placeSupplementaryViews(top, bottom);
}

void UITableView::placeSupplementaryViews(double top, double bottom) {
    const double width = bounds().size.width;
    // Collects the sections whose header or footer belongs in view in this pass; the loops at the
    // end take away all others.
    std::set<int64_t> headers, footers;
    for (int64_t s = 0; s < static_cast<int64_t>(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        if (sec.top >= bottom) break;
        if (sec.top + sec.height() <= top) continue;
        if (sec.headerView && sec.headerHeight > 0) {
            double y = sec.top;
            if (style_ == UITableViewStyle::Plain) {
                // Plain headers stay at the top edge while their section passes under it.
                y = std::max(y, top + contentInset().top);
                // The section's end pushes the header out. For a section from 100 to 300 with a
                // header of 22 and the edge at 290, the first step gives 290 and this one 278, so
                // the header never covers the next section.
                y = std::min(y, sec.top + sec.height() - sec.headerHeight);
            }
            sec.headerView->setFrame(makeRect(0, y, width, sec.headerHeight));
            if (!shownHeaders_.count(s)) shownHeaders_[s] = sec.headerView;
            addSubview(sec.headerView);  // in front of the cells
            headers.insert(s);
        }
        // Footers stay below their rows in both styles; only plain headers stick to an edge.
        if (sec.footerView && sec.footerHeight > 0) {
            sec.footerView->setFrame(
                makeRect(0, sec.top + sec.headerHeight + sec.rowsHeight(), width, sec.footerHeight));
            if (!shownFooters_.count(s)) {
                shownFooters_[s] = sec.footerView;
                addSubview(sec.footerView);
            }
            footers.insert(s);
        }
    }
    // The keys still match the current sections, because computeGeometry empties both maps
    // whenever sections are rebuilt.
    for (auto it = shownHeaders_.begin(); it != shownHeaders_.end();) {
        if (!headers.count(it->first)) {
            it->second->removeFromSuperview();
            it = shownHeaders_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = shownFooters_.begin(); it != shownFooters_.end();) {
        if (!footers.count(it->first)) {
            it->second->removeFromSuperview();
            it = shownFooters_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- geometry --------------------------------------------------------------------------------

Rect UITableView::rectForSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    // An unknown section gives an empty rect rather than an error; the other rect queries do the
    // same.
    if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return Rect{};
    const Section& s = sections_[section];
    return makeRect(0, s.top, bounds().size.width, s.height());
}

Rect UITableView::rectForHeaderInSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return Rect{};
    const Section& s = sections_[section];
    // This is the header's resting place at the top of its section, not where a plain header is
    // currently held at the edge.
    return makeRect(0, s.top, bounds().size.width, s.headerHeight);
}

Rect UITableView::rectForFooterInSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return Rect{};
    const Section& s = sections_[section];
    return makeRect(0, s.top + s.headerHeight + s.rowsHeight(), bounds().size.width, s.footerHeight);
}

Rect UITableView::rectForRowAtIndexPath(const NSIndexPath& p) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (!isValid(p)) return Rect{};
    const Section& s = sections_[p.section];
    // With a section at 100, a header of 22 and row tops 0, 44, 104, row 1 starts at 166 and is 60
    // high.
    return makeRect(0, s.top + s.headerHeight + s.rowTops[p.row], bounds().size.width,
                    s.rowTops[p.row + 1] - s.rowTops[p.row]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    auto it = std::partition_point(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return s.top + s.height() <= point.y; });
    // This covers an empty table, points beyond the last section, and points above the first one,
    // such as on the table's header view.
    if (it == sections_.end() || point.y < it->top) return std::nullopt;
    const double local = point.y - it->top - it->headerHeight;
    // The point lies on the section's header or footer, which belong to no row.
    if (local < 0 || local >= it->rowsHeight()) return std::nullopt;
    // A point on a boundary belongs to the lower row: with tops 0, 44, 104 a local y of 44 finds
    // the bottom 104, which is row 1. Rows of zero height are never hit.
    auto row = std::upper_bound(it->rowTops.begin() + 1, it->rowTops.end(), local) - (it->rowTops.begin() + 1);
    return NSIndexPath{it - sections_.begin(), row};
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const Rect& rect) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    std::vector<NSIndexPath> out;
    // Works from the stored positions alone, so rows outside the view are found too. Both
    // comparisons are strict, so a row that merely touches the rect's edge is left out. It walks
    // every row of the table.
    const double top = rectGetMinY(rect), bottom = rectGetMaxY(rect);
    for (int64_t s = 0; s < static_cast<int64_t>(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        const double start = sec.top + sec.headerHeight;
        for (size_t r = 0; r + 1 < sec.rowTops.size(); ++r)
            if (start + sec.rowTops[r] < bottom && start + sec.rowTops[r + 1] > top)
                out.push_back(NSIndexPath{s, static_cast<int64_t>(r)});
    }
    return out;
}

// ---- cells in view ---------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    // A pending layout runs first, so that visible_ matches the current bounds and data. A row out
    // of view gives null; no cell is made for it.
    layoutIfNeeded();
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
    ORV_DCHECK_MAIN_THREAD();
    layoutIfNeeded();
    // Compares addresses only and does not look into the given cell.
    for (const auto& [path, c] : visible_)
        if (c.get() == cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    ORV_DCHECK_MAIN_THREAD();
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> out;
    out.reserve(visible_.size());
    // The map is ordered by index path, so the cells come out from top to bottom.
    for (const auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    ORV_DCHECK_MAIN_THREAD();
    layoutIfNeeded();
    std::vector<NSIndexPath> out;
    for (const auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    layoutIfNeeded();
    // Only headers placed by the last layout are in this map; a section out of view, or one
    // without a header, gives null.
    auto it = shownHeaders_.find(section);
    return it == shownHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    layoutIfNeeded();
    auto it = shownFooters_.find(section);
    return it == shownFooters_.end() ? nullptr : it->second;
}

// ---- updates ---------------------------------------------------------------------------------

void UITableView::beginUpdates() {
    ORV_DCHECK_MAIN_THREAD();
    // Nested calls only raise the depth; the snapshot belongs to the outermost one.
    if (updateDepth_++ > 0) return;
    // The counts are those of the last load, not the data source's current ones. If nothing has
    // been loaded yet the source is asked here, and it must then still hold its old contents.
    ensureLoaded();
    countsBeforeUpdate_.clear();
    for (const Section& s : sections_) countsBeforeUpdate_.push_back(static_cast<int64_t>(s.rowTops.size()) - 1);
    pending_ = Pending{};
}

void UITableView::endUpdates() {
    ORV_DCHECK_MAIN_THREAD();
    // An end without a matching begin is ignored, which keeps the depth from going below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) applyUpdates();
}

template <class F>
void UITableView::update(F&& record) {
    // Outside a batch this forms a batch of its own and is applied at once, so the data source has
    // to be changed before the call. Inside one, the change is only recorded.
    beginUpdates();
    record(pending_);
    endUpdates();
}

// These paths use the numbering after the update, as applyUpdates compares them with new sections
// and new row counts. The animation is not used, here or in the methods below.
void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.insertRows.insert(p.insertRows.end(), paths.begin(), paths.end()); });
}
// Paths to delete use the numbering before the update, whatever the order of calls within the
// batch.
void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.deleteRows.insert(p.deleteRows.end(), paths.begin(), paths.end()); });
}
void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.reloadRows.insert(p.reloadRows.end(), paths.begin(), paths.end()); });
}
// As with rows, inserted sections are numbered as after the update and deleted ones as before it.
void UITableView::insertSections(const std::vector<int64_t>& sections, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.insertSections.insert(p.insertSections.end(), sections.begin(), sections.end()); });
}
void UITableView::deleteSections(const std::vector<int64_t>& sections, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.deleteSections.insert(p.deleteSections.end(), sections.begin(), sections.end()); });
}
void UITableView::reloadSections(const std::vector<int64_t>& sections, UITableViewRowAnimation) {
    ORV_DCHECK_MAIN_THREAD();
    update([&](Pending& p) { p.reloadSections.insert(p.reloadSections.end(), sections.begin(), sections.end()); });
}

// Checks the changes against the data source's new counts (as the platform does), then moves
// the cells in view to their new rows; deleted and reloaded rows give their cells back.
void UITableView::applyUpdates() {
    // The record is emptied up front, so neither an exception nor a callback that starts another
    // update meets old entries.
    Pending p = std::move(pending_);
    pending_ = Pending{};
    const std::vector<int64_t>& old = countsBeforeUpdate_;
    const auto oldSections = static_cast<int64_t>(old.size());
    if (p.empty()) return;
    auto ds = dataSource();
    const int64_t newSections = ds ? ds->numberOfSectionsInTableView(*this) : 0;

    // Sets make a section named twice count once, which the arithmetic below relies on.
    std::set<int64_t> deletedSections(p.deleteSections.begin(), p.deleteSections.end());
    std::set<int64_t> insertedSections(p.insertSections.begin(), p.insertSections.end());
    for (int64_t s : p.reloadSections) {
        deletedSections.insert(s);
        insertedSections.insert(s);
    }
    // All checks come before the cells, the selection and the stored positions are touched, so a
    // throw leaves those as they were.
    for (int64_t s : deletedSections)
        if (s < 0 || s >= oldSections)
            throw std::logic_error("Invalid update: attempt to delete section " + std::to_string(s) +
                                   ", but there are only " + std::to_string(oldSections) +
                                   " sections before the update");
    for (int64_t s : insertedSections)
        if (s < 0 || s >= newSections)
            throw std::logic_error("Invalid update: attempt to insert section " + std::to_string(s) +
                                   ", but there are only " + std::to_string(newSections) +
                                   " sections after the update");
    if (newSections != oldSections - static_cast<int64_t>(deletedSections.size()) +
                           static_cast<int64_t>(insertedSections.size()))
        throw std::logic_error(
            "Invalid update: invalid number of sections. The number of sections contained in the "
            "table view after the update (" + std::to_string(newSections) +
            ") must be equal to the number of sections contained in the table view before the "
            "update (" + std::to_string(oldSections) + "), plus or minus the number of sections "
            "inserted or deleted (" + std::to_string(insertedSections.size()) + " inserted, " +
            std::to_string(deletedSections.size()) + " deleted).");

    // Old section -> new section for the sections that stay.
    std::vector<int64_t> sectionMap(static_cast<size_t>(oldSections), -1);
    {
        // Sections that stay fill the new numbers not taken by inserted ones, in order. With three
        // sections, deleting 0 and inserting 1 maps old 0, 1, 2 to -1, 0, 2.
        int64_t n = 0;
        for (int64_t o = 0; o < oldSections; ++o) {
            if (deletedSections.count(o)) continue;
            while (insertedSections.count(n)) ++n;
            sectionMap[o] = n++;
        }
    }
    // Per old section: old row -> new row (-1 for rows that go).
    std::vector<std::vector<int64_t>> rowMap(static_cast<size_t>(oldSections));
    for (int64_t o = 0; o < oldSections; ++o) {
        const int64_t ns = sectionMap[o];
        // Row changes inside a deleted or reloaded section are not looked at, since the whole
        // section is read anew.
        if (ns < 0) continue;
        std::set<int64_t> gone, added;
        for (const auto& ip : p.deleteRows)
            if (ip.section == o) gone.insert(ip.row);
        for (const auto& ip : p.reloadRows)
            if (ip.section == o) {
                // A reloaded row goes out and comes in under the same number. The count stays
                // equal, but the row gets no entry in the map, so its old cell is given back and a
                // new one is requested.
                gone.insert(ip.row);
                added.insert(ip.row);
            }
        for (const auto& ip : p.insertRows)
            if (ip.section == ns) added.insert(ip.row);
        // A section that stays implies a data source: without one newSections is 0, and the checks
        // above then pass only if every old section is deleted.
        const int64_t newRows = ds->tableViewNumberOfRowsInSection(*this, ns);
        for (int64_t r : gone)
            if (r < 0 || r >= old[o])
                throw std::logic_error("Invalid update: attempt to delete row " + std::to_string(r) +
                                       " from section " + std::to_string(o) + " which only contains " +
                                       std::to_string(old[o]) + " rows before the update");
        for (int64_t r : added)
            if (r < 0 || r >= newRows)
                throw std::logic_error("Invalid update: attempt to insert row " + std::to_string(r) +
                                       " into section " + std::to_string(ns) + ", but there are only " +
                                       std::to_string(newRows) + " rows in section " + std::to_string(ns) +
                                       " after the update");
        if (newRows != old[o] - static_cast<int64_t>(gone.size()) + static_cast<int64_t>(added.size()))
            throw std::logic_error(
                "Invalid update: invalid number of rows in section " + std::to_string(ns) +
                ". The number of rows contained in an existing section after the update (" +
                std::to_string(newRows) + ") must be equal to the number of rows contained in that "
                "section before the update (" + std::to_string(old[o]) + "), plus or minus the "
                "number of rows inserted or deleted from that section (" +
                std::to_string(added.size()) + " inserted, " + std::to_string(gone.size()) + " deleted).");
        auto& map = rowMap[o];
        map.assign(static_cast<size_t>(old[o]), -1);
        // The same filling as for sections: with four rows, deleting row 1 and inserting row 0
        // maps old 0, 1, 2, 3 to 1, -1, 2, 3.
        int64_t n = 0;
        for (int64_t r = 0; r < old[o]; ++r) {
            if (gone.count(r)) continue;
            while (added.count(n)) ++n;
            map[r] = n++;
        }
    }
    auto remap = [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
        if (ip.section < 0 || ip.section >= oldSections || sectionMap[ip.section] < 0) return std::nullopt;
        const auto& map = rowMap[ip.section];
        if (ip.row < 0 || ip.row >= static_cast<int64_t>(map.size()) || map[ip.row] < 0) return std::nullopt;
        return NSIndexPath{sectionMap[ip.section], map[ip.row]};
    };

    // Built as a separate map because new paths overlap old ones: when row 1 becomes row 2, the
    // old row 2 may not have been moved yet.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
    auto visible = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : visible) {
        if (auto to = remap(path)) moved.emplace(*to, cell);
        else recycle(path, cell);
    }
    visible_ = std::move(moved);
    std::vector<NSIndexPath> selected;
    // The selection follows its rows to their new numbers; deleted and reloaded rows drop out of
    // it.
    for (const auto& ip : selected_)
        if (auto to = remap(ip)) selected.push_back(*to);
    selected_ = std::move(selected);

    // The positions are read again from the data source right here; the cells that were kept get
    // their new frames in the next tile().
    computeGeometry();
    updateContentSize();
    setNeedsLayout();
}

// ---- selection -------------------------------------------------------------------------------

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    ORV_DCHECK_MAIN_THREAD();
    if (selected_.empty()) return std::nullopt;
    // selected_ is in order of selection, so the topmost selected row has to be searched for.
    return *std::min_element(selected_.begin(), selected_.end());
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    ORV_DCHECK_MAIN_THREAD();
    auto out = selected_;
    std::sort(out.begin(), out.end());
    return out;
}

void UITableView::setCellSelected(const NSIndexPath& path, bool selected) {
    // A row out of view has no cell to change; tile() sets the state when its cell appears.
    auto it = visible_.find(path);
    if (it != visible_.end()) it->second->setSelected(selected);
}

void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    // Selecting from code does not ask or tell the delegate. No path clears the whole selection,
    // while an invalid path below leaves it as it is.
    if (!indexPath) {
        for (const auto& p : selected_) setCellSelected(p, false);
        selected_.clear();
        return;
    }
    if (!isValid(*indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& p : selected_)
            if (p != *indexPath) setCellSelected(p, false);
        std::erase_if(selected_, [&](const NSIndexPath& p) { return p != *indexPath; });
    }
    if (std::find(selected_.begin(), selected_.end(), *indexPath) == selected_.end())
        selected_.push_back(*indexPath);
    setCellSelected(*indexPath, true);
    if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // A row that is not selected is left alone, and as with selecting from code the delegate is
    // not told.
    auto it = std::find(selected_.begin(), selected_.end(), indexPath);
    if (it == selected_.end()) return;
    selected_.erase(it);
    setCellSelected(indexPath, false);
}

void UITableView::tapRowAtIndexPath(const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (!allowsSelection_ || !isValid(indexPath)) return;
    // Any of the delegate calls below may release the table, so it is held until the end.
    auto keep = weak_from_this().lock();
    auto del = delegate();
    if (del && !del->tableViewShouldHighlightRowAtIndexPath(*this, indexPath)) return;
    const bool isSelected = std::find(selected_.begin(), selected_.end(), indexPath) != selected_.end();
    if (allowsMultipleSelection_ && isSelected) {
        // The delegate can answer with another path to deselect instead, or with none to refuse.
        auto target = del ? del->tableViewWillDeselectRowAtIndexPath(*this, indexPath) : indexPath;
        if (!target) return;
        deselectRowAtIndexPath(*target, false);
        if (del) del->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return;
    }
    auto target = del ? del->tableViewWillSelectRowAtIndexPath(*this, indexPath)
                      : std::optional<NSIndexPath>(indexPath);
    // Checked again because the delegate may have put a different path in place of the tapped one.
    if (!target || !isValid(*target)) return;
    if (!allowsMultipleSelection_) {
        // A copy, because deselecting removes entries from selected_ during the loop.
        auto previous = selected_;
        for (const auto& p : previous) {
            if (p == *target) continue;
            auto d = del ? del->tableViewWillDeselectRowAtIndexPath(*this, p) : std::optional<NSIndexPath>(p);
            // A refusal leaves the earlier row selected, so even a single-selection table can then
            // hold more than one.
            if (!d) continue;
            deselectRowAtIndexPath(*d, false);
            if (del) del->tableViewDidDeselectRowAtIndexPath(*this, *d);
        }
    }
    if (std::find(selected_.begin(), selected_.end(), *target) == selected_.end()) {
        selected_.push_back(*target);
        setCellSelected(*target, true);
    }
    // Also called when the row was already selected in a single-selection table, so a repeated tap
    // is reported each time.
    if (del) del->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    ensureLoaded();
    if (!isValid(indexPath)) return;
    const Rect row = rectForRowAtIndexPath(indexPath);
    const EdgeInsets& in = contentInset();
    const double height = bounds().size.height;
    const double y = contentOffset().y;
    double target = y;
    switch (position) {
        case UITableViewScrollPosition::Top: target = row.origin.y - in.top; break;
        case UITableViewScrollPosition::Bottom: target = rectGetMaxY(row) - height + in.bottom; break;
        case UITableViewScrollPosition::Middle:
            // Centres the row in the part of the view the insets leave free. A row centre at 522
            // in a height of 568 with insets 64 and 49 leaves 455, so the target is 522 - 64 -
            // 227.5 = 230.5.
            target = rectGetMidY(row) - in.top - (height - in.top - in.bottom) / 2;
            break;
        case UITableViewScrollPosition::None:
            // Moves only as far as needed to uncover the row, and not at all when it is already in
            // full view.
            if (row.origin.y < y + in.top) target = row.origin.y - in.top;
            else if (rectGetMaxY(row) > y + height - in.bottom) target = rectGetMaxY(row) - height + in.bottom;
            break;
    }
    // Rows near either end cannot always reach the wanted place; the limits keep the table from
    // scrolling past its content for them.
    target = std::clamp(target, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset(Point{contentOffset().x, target}, animated);
}

}  // namespace orv
