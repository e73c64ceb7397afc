/*
 * Shows a scrolling grid of cells, headers and footers, keeping views just for the elements that
 * meet the bounds. Work is put off through flags: needsReload_ makes ensureCounts() ask the data
 * source for its counts, needsPrepare_ makes ensurePrepared() run the layout, and tile() then
 * matches the shown views to the layout's attributes. Views that leave go into pools by kind and
 * identifier, from which the data source dequeues them again. Selection is held as index paths in
 * selected_, apart from the cells, so it outlives their recycling.
 */
#include "platform/ui/UICollectionView.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/foundation/ThreadCheck.h"

namespace orv {

// ---- cells -----------------------------------------------------------------------------------

UICollectionViewCell::UICollectionViewCell(const Rect& frame)
    : UICollectionReusableView(frame), contentView_(std::make_shared<UIView>(Rect{Point{0, 0}, frame.size})) {
    // Without a colour of its own, the content view lets the background views behind it show
    // through.
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    // From back to front the order is background, selected background, content. It holds whichever
    // is set first, as a background view set later goes in at 0 and pushes this one up to 1.
    if (selectedBackgroundView_) insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    // The new view has to take on the cell's present state at once, or it would show on a cell
    // that is neither selected nor highlighted.
    updateSelectedBackground();
    setNeedsLayout();
}

void UICollectionViewCell::updateSelectedBackground() {
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void UICollectionViewCell::setSelected(bool selected) {
    ORV_DCHECK_MAIN_THREAD();
    selected_ = selected;
    updateSelectedBackground();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    highlighted_ = highlighted;
    updateSelectedBackground();
}

// Clears what the cell's former item left behind. tile() later sets the selection from selected_,
// but it doesn't touch the highlight, so that has to be cleared here.
void UICollectionViewCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    setHighlighted(false);
    setSelected(false);
}

void UICollectionViewCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    contentView_->setFrame(b);
}

// ---- layouts ---------------------------------------------------------------------------------

void UICollectionViewLayout::invalidateLayout() {
    ORV_DCHECK_MAIN_THREAD();
    // Only marks the work: the old frames stay until the next ensurePrepared(), and several calls
    // before that cost a single prepareLayout(). A layout that isn't attached to a grid has
    // nothing to mark.
    if (auto grid = collectionView()) {
        grid->needsPrepare_ = true;
        grid->setNeedsLayout();
    }
}

namespace {

// The flow layout works along the scrolling direction ("along") and across it; these turn
// its sizes and insets into that frame and back.
struct Axes {
    bool vertical;
    double along(const Size& s) const { return vertical ? s.height : s.width; }
    double across(const Size& s) const { return vertical ? s.width : s.height; }
    // With vertical scrolling, rect(100, 10, 50, 80) gives x 10, y 100, width 80 and height 50;
    // with horizontal scrolling it gives x 100, y 10, width 50 and height 80.
    Rect rect(double alongPos, double acrossPos, double alongLen, double acrossLen) const {
        return vertical ? makeRect(acrossPos, alongPos, acrossLen, alongLen)
                        : makeRect(alongPos, acrossPos, alongLen, acrossLen);
    }
};

// The comparisons are strict, so rectangles that merely touch don't meet: a cell that starts at y
// 480 isn't wanted for bounds that end at 480.
bool intersects(const Rect& a, const Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

}  // namespace

// Works out all frames in one pass, with along as the running position in the scrolling direction:
// header, leading inset, lines, trailing inset and footer of each section in turn. The later
// lookups just read the result, so a change of counts, sizes or direction shows after the next
// run.
void UICollectionViewFlowLayout::prepareLayout() {
    ORV_DCHECK_MAIN_THREAD();
    sections_.clear();
    contentSize_ = Size{0, 0};
    auto grid = collectionView();
    if (!grid) return;
    // Null when the delegate doesn't implement the flow methods; the layout's own properties then
    // serve for all sections. A delegate that does may still answer nullopt for a single value.
    auto flow = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(grid->delegate());
    const Size box = grid->bounds().size;
    // Kept for shouldInvalidateLayoutForBoundsChange(), which compares new bounds with the size
    // these frames were made for.
    preparedFor_ = box;
    const Axes ax{direction_ == UICollectionViewScrollDirection::Vertical};
    const double crossLength = ax.across(box);

    double along = 0;
    const int64_t sectionCount = grid->numberOfSections();
    sections_.reserve(static_cast<size_t>(sectionCount));
    for (int64_t s = 0; s < sectionCount; ++s) {
        SectionLayout sec;
        std::optional<EdgeInsets> insetAnswer;
        std::optional<double> lineAnswer, itemAnswer;
        std::optional<Size> headerAnswer, footerAnswer;
        if (flow) {
            insetAnswer = flow->collectionViewLayoutInsetForSectionAtIndex(*grid, *this, s);
            lineAnswer = flow->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*grid, *this, s);
            itemAnswer = flow->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*grid, *this, s);
            headerAnswer = flow->collectionViewLayoutReferenceSizeForHeaderInSection(*grid, *this, s);
            footerAnswer = flow->collectionViewLayoutReferenceSizeForFooterInSection(*grid, *this, s);
        }
        const EdgeInsets in = insetAnswer.value_or(sectionInset_);
        const double lineSpacing = lineAnswer.value_or(lineSpacing_);
        const double itemSpacing = itemAnswer.value_or(itemSpacing_);
        const double headerLength = ax.along(headerAnswer.value_or(headerSize_));
        const double footerLength = ax.along(footerAnswer.value_or(footerSize_));

