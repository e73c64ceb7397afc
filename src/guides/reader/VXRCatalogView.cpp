/*
 * Shows a numbered list of titles that can shrink to a one-row bar at the bottom of its view, or
 * open again with its rows flying into place. A row draws its content on a movable panel, so the
 * animations shift panels while the table keeps its own cell layout. setShow opens and collapses
 * the list around the selected row, whereas setShow2 slides rows sideways and fades them one after
 * another. Both depend on the shared selected index and shown flag, and both suspend the
 * application's touch events until their end step runs. Create the view through initWithFrame,
 * which connects the table to it.
 */
#include "guides/reader/VXRCatalogView.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/UIViewSetFrame.h"

namespace orv::guides {

namespace {

constexpr uint32_t kAccent = 0xF39C11;
constexpr uint32_t kBodyText = 0x606060;
constexpr uint32_t kSecondaryText = 0xA4A4A4;
constexpr const char* kCellId = "cellid";

// Clipping off for the view and everything below it: the panels fly outside their rows.
void unclipTree(orv::UIView& view) {
    view.setClipsToBounds(false);
    for (const auto& sub : view.subviews()) unclipTree(*sub);
}

}  // namespace

// ---- row -------------------------------------------------------------------------------------

VXRCatalogViewCell::VXRCatalogViewCell(const std::string& reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, reuseIdentifier) {
    // Clear, so that the white panels behind the table show through the rows.
    setBackgroundColor(orv::UIColor::clearColor());
    setFrame(orv::makeRect(0, 0, 320, VXRCatalogView::kRowHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    const auto& content = contentView();
    content->setFrame(bounds());
    // Number, title, underline and arrow all sit on this one panel. Moving it shifts the row's
    // whole look without touching the cell frame, which belongs to the table.
    titlePanel_ = std::make_shared<orv::UIView>(content->bounds());
    // The row is built 320 wide; the flexible size lets the panel follow when the table gives the
    // cell another width.
    titlePanel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    content->addSubview(titlePanel_);
    setClipsToBounds(false);
    content->setClipsToBounds(false);

    numberLbl_ = std::make_shared<orv::UILabel>();
    numberLbl_->setBackgroundColor(orv::UIColor::clearColor());
    numberLbl_->setFont(orv::UIFont::systemFontOfSize(10));
    titleLbl_ = std::make_shared<orv::UILabel>();
    titleLbl_->setBackgroundColor(orv::UIColor::clearColor());
    titleLbl_->setFont(orv::UIFont::systemFontOfSize(14));
    // Must come after both labels are created, because it colours both of them.
    highlight(false);
    double w = titlePanel_->bounds().size.width, h = titlePanel_->bounds().size.height;
    auto line = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("line_bg"));
    line->setFrame(orv::makeRect(0, h - 1, w, 1));
    // The flexible top margin keeps the line on the panel's lower edge when the height changes.
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    underLine_ = line;
    arrow_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("icon_arrow"));
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{numberLbl_, titleLbl_, underLine_, arrow_})
        titlePanel_->addSubview(v);
    orv::views::setRightCenter(arrow_.get(), orv::makePoint(w - 16, h / 2));
}

// Places the labels from their fitted sizes, so it has to run after their texts are set. With a
// number 20 wide, the title starts at 14 + 20 + 5 = 39. On a panel 44 high, a title 17 high gets y
// = 13.5, and a number 12 high gets 13.5 + 17 - 12 - 1 = 17.5, which ends it one point above the
// title's bottom.
void VXRCatalogViewCell::layout() {
    ORV_DCHECK_MAIN_THREAD();
    numberLbl_->sizeToFit();
    titleLbl_->sizeToFit();
    double h = titlePanel_->bounds().size.height;
    orv::Rect n = numberLbl_->frame();
    orv::Rect t = titleLbl_->frame();
    t.origin.x = 14 + n.size.width + 5;
    t.origin.y = (h - t.size.height) / 2;
    titleLbl_->setFrame(t);
    n.origin.x = 14;
    n.origin.y = t.origin.y + t.size.height - n.size.height - 1;
    numberLbl_->setFrame(n);
}

void VXRCatalogViewCell::highlight(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    titleLbl_->setTextColor(orv::UIColor::colorWithRGB(on ? kAccent : kBodyText));
    numberLbl_->setTextColor(orv::UIColor::colorWithRGB(on ? kAccent : kSecondaryText));
}

void VXRCatalogViewCell::setSelected(bool selected, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::setSelected(selected, animated);
    highlight(selected);
}