        // A header or footer spans the section across, in front of its items.
        auto supplementary = [&](const std::string& kind, double length) {
            // The lambda captures along by reference and moves it on, so it must be called exactly
            // where the header or footer belongs in the sequence. The index path has item 0, and
            // callers look the view up under that path.
            UICollectionViewLayoutAttributes a;
            a.category = UICollectionViewLayoutAttributes::Category::SupplementaryView;
            a.elementKind = kind;
            a.indexPath = NSIndexPath::indexPathForItem(0, s);
            a.frame = ax.rect(along, 0, length, crossLength);
            a.zIndex = 10;
            along += length;
            return a;
        };
        // A length of 0 makes no header at all, so the lookup for it answers nullopt and the data
        // source isn't asked for a view.
        if (headerLength > 0) sec.header = supplementary(UICollectionElementKindSectionHeader, headerLength);

        const int64_t count = grid->numberOfItemsInSection(s);
        // A section without items adds neither insets nor line spacing, just its header and
        // footer.
        if (count > 0) {
            const double before = ax.vertical ? in.top : in.left;
            const double after = ax.vertical ? in.bottom : in.right;
            const double crossStart = ax.vertical ? in.left : in.top;
            const double crossEnd = ax.vertical ? in.right : in.bottom;
            // The floor of 0 covers insets wider than the grid; each line then takes a single
            // item, unless the items and their spacing have no extent across.
            const double room = std::max(0.0, crossLength - crossStart - crossEnd);
            std::vector<Size> sizes(static_cast<size_t>(count), itemSize_);
            if (flow)
                for (int64_t i = 0; i < count; ++i)
                    if (auto size = flow->collectionViewLayoutSizeForItemAtIndexPath(
                            *grid, *this, NSIndexPath::indexPathForItem(i, s)))
                        sizes[static_cast<size_t>(i)] = *size;

            along += before;
            int64_t first = 0;
            bool firstLine = true;
            while (first < count) {
                // As many items as fit across, at least one.
                int64_t end = first + 1;
                // The first item is taken without a test, so an item wider than the room still
                // gets a line and the outer loop always moves on.
                double used = ax.across(sizes[static_cast<size_t>(first)]);
                while (end < count) {
                    const double next = used + itemSpacing + ax.across(sizes[static_cast<size_t>(end)]);
                    // With a room of 300, items 90 wide and a spacing of 10, the line grows 90,
                    // 190, 290 and stops before 390, at three items. The small tolerance keeps a
                    // rounding error in the sum from pushing the last item of an exact fit to the
                    // next line.
                    if (next > room + 1e-9) break;
                    used = next;
                    ++end;
                }
                double lineLength = 0;
                double itemsAcross = 0;
                for (int64_t i = first; i < end; ++i) {
                    lineLength = std::max(lineLength, ax.along(sizes[static_cast<size_t>(i)]));
                    itemsAcross += ax.across(sizes[static_cast<size_t>(i)]);
                }
                // Spacing goes between lines only, not before the first or after the last, where
                // the section insets stand.
                if (!firstLine) along += lineSpacing;
                firstLine = false;
                // The items of a full line spread over the whole line, the free room shared
                // out between them; an item alone in a line it fills by itself is centred. The
                // last line, when the items ran out before the room did, keeps the columns of a
                // full line of its items from the start edge, so that it leaves no gap between
                // its items nor at the line's start.
                const int64_t n = end - first;
                const double firstAcross = ax.across(sizes[static_cast<size_t>(first)]);
                // Stays 1 for lines before the last, so that n < fullCount can't hold there and
                // they take the centring or spreading branch.
                int64_t fullCount = 1;
                // Judges a full line by the first item's size: a room of 300, items of 90 and a
                // spacing of 10 give 310 / 100, so 3 columns. The test for a size above 0 keeps
                // the division from meeting a zero when the spacing is 0 too.
                if (end == count && firstAcross > 0)
                    fullCount = std::max<int64_t>(1, static_cast<int64_t>((room + itemSpacing + 1e-9) / (firstAcross + itemSpacing)));
                double gap = 0;
                double cross = crossStart;
                // With two items left for those 3 columns, the gap is max(10, (300 - 270) / 2) =
                // 15, the same as in a full line, so the items sit at 0 and 105 under the columns
                // above. Neither division meets a zero: fullCount is at least 2 in the first
                // branch, and n at least 2 in the last. A lone item wider than the room gets a
                // negative shift and hangs over equally on both sides.
                if (n < fullCount) gap = std::max(itemSpacing, (room - firstAcross * static_cast<double>(fullCount)) /
                                                                   static_cast<double>(fullCount - 1));
                else if (n == 1) cross = crossStart + (room - itemsAcross) / 2;
                else gap = std::max(itemSpacing, (room - itemsAcross) / static_cast<double>(n - 1));
                for (int64_t i = first; i < end; ++i) {
                    const Size& size = sizes[static_cast<size_t>(i)];
                    UICollectionViewLayoutAttributes a;
                    a.indexPath = NSIndexPath::indexPathForItem(i, s);
                    // Items shorter than their line sit in its middle.
                    a.frame = ax.rect(along + (lineLength - ax.along(size)) / 2, cross, ax.along(size),
                                      ax.across(size));
                    sec.items.push_back(a);
                    cross += ax.across(size) + gap;
                }
                // The line is as long as its longest item, so the next line starts clear of all
                // items in this one.
                along += lineLength;
                first = end;
            }
            along += after;
        }

        if (footerLength > 0) sec.footer = supplementary(UICollectionElementKindSectionFooter, footerLength);
        sections_.push_back(std::move(sec));
    }
    // Across the scrolling direction the content is exactly as large as the grid, so the layout
    // itself gives no reason to scroll that way.
    contentSize_ = ax.vertical ? Size{box.width, along} : Size{along, box.height};
}

// Goes through all elements, without a search by position, and returns them section by section as
// header, items, footer. tile() makes missing views in this order.
std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<UICollectionViewLayoutAttributes> out;
    for (const auto& sec : sections_) {
        if (sec.header && intersects(sec.header->frame, rect)) out.push_back(*sec.header);
        for (const auto& a : sec.items)
            if (intersects(a.frame, rect)) out.push_back(a);
        if (sec.footer && intersects(sec.footer->frame, rect)) out.push_back(*sec.footer);
    }
    return out;
}

// Paths outside the prepared frames give nullopt instead of reading past the vectors. The dequeue
// and scroll methods lean on this for paths that the layout doesn't know.
std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) const {
    ORV_DCHECK_MAIN_THREAD();
    if (indexPath.section < 0 || indexPath.section >= static_cast<int64_t>(sections_.size())) return std::nullopt;
    const auto& items = sections_[static_cast<size_t>(indexPath.section)].items;
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int64_t>(items.size())) return std::nullopt;
    return items[static_cast<size_t>(indexPath.item())];
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    ORV_DCHECK_MAIN_THREAD();
    if (indexPath.section < 0 || indexPath.section >= static_cast<int64_t>(sections_.size())) return std::nullopt;
    const auto& sec = sections_[static_cast<size_t>(indexPath.section)];
    if (kind == UICollectionElementKindSectionHeader) return sec.header;
    if (kind == UICollectionElementKindSectionFooter) return sec.footer;
    return std::nullopt;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
    ORV_DCHECK_MAIN_THREAD();
    const Axes ax{direction_ == UICollectionViewScrollDirection::Vertical};
    // Only the extent across decides how items fall into lines. In a vertical grid, going from
    // 320x480 to 320x568 keeps the frames, while turning to 480x320 needs new ones.
    return ax.across(newBounds.size) != ax.across(preparedFor_);
}

// ---- the grid --------------------------------------------------------------------------------