void VXRCatalogViewCell::setHighlighted(bool highlighted, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::setHighlighted(highlighted, animated);
    // A selected row keeps the accent colour when the touch on it ends; without the isSelected
    // test it would fall back to the plain colours.
    highlight(highlighted || isSelected());
}

// Style 1 shifts the panel a third of the width to the left, 2 a third to the right, and any other
// value puts it in place. At a width of 300 the x positions are -100, 100 and 0.
void VXRCatalogViewCell::setStyle(uint32_t style) {
    ORV_DCHECK_MAIN_THREAD();
    style_ = style;
    orv::Rect content = contentView()->bounds();
    double x = style == 1 ? -content.size.width / 3 : style == 2 ? content.size.width / 3 : 0;
    titlePanel_->setFrame(orv::makeRect(x, 0, content.size.width, content.size.height));
}

void VXRCatalogViewCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::prepareForReuse();
    // A recycled row may still have its panel where an animation left it, so the position is reset
    // before the row serves another title.
    titlePanel_->setFrame(bounds());
}

// ---- view ------------------------------------------------------------------------------------

VXRCatalogView::VXRCatalogView(const orv::Rect& frame) : orv::UIView(frame) {
    double w = frame.size.width, h = frame.size.height;
    // Both white panels start just outside the view, above and below it. They are added before the
    // table, so they lie behind the rows.
    bgViewTop_ = std::make_shared<orv::UIView>(orv::makeRect(0, -1, w, 1));
    bgViewTop_->setBackgroundColor(orv::UIColor::whiteColor());
    bgViewBottom_ = std::make_shared<orv::UIView>(orv::makeRect(0, h, w, 1));
    bgViewBottom_->setBackgroundColor(orv::UIColor::whiteColor());
    tableView_ = std::make_shared<orv::UITableView>(bounds(), orv::UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(orv::UIColor::clearColor());
    tableView_->setRowHeight(kRowHeight);
    addSubview(bgViewTop_);
    addSubview(bgViewBottom_);
    addSubview(tableView_);
}

// The table is connected here and not in the constructor, because a shared pointer to the view
// exists only once make_shared has returned. setShow and setShow2 also need the view to be owned
// by a shared pointer.
std::shared_ptr<VXRCatalogView> VXRCatalogView::initWithFrame(const orv::Rect& frame) {
    auto view = std::make_shared<VXRCatalogView>(frame);
    view->tableView_->setDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(view));
    view->tableView_->setDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(view));
    return view;
}

void VXRCatalogView::setTitles(std::vector<std::string> titles) {
    ORV_DCHECK_MAIN_THREAD();
    titles_ = std::move(titles);
    // The old index could point at a different title or past the end of the new list, so nothing
    // is selected after a change of titles.
    selectedIndex_ = -1;
    tableView_->reloadData();
}

void VXRCatalogView::setShowArrow(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    // Kept for rows built later; the loop below updates those already on screen. When called
    // inside an animation block, the alpha change is animated too.
    showArrow_ = on;
    for (const auto& cell : tableView_->visibleCells())
        if (auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(cell)) row->arrow()->setAlpha(on ? 1 : 0);
}

orv::EdgeInsets VXRCatalogView::contentInset() const {
    ORV_DCHECK_MAIN_THREAD();
    return tableView_->contentInset();
}
void VXRCatalogView::setContentInset(const orv::EdgeInsets& insets) {
    ORV_DCHECK_MAIN_THREAD();
    tableView_->setContentInset(insets);
}

void VXRCatalogView::setHide() {
    double w = bounds().size.width, h = bounds().size.height;
    // The table becomes a single row high at the lower edge, and the offset then scrolls the
    // selected row into that slot: index 3 gives an offset of 3 * kRowHeight.
    tableView_->setFrame(orv::makeRect(0, h - kRowHeight, w, kRowHeight));
    if (validIndex()) tableView_->setContentOffset(orv::makePoint(0, selectedIndex_ * kRowHeight));
    // Collapsed, the bar lets touches through to the reader below.
    setUserInteractionEnabled(false);
}

void VXRCatalogView::setExpanded() {
    tableView_->setFrame(bounds());
    // Lays the table out at its full size first, so that the scroll below works with the new
    // height and not with that of the collapsed bar.
    tableView_->layoutIfNeeded();
    if (validIndex())
        tableView_->scrollToRowAtIndexPath(orv::NSIndexPath::indexPathForRow(selectedIndex_, 0),
                                           orv::UITableViewScrollPosition::Middle, false);
    // Creates the cells at the new scroll position, since the steps that follow in setShow work on
    // visible rows.
    tableView_->layoutIfNeeded();
    setUserInteractionEnabled(true);
}