UICollectionView::UICollectionView(const Rect& frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame), layout_(std::move(layout)) {
    // The other methods use layout_ without a null check, so null is refused here and in
    // setCollectionViewLayout().
    if (!layout_) throw std::logic_error("UICollectionView must be initialised with a layout");
}

UICollectionView::~UICollectionView() = default;

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    ORV_DCHECK_MAIN_THREAD();
    if (!layout) throw std::logic_error("UICollectionView needs a layout");
    layout_ = std::move(layout);
    // The shown cells stay; the next tile() moves those that the new layout still wants to their
    // new frames and recycles the rest.
    needsPrepare_ = true;
    setNeedsLayout();
}

void UICollectionView::setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource) {
    ORV_DCHECK_MAIN_THREAD();
    dataSource_ = std::move(dataSource);
    // The counts aren't asked for here but by the next ensureCounts(), from a query or a layout
    // pass.
    needsReload_ = true;
    setNeedsLayout();
}

void UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
    ORV_DCHECK_MAIN_THREAD();
    gridDelegate_ = delegate;
    std::weak_ptr<UIScrollViewDelegate> scroll = delegate.lock();
    // The same object also serves as the scroll view's delegate, so the base class has to be told
    // as well; gridDelegate_ keeps the wider type for the grid's own calls.
    UIScrollView::setDelegate(scroll);
    // A flow layout takes sizes and spacings from the delegate, so frames made with the former one
    // no longer count.
    needsPrepare_ = true;
    setNeedsLayout();
}

void UICollectionView::setBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

// Registering an identifier again replaces the factory for new views; views already in the pool
// are still handed out first.
void UICollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    ORV_DCHECK_MAIN_THREAD();
    cellFactories_[identifier] = std::move(factory);
}

void UICollectionView::registerSupplementaryFactory(const std::string& kind, const std::string& identifier,
                                                    CellFactory factory) {
    ORV_DCHECK_MAIN_THREAD();
    supplementaryFactories_[{kind, identifier}] = std::move(factory);
}

// Hands out the view pooled last under the key, or has the factory make one. A pooled view is
// reset by prepareForReuse() before the data source gets it, so what the data source sets
// afterwards stays.
std::shared_ptr<UICollectionReusableView> UICollectionView::dequeue(const std::string& poolKey,
                                                                    const CellFactory& factory,
                                                                    const std::string& identifier,
                                                                    const Rect& frame) {
    auto& pooled = pool_[poolKey];
    if (!pooled.empty()) {
        auto view = std::move(pooled.back());
        pooled.pop_back();
        view->prepareForReuse();
        // As a new one, it comes already in its place, so that the data source lays it out
        // at its own size.
        if (frame.size.width > 0 || frame.size.height > 0) view->setFrame(frame);
        return view;
    }
    auto view = factory(frame);
    if (!view) throw std::logic_error("the class registered for \"" + identifier + "\" made no view");
    // The key marks the view as one of the pool's own; recycle() reads it to find the way back.
    view->reuseIdentifier_ = identifier;
    view->poolKey_ = poolKey;
    return view;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto factory = cellFactories_.find(identifier);
    if (factory == cellFactories_.end())
        throw std::logic_error("could not dequeue a cell with identifier \"" + identifier +
                               "\": no class is registered for it");
    // A path without attributes leaves the frame empty: a new cell is then made at that size,
    // while a pooled one keeps the frame it had.
    Rect frame{};
    if (auto a = layout_->layoutAttributesForItemAtIndexPath(indexPath)) frame = a->frame;
    // The key starts with the kind, here "cell", so a cell and a header registered under the same
    // identifier never share a pool.
    auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(dequeue("cell\n" + identifier, factory->second,
                                                                        identifier, frame));
    if (!cell) throw std::logic_error("the class registered for \"" + identifier + "\" is not a cell");
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto factory = supplementaryFactories_.find({kind, identifier});
    if (factory == supplementaryFactories_.end())
        throw std::logic_error("could not dequeue a view of kind " + kind + " with identifier \"" + identifier +
                               "\": no class is registered for it");
    Rect frame{};
    if (auto a = layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath)) frame = a->frame;
    return dequeue(kind + "\n" + identifier, factory->second, identifier, frame);
}

size_t UICollectionView::reusableViewCount() const {
    ORV_DCHECK_MAIN_THREAD();
    size_t n = 0;
    for (const auto& [key, views] : pool_) n += views.size();
    return n;
}

void UICollectionView::recycle(const std::shared_ptr<UICollectionReusableView>& view) {
    view->removeFromSuperview();
    // A view that the data source made itself has no key, so it is let go here rather than pooled.
    if (!view->poolKey_.empty()) pool_[view->poolKey_].push_back(view);
}

void UICollectionView::recycleCell(const NSIndexPath& path, const std::shared_ptr<UICollectionViewCell>& cell) {
    // The delegate is told first, while the cell still hangs in the grid and isn't yet up for
    // reuse.
    if (auto del = delegate()) del->collectionViewDidEndDisplayingCell(*this, *cell, path);
    recycle(cell);
}

// A data source may hold on to a view and return it without dequeuing it. If that view stayed in
// its pool while shown, a later dequeue would hand it out for a second item and pull it away from
// the first.
void UICollectionView::forgetPooled(const std::shared_ptr<UICollectionReusableView>& view) {
    auto it = pool_.find(view->poolKey_);
    if (it == pool_.end()) return;
    auto& views = it->second;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void UICollectionView::recycleAll() {
    // The map is emptied before the delegate hears of any cell, so a callback that calls into the
    // grid can't change the container this loop walks. The clear() is there because a moved-from
    // container isn't guaranteed to be empty.
    auto visible = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : visible) recycleCell(path, cell);
    auto shown = std::move(shownSupplementary_);
    shownSupplementary_.clear();
    for (auto& [key, view] : shown) recycle(view);
}

// ---- data ------------------------------------------------------------------------------------

void UICollectionView::ensureCounts() {
    if (!needsReload_) return;
    // Cleared before the data source is asked, so that a question for counts from within its
    // answer doesn't start the whole round again. Such a question sees just the sections counted
    // so far.
    needsReload_ = false;
    // New counts mean new frames, so a reload brings a new layout run with it.
    needsPrepare_ = true;
    counts_.clear();
    auto ds = dataSource();
    if (!ds) return;
    // Negative answers count as 0, here and for the items below, since the counts are later cast
    // to size_t to reserve memory.
    const int64_t sections = std::max<int64_t>(0, ds->numberOfSectionsInCollectionView(*this));
    counts_.reserve(static_cast<size_t>(sections));
    for (int64_t s = 0; s < sections; ++s)
        counts_.push_back(std::max<int64_t>(0, ds->collectionViewNumberOfItemsInSection(*this, s)));
}

void UICollectionView::ensurePrepared() {
    // Counts come first, as they may set needsPrepare_, which is tested next.
    ensureCounts();
    if (!needsPrepare_) return;
    // Cleared before the run, so that queries from the delegate during prepareLayout() don't start
    // it again, and an invalidation made meanwhile isn't lost.
    needsPrepare_ = false;
    // The layout reads the grid through this pointer, so it has to be set before prepareLayout().
    // shared_from_this() needs a shared_ptr that owns the grid, so this can't run from the
    // constructor.
    layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

// Brings the shown views up to date right away. The queries for shown views call it, so they
// answer correctly just after a reload, before the next layout pass.
void UICollectionView::refresh() {
    ensurePrepared();
    tile();
}

int64_t UICollectionView::numberOfSections() {
    ORV_DCHECK_MAIN_THREAD();
    ensureCounts();
    return static_cast<int64_t>(counts_.size());
}

int64_t UICollectionView::numberOfItemsInSection(int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    ensureCounts();
    if (section < 0 || section >= static_cast<int64_t>(counts_.size())) return 0;
    return counts_[static_cast<size_t>(section)];
}

// A section out of range counts 0 items, so it fails the second test without a check of its own.
bool UICollectionView::isValid(const NSIndexPath& p) {
    return p.item() >= 0 && p.item() < numberOfItemsInSection(p.section);
}

// A full reset that drops the shown views and the selection as well. The update methods below go
// through reloadKeepingSelection() instead.
void UICollectionView::reloadData() {
    ORV_DCHECK_MAIN_THREAD();
    recycleAll();
    for (const auto& p : selected_) setItemSelected(p, false);
    selected_.clear();
    needsReload_ = true;
    setNeedsLayout();
}

void UICollectionView::reloadKeepingSelection() {
    // Within a batch nothing is done yet; performBatchUpdates() calls this once more when the
    // batch is over.
    if (batchDepth_ > 0) return;
    recycleAll();
    needsReload_ = true;
    // Asks for the counts before the filter runs, so the data source isn't called in the middle of
    // changing selected_. Selection goes by position: when a section shrinks from 5 items to 4,
    // item 4 is dropped from it and item 3 stays.
    ensureCounts();
    std::erase_if(selected_, [&](const NSIndexPath& p) { return !isValid(p); });
    setNeedsLayout();
}

// The argument goes unused here and in the five methods below: all shown views are recycled and
// all counts asked for again. Outside a batch the counts are read during the call, so the data
// source must hold the changed data before it.
void UICollectionView::reloadSections(const std::vector<int64_t>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}
void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}
void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}
void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}
void UICollectionView::insertSections(const std::vector<int64_t>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}
void UICollectionView::deleteSections(const std::vector<int64_t>&) {
    ORV_DCHECK_MAIN_THREAD();
    reloadKeepingSelection();
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates,
                                           const std::function<void(bool)>& completion) {
    ORV_DCHECK_MAIN_THREAD();
    // A depth rather than a flag, so batches can nest: the end of an inner one still finds the
    // depth above 0 and leaves the reload to the outermost.
    ++batchDepth_;
    try {
        if (updates) updates();
    } catch (...) {
        // If the depth stayed raised after an exception, later updates would be taken for part of
        // a batch and never reload.
        --batchDepth_;
        throw;
    }
    --batchDepth_;
    reloadKeepingSelection();
    // Runs at once, with true, since nothing is animated; the views follow with the next layout
    // pass or query.
    if (completion) completion(true);
}