// Moves the panels of the visible rows, not the cells. When hidden, rows before the selected one
// go above the view, later ones below it, and the selected one to the bar at the lower edge. With
// index -1 every row counts as later and leaves downwards.
void VXRCatalogView::setCellsHidden(bool hidden) {
    double w = bounds().size.width, h = bounds().size.height;
    for (const auto& path : tableView_->indexPathsForVisibleRows()) {
        auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(tableView_->cellForRowAtIndexPath(path));
        if (!row) continue;
        unclipTree(*row);
        orv::Rect target;
        if (!hidden) {
            target = orv::makeRect(0, 0, w, kRowHeight);
        } else {
            orv::Rect place = path.row < selectedIndex_    ? orv::makeRect(0, -kRowHeight, w, kRowHeight)
                              : path.row > selectedIndex_ ? orv::makeRect(0, h, w, kRowHeight)
                                                          : orv::makeRect(0, h - kRowHeight, w, kRowHeight);
            // The target is given in this view's coordinates, but the panel is placed in its
            // cell's content view. In a view 480 high, a selected row whose content starts at y =
            // 200 gets a panel y of 280 - kRowHeight.
            target = row->contentView()->convertRectFromView(place, this);
        }
        row->titlePanel()->setFrame(target);
    }
}

// Opened, the two white panels meet at the top edge of the selected row and together cover the
// view: with that row at y = 200 in a height of 480, they span 0 to 200 and 200 to 480. Collapsed,
// the lower one is the background of the bar and the upper one is out of sight.
void VXRCatalogView::setPanelHidden(bool hidden) {
    double w = bounds().size.width, h = bounds().size.height;
    std::shared_ptr<orv::UITableViewCell> current;
    if (validIndex()) current = tableView_->cellForRowAtIndexPath(orv::NSIndexPath::indexPathForRow(selectedIndex_, 0));
    if (hidden) {
        bgViewTop_->setFrame(orv::makeRect(0, -1, w, 1));
        bgViewBottom_->setFrame(orv::makeRect(0, h - kRowHeight, w, kRowHeight));
    } else {
        // Without a cell for the selected row the rectangle is empty, so the upper panel gets no
        // height and the lower one fills the view.
        orv::Rect r = current ? current->convertRectToView(current->bounds(), this) : orv::Rect{};
        bgViewTop_->setFrame(orv::makeRect(0, 0, w, r.origin.y));
        bgViewBottom_->setFrame(orv::makeRect(0, r.origin.y, w, h - r.origin.y));
    }
    if (current) current->setSelected(!hidden);
}

void VXRCatalogView::setShow(bool show, int64_t index, double animationTime) {
    ORV_DCHECK_MAIN_THREAD();
    // A repeated call with the same state and index does nothing, so it neither restarts the
    // animation nor suspends touches again.
    if (show == show_ && index == selectedIndex_) return;
    show_ = show;
    // Both fields are set before the helpers run: these place rows and panels by the index, and
    // showAnimatedEnd decides by the flag whether to collapse.
    selectedIndex_ = index;
    animating_ = true;
    orv::UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    // The table must have its full size and its rows before their panels can be moved. When
    // hiding, it keeps that size until showAnimatedEnd, so the rows can be seen leaving.
    if (show) setExpanded();
    std::weak_ptr<VXRCatalogView> weak = std::static_pointer_cast<VXRCatalogView>(shared_from_this());
    if (animationTime <= 0) {
        setShowArrow(show);
        setPanelHidden(!show);
        setCellsHidden(!show);
        showAnimatedEnd();
        return;
    }
    // Puts rows and panels in the opposite state without animation, giving the block below a start
    // to move from.
    setCellsHidden(show);
    setPanelHidden(show);
    orv::UIView::animateWithDuration(
        animationTime,
        [weak, show] {
            if (auto self = weak.lock()) {
                self->setShowArrow(show);
                self->setPanelHidden(!show);
                self->setCellsHidden(!show);
            }
        },
        [weak](bool) {
            // The view may be gone by the time the animation ends. Touches must be released even
            // then, or the whole application would stay without input.
            if (auto self = weak.lock()) self->showAnimatedEnd();
            else orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
        });
}