// ---- layout ----------------------------------------------------------------------------------

void UICollectionView::setBounds(const Rect& newBounds) {
    ORV_DCHECK_MAIN_THREAD();
    // Copied rather than held by reference, as the base call changes the bounds it is compared
    // with.
    const Rect before = bounds();
    UIScrollView::setBounds(newBounds);
    const Rect& now = bounds();
    if (now.size.width != before.size.width || now.size.height != before.size.height) {
        // A new size may need new frames, and the layout decides that. A new origin, which is what
        // scrolling changes, needs only tile(), so scrolling doesn't run the layout again.
        if (layout_->shouldInvalidateLayoutForBoundsChange(now)) needsPrepare_ = true;
        setNeedsLayout();
    } else if (now.origin.x != before.origin.x || now.origin.y != before.origin.y) {
        setNeedsLayout();
    }
}

void UICollectionView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // Data source and delegate are called below and may drop the last outside reference to the
    // grid; this one keeps it alive until the end.
    auto keep = weak_from_this().lock();
    ensurePrepared();
    // The bounds' origin moves with scrolling, so setting the frame on each pass keeps the
    // background in place behind the moving cells.
    if (backgroundView_) backgroundView_->setFrame(bounds());
    tile();
}

void UICollectionView::tile() {
    // The callbacks below may call queries such as visibleCells(), which come back here through
    // refresh(). A nested run would change the maps while this one walks them, so it returns and
    // the query sees the state so far.
    if (tiling_) return;
    tiling_ = true;
    struct Done {
        bool& flag;
        // The destructor resets the flag on an exception too, for instance when the data source
        // returns no cell; otherwise the grid would never tile again.
        ~Done() { flag = false; }
    } done{tiling_};

    const auto wanted = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<NSIndexPath> cells;
    std::set<SupplementaryKey> supplementary;
    for (const auto& a : wanted) {
        if (a.category == UICollectionViewLayoutAttributes::Category::Cell) cells.insert(a.indexPath);
        else supplementary.insert({a.elementKind, a.indexPath});
    }
    // Views that left the view go to the pools first, so that the new ones can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (cells.count(it->first)) {
            ++it;
            continue;
        }
        // Path and cell are taken out before the erase destroys the entry, and the entry is gone
        // before the delegate is told, so a callback no longer finds the cell among the visible
        // ones.
        auto path = it->first;
        auto cell = std::move(it->second);
        it = visible_.erase(it);
        recycleCell(path, cell);
    }
    for (auto it = shownSupplementary_.begin(); it != shownSupplementary_.end();) {
        if (supplementary.count(it->first)) {
            ++it;
            continue;
        }
        auto view = std::move(it->second);
        it = shownSupplementary_.erase(it);
        recycle(view);
    }

    auto ds = dataSource();
    auto del = delegate();
    for (const auto& a : wanted) {
        if (a.category == UICollectionViewLayoutAttributes::Category::Cell) {
            // A cell that is already shown is only placed again, without asking the data source,
            // so changed contents need one of the reload methods.
            if (auto found = visible_.find(a.indexPath); found != visible_.end()) {
                found->second->setFrame(a.frame);
                found->second->setHidden(a.hidden);
                continue;
            }
            if (!ds) continue;
            auto cell = ds->collectionViewCellForItemAtIndexPath(*this, a.indexPath);
            if (!cell)
                throw std::logic_error("the collection view's data source did not return a cell for item " +
                                       std::to_string(a.indexPath.item()) + " of section " +
                                       std::to_string(a.indexPath.section));
            forgetPooled(cell);
            cell->setFrame(a.frame);
            cell->setAlpha(a.alpha);
            cell->setHidden(a.hidden);
            // Set after the data source returns, because dequeuing a pooled cell clears its
            // selection; this brings it back when a selected item scrolls into view again.
            cell->setSelected(std::find(selected_.begin(), selected_.end(), a.indexPath) != selected_.end());
            // Cells go right above the background, or to the very back without one, so they stay
            // behind the headers and footers.
            if (backgroundView_) insertSubviewAboveSubview(cell, backgroundView_.get());
            else insertSubview(cell, 0);
            // Entered before the delegate is told, so that cellForItemAtIndexPath() already finds
            // the cell from within that callback.
            visible_.emplace(a.indexPath, cell);
            if (del) del->collectionViewWillDisplayCell(*this, *cell, a.indexPath);
        } else {
            const SupplementaryKey key{a.elementKind, a.indexPath};
            if (auto found = shownSupplementary_.find(key); found != shownSupplementary_.end()) {
                found->second->setFrame(a.frame);
                continue;
            }
            if (!ds) continue;
            auto view = ds->collectionViewViewForSupplementaryElementOfKind(*this, a.elementKind, a.indexPath);
            // A missing header or footer view is allowed, while a missing cell throws. Its place
            // stays empty and the data source is asked again on the next pass.
            if (!view) continue;
            forgetPooled(view);
            view->setFrame(a.frame);
            addSubview(view);  // in front of the cells
            shownSupplementary_.emplace(key, view);
        }
    }
}