// Rows enter from the left and leave to the right, starting with the row at index and spreading
// outwards. The table's frame and the white panels are left alone; the view as a whole turns
// transparent at the end of hiding. On hiding, index sets only the delays and leaves the selection
// as it was.
void VXRCatalogView::setShow2(bool show, int64_t index, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    constexpr double kRowStep = 0.02, kRowSeconds = 0.2;
    show_ = show;
    animating_ = true;
    orv::UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    // An earlier hide left the view at alpha 0, which would make the row animations invisible.
    setAlpha(1);
    if (show) {
        selectedIndex_ = index;
        if (validIndex())
            tableView_->selectRowAtIndexPath(orv::NSIndexPath::indexPathForRow(index, 0), false,
                                             orv::UITableViewScrollPosition::Middle);
        for (const auto& cell : tableView_->visibleCells())
            if (auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(cell)) {
                row->setStyle(1);
                row->titlePanel()->setAlpha(0);
            }
    }
    double longest = 0;
    for (const auto& cell : tableView_->visibleCells()) {
        auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(cell);
        auto path = tableView_->indexPathForCell(cell.get());
        if (!row || !path) continue;
        // The delay grows with the distance from index: with index 5, row 2 waits 3 * 0.02 = 0.06
        // seconds.
        const double delay = static_cast<double>(std::llabs(index - path->row)) * kRowStep;
        longest = std::max(longest, delay);
        auto place = [row, show] {
            row->setStyle(show ? 0 : 2);
            row->titlePanel()->setAlpha(show ? 1 : 0);
        };
        if (animated)
            orv::UIView::animateWithDuration(kRowSeconds, delay, orv::UIViewAnimationOptionCurveEaseInOut, place, {});
        else
            place();
    }
    std::weak_ptr<VXRCatalogView> weak = std::static_pointer_cast<VXRCatalogView>(shared_from_this());
    // Runs once for all rows. The weak pointer lets the view go away in the meantime, while the
    // release of touches lies outside the check and happens regardless.
    auto end = [weak, show] {
        if (auto self = weak.lock()) {
            self->setAlpha(show ? 1 : 0);
            self->animating_ = false;
        }
        orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    };
    if (animated)
        orv::RunLoop::main().postDelayed(longest + kRowSeconds, end);
    else
        end();
}

// Last step of setShow, with or without animation; it balances the suspension of touches begun
// there.
void VXRCatalogView::showAnimatedEnd() {
    if (!show_) {
        for (const auto& cell : tableView_->visibleCells())
            if (auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(cell))
                row->titlePanel()->setFrame(row->contentView()->bounds());
        setHide();
    }
    animating_ = false;
    orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
}

int64_t VXRCatalogView::tableViewNumberOfRowsInSection(orv::UITableView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(titles_.size());
}

std::shared_ptr<orv::UITableViewCell> VXRCatalogView::tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                     const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto row = std::dynamic_pointer_cast<VXRCatalogViewCell>(table.dequeueReusableCellWithIdentifier(kCellId));
    if (!row) row = std::make_shared<VXRCatalogViewCell>(kCellId);
    // An index past the titles gives an empty text instead of reading outside the list.
    row->titleLbl()->setText(path.row < static_cast<int64_t>(titles_.size()) ? titles_[path.row] : std::string());
    char number[24];
    // Numbers count from one and have at least two digits: row 0 shows "01.", row 11 "12." and row
    // 99 "100.".
    std::snprintf(number, sizeof number, "%02d.", static_cast<int>(path.row + 1));
    row->numberLbl()->setText(number);
    row->arrow()->setAlpha(showArrow_ ? 1 : 0);
    row->layout();
    // The last row has no line beneath it. This is set on every pass because a recycled row may
    // come from another position.
    row->underLine()->setHidden(path.row + 1 == static_cast<int64_t>(titles_.size()));
    return row;
}

void VXRCatalogView::tableViewWillDisplayCell(orv::UITableView&, orv::UITableViewCell& cell,
                                              const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // Selection is worked out afresh from the view's own state, so a recycled cell does not bring
    // along the colour of its former row. While collapsed, no row is shown as selected.
    cell.setSelected(show_ && path.row == selectedIndex_);
}

void VXRCatalogView::tableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // Stored before the delegate is told, so that the delegate already finds the new index. If it
    // then calls setShow with this index, the call takes effect only when the shown state changes.
    selectedIndex_ = path.row;
    if (auto d = delegate()) d->VXRCatalogView_didSelectIndex(*this, static_cast<uint32_t>(path.row));
}

}  // namespace orv::guides