// ---- views in view ---------------------------------------------------------------------------

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    ensurePrepared();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    ensurePrepared();
    // The layout answers for rectangles, so a 1x1 one at the point fetches the candidates. It can
    // also touch a neighbour: at x 99.5 it reaches a cell that starts at 100, which the test on
    // the exact point rejects. Where items overlap, the first in layout order wins.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(makeRect(point.x, point.y, 1, 1)))
        if (a.category == UICollectionViewLayoutAttributes::Category::Cell && !a.hidden &&
            rectContainsPoint(a.frame, point))
            return a.indexPath;
    return std::nullopt;
}

// Null for an item outside the view, even a valid one, since just the shown items have cells.
std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
    // Compared by address, so a cell that has been recycled, or belongs to another grid, gives
    // nullopt.
    for (const auto& [path, shown] : visible_)
        if (shown.get() == cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
    std::vector<std::shared_ptr<UICollectionViewCell>> out;
    for (const auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
    std::vector<NSIndexPath> out;
    for (const auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::supplementaryViewForElementKind(
    const std::string& kind, const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
    auto it = shownSupplementary_.find({kind, indexPath});
    return it == shownSupplementary_.end() ? nullptr : it->second;
}

// ---- selection -------------------------------------------------------------------------------

void UICollectionView::setItemSelected(const NSIndexPath& path, bool selected) {
    // Touches the cell only if it is shown; for the others the entry in selected_ is enough, as
    // tile() reads it when it makes the cell.
    auto it = visible_.find(path);
    if (it != visible_.end()) it->second->setSelected(selected);
}

// Selection from code: the select and deselect methods of the delegate aren't called, and
// allowsSelection_ isn't asked. Without a path the whole selection is cleared; a path that doesn't
// exist changes nothing.
void UICollectionView::selectItemAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                             uint32_t scrollPosition) {
    ORV_DCHECK_MAIN_THREAD();
    ensurePrepared();
    if (!indexPath) {
        for (const auto& p : selected_) setItemSelected(p, false);
        selected_.clear();
        return;
    }
    if (!isValid(*indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& p : selected_)
            if (p != *indexPath) setItemSelected(p, false);
        std::erase_if(selected_, [&](const NSIndexPath& p) { return p != *indexPath; });
    }
    // selected_ holds each path once at most. deselectItemAtIndexPath() counts on that, as it
    // removes just the first match.
    if (std::find(selected_.begin(), selected_.end(), *indexPath) == selected_.end()) selected_.push_back(*indexPath);
    setItemSelected(*indexPath, true);
    if (scrollPosition != UICollectionViewScrollPositionNone)
        scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find(selected_.begin(), selected_.end(), indexPath);
    if (it == selected_.end()) return;
    selected_.erase(it);
    setItemSelected(indexPath, false);
}

// Plays a whole tap: highlight on and off, then either a deselection or a selection, with the
// delegate asked before each step and told after it. A refused highlight ends the tap before
// anything is selected.
void UICollectionView::tapItemAtIndexPath(const NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    ensurePrepared();
    if (!allowsSelection_ || !isValid(indexPath)) return;
    auto keep = weak_from_this().lock();
    auto del = delegate();
    if (del && !del->collectionViewShouldHighlightItemAtIndexPath(*this, indexPath)) return;
    // The finger is up already: the highlight comes and goes.
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setHighlighted(true);
    if (del) del->collectionViewDidHighlightItemAtIndexPath(*this, indexPath);
    // Looked up anew, because the delegate may have reloaded the grid in the call before, and the
    // cell found earlier may be gone or in a pool.
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setHighlighted(false);
    if (del) del->collectionViewDidUnhighlightItemAtIndexPath(*this, indexPath);

    const bool isSelected = std::find(selected_.begin(), selected_.end(), indexPath) != selected_.end();
    // With multiple selection, a second tap on an item takes it out again; with single selection
    // the item stays selected and the tap goes on below.
    if (allowsMultipleSelection_ && isSelected) {
        if (del && !del->collectionViewShouldDeselectItemAtIndexPath(*this, indexPath)) return;
        deselectItemAtIndexPath(indexPath, false);
        if (del) del->collectionViewDidDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    if (del && !del->collectionViewShouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (!allowsMultipleSelection_) {
        // A copy, since deselectItemAtIndexPath() erases from selected_ during the loop and the
        // delegate may change it as well.
        const auto previous = selected_;
        for (const auto& p : previous) {
            if (p == indexPath) continue;
            deselectItemAtIndexPath(p, false);
            if (del) del->collectionViewDidDeselectItemAtIndexPath(*this, p);
        }
    }
    if (std::find(selected_.begin(), selected_.end(), indexPath) == selected_.end()) {
        selected_.push_back(indexPath);
        setItemSelected(indexPath, true);
    }
    // Also reached by a tap on the item already selected in single selection, so the delegate
    // hears of that tap again.
    if (del) del->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, uint32_t position, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    ensurePrepared();
    auto a = layout_->layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) return;
    const Rect& f = a->frame;
    const EdgeInsets& in = contentInset();
    const Size view = bounds().size;
    Point target = contentOffset();
    // One axis: where the item's start, middle or end meets the view's (or, with no position,
    // the least move that shows it).
    auto place = [](double start, double length, double offset, double viewLength, double insetBefore,
                    double insetAfter, bool toStart, bool toMiddle, bool toEnd) {
        // Take an item at 500 of length 100, a view of 400 at offset 0 and no insets: start gives
        // 500, middle 500 + 50 - 200 = 350, end 600 - 400 = 200. Without a position the item's end
        // at 600 lies past 400, so the offset becomes 200 too. If several flags of an axis are
        // set, start goes before middle and middle before end.
        if (toStart) return start - insetBefore;
        if (toMiddle) return start + length / 2 - insetBefore - (viewLength - insetBefore - insetAfter) / 2;
        if (toEnd) return start + length - viewLength + insetAfter;
        if (start < offset + insetBefore) return start - insetBefore;
        if (start + length > offset + viewLength - insetAfter) return start + length - viewLength + insetAfter;
        return offset;
    };
    // Both axes are placed on each call; one without a flag of its own gets the least move, which
    // is none when the item is in view there.
    target.y = place(f.origin.y, f.size.height, target.y, view.height, in.top, in.bottom,
                     position & UICollectionViewScrollPositionTop, position & UICollectionViewScrollPositionCenteredVertically,
                     position & UICollectionViewScrollPositionBottom);
    target.x = place(f.origin.x, f.size.width, target.x, view.width, in.left, in.right,
                     position & UICollectionViewScrollPositionLeft,
                     position & UICollectionViewScrollPositionCenteredHorizontally,
                     position & UICollectionViewScrollPositionRight);
    const Point low = minimumContentOffset(), high = maximumContentOffset();
    // The inner max is needed because std::clamp requires its lower limit not to exceed the upper
    // one, even if the content is smaller than the view and the maximum falls below the minimum.
    target.x = std::clamp(target.x, low.x, std::max(low.x, high.x));
    target.y = std::clamp(target.y, low.y, std::max(low.y, high.y));
    setContentOffset(target, animated);
}

}  // namespace orv
