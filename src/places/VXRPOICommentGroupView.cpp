/*
 * Builds the comment section of a place's page: a heading with a spinner, a panel of stacked
 * comment cells, and a bottom strip that can hold a show-more row and a refresh row.
 * setCommentItems fills the panel and sets showMore_, setLoadfail sets loadfail_, and both swap
 * rows in the strip without resizing the section itself. The owner therefore calls sizeToFit
 * afterwards, which reads the panel's height and the two flags to size the section and to place or
 * hide the strip. Taps travel outwards from rows and cells to the owner's blocks and the weakly
 * held delegate.
 */
#include "places/VXRPOICommentGroupView.h"

#include <algorithm>

#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "store/items/PoiItem.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"

namespace orv::places {

namespace fr = orv::views;

VXRPOICommentGroupView::VXRPOICommentGroupView(const orv::Rect& frame)
    : orv::UIView(frame), pageWidth_(frame.size.width) {
    const double W = frame.size.width;
    // Clipping is what makes an empty section disappear: at 0 x 0 the title and panel are still
    // subviews and would otherwise draw outside the bounds.
    setClipsToBounds(true);

    title_ = clearLabel("Kesties评价", 17, 0x606060);
    title_->setFrame(orv::makeRect(15, 15, 200, 15));
    // The count line and the spinner take their positions from the title's frame, so the title is
    // fitted before either is placed.
    fitToText(*title_);
    addSubview(title_);

    lblCount_ = clearLabel("", 12, 0xA4A4A4);
    lblCount_->setFrame(orv::makeRect(fr::frameX(title_), fr::frameYAndHeight(title_) + 4, 100, 12));
    addSubview(lblCount_);

    loadingView_ = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    loadingView_->setFrame(orv::makeRect(fr::frameXAndWidth(title_) + 8, fr::frameY(title_), 15, 15));
    loadingView_->startAnimating();
    addSubview(loadingView_);

    // sizeThatFits reads a panel height of 0 as an empty section. Starting at 1 gives 52 + 1 = 53
    // points before the first comments arrive, which leaves room for the title and spinner.
    commentViewPanel_ = std::make_shared<orv::UIView>(orv::makeRect(0, kPanelTop, W, 1));
    addSubview(commentViewPanel_);

    controlView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, W, kStripHeight));
    controlView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleBottomMargin);
    controlView_->setHidden(true);
    addSubview(controlView_);
}

// sizeThatFits uses this too, so a section that had shrunk to nothing gets its width back at the
// next sizeToFit.
double VXRPOICommentGroupView::width() const {
    // An empty list shrinks the section to 0 x 0; comments that come later still take the
    // page's width.
    return bounds().size.width > 0 ? bounds().size.width : pageWidth_;
}

const VXRPOICommentGroupView::Items& VXRPOICommentGroupView::commentItems() const {
    ORV_DCHECK_MAIN_THREAD();
    // Static, so the returned reference stays valid even after the view is gone.
    static const Items none;
    return none;
}

void VXRPOICommentGroupView::setCommentItems(const Items& items) {
    ORV_DCHECK_MAIN_THREAD();
    setCommentItems(items, 9999);
}

void VXRPOICommentGroupView::setCommentItems(const Items& items, uint64_t count) {
    ORV_DCHECK_MAIN_THREAD();
    // With 8 comments n is 5: a count of 6 gives 5 >= 5 and offers the row, while a count of 5
    // gives 4 >= 5 and does not.
    const size_t n = std::min(items.size(), kMaxShown);
    // count - 1 wraps for 0 on purpose: a place that reports no count still offers the row.
    showMore_ = count - 1 >= n;
    // Never more than five, also when a total below the comments held says there are no more.
    const Items kept(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));

    // The spinner serves the first load alone. It goes on an empty reply as well, and setLoadfail
    // has to allow for its being null from then on.
    if (loadingView_) {
        loadingView_->stopAnimating();
        loadingView_->removeFromSuperview();
        loadingView_ = nullptr;
    }
    // Height 0 marks the section as empty: sizeThatFits then answers 0 x 0 and sizeToFit hides the
    // strip, even if showMore_ has just become true.
    if (kept.empty()) {
        fr::setFrameHeight(commentViewPanel_, 0);
        return;
    }

    // The panel and cells_ both hold the old cells, so they are taken out of both before new ones
    // are stacked.
    for (const auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    const double W = width();
    // Weak, because the group owns its cells through the panel and cells_; a strong reference in a
    // cell's block would keep both alive for good.
    std::weak_ptr<VXRPOICommentGroupView> weakSelf =
        std::static_pointer_cast<VXRPOICommentGroupView>(weak_from_this().lock());
    double y = 0;
    for (const auto& comment : kept) {
        auto cell = std::make_shared<VXRPOICommentView>(orv::makeRect(0, 0, W, 1));
        if (auto self = weakSelf.lock()) cell->setDelegate(std::static_pointer_cast<VXRPOICommentViewDelegate>(self));
        cell->setItem(comment);
        // The block carries its own copy of the id, so a tap does not depend on the item. A null
        // comment gives an empty id.
        const std::string noteId = comment ? comment->travelnote_id() : std::string();
        cell->setOnClickNoteName([weakSelf, noteId] {
            auto self = weakSelf.lock();
            if (self && self->onClickNote_) self->onClickNote_(noteId);
        });
        cell->setAutoresizingMask(orv::UIViewAutoresizingNone);
        // Fitting must follow setItem, since the height depends on the comment, and must precede
        // the stacking, which adds that height to y.
        cell->sizeToFit();
        fr::setFrameY(cell, y);
        y += fr::frameHeight(cell);
        commentViewPanel_->addSubview(cell);
        cells_.push_back(cell);
        // Sits on the cell's last point, and the flexible top margin keeps it at the bottom edge
        // if the cell's height changes.
        auto separator = lineImageView(
            orv::makeRect(24, fr::frameHeight(cell) - 1, fr::frameWidth(cell) - 24, 1), "line_bg");
        separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
        cell->addSubview(separator);
    }
    // Cells of 150 and 258 points give a panel of 408, and the section then measures 52 + 408 + 40
    // = 500 with a row showing.
    commentViewPanel_->setFrame(orv::makeRect(0, kPanelTop, W, y));

    // One show-more row at most: a repeated call replaces it, and one that no longer needs it
    // takes it away.
    if (showMoreView_) showMoreView_->removeFromSuperview();
    showMoreView_ = nullptr;
    if (showMore_) {
        showMoreView_ = makeShowMoreRow();
        // Under a refresh row that shows: a failed load is the news.
        if (refreshView_)
            controlView_->insertSubviewBelowSubview(showMoreView_, refreshView_.get());
        else
            controlView_->addSubview(showMoreView_);
    }
}

std::shared_ptr<orv::UIButton> VXRPOICommentGroupView::makeShowMoreRow() {
    auto row = std::make_shared<orv::UIButton>(controlView_->bounds());
    row->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    row->setAccessibilityLabel("查看全部点评");
    auto label = clearLabel("查看全部点评", 13, 0xA3A3A3);
    label->setFrame(orv::makeRect(22, 0, 100, kStripHeight));
    // Label and arrow ignore touches so that a tap on them lands on the button beneath.
    label->setUserInteractionEnabled(false);
    row->addSubview(label);
    auto arrow = namedImageView("icon_arrow");
    arrow->setFrame(orv::makeRect(fr::frameWidth(row) - 8 - fr::frameWidth(arrow),
                                  (kStripHeight - fr::frameHeight(arrow)) / 2, fr::frameWidth(arrow),
                                  fr::frameHeight(arrow)));
    arrow->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    arrow->setUserInteractionEnabled(false);
    row->addSubview(arrow);
    onTouchUpInside(row, this, [this] { click(); });
    return row;
}

std::shared_ptr<orv::UIButton> VXRPOICommentGroupView::makeRefreshRow(const std::string& text) {
    auto row = std::make_shared<orv::UIButton>(controlView_->bounds());
    row->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    row->setTitle(text, orv::UIControlStateNormal);
    row->setTitleColor(orv::UIColor::blackColor(), orv::UIControlStateNormal);
    fr::setFontSize(*row->titleLabel(), 13);
    // Both rows fill the strip, so the white background covers a show-more row lying under this
    // one.
    row->setBackgroundColor(orv::UIColor::whiteColor());
    row->addSubview(lineImageView(orv::makeRect(0, 0, fr::frameWidth(row), 1), "line_bg"));
    onTouchUpInside(row, this, [this] { btnClickRefresh(); });
    return row;
}

void VXRPOICommentGroupView::setLoadfail(bool loadfail, const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    loadfail_ = loadfail;
    // One refresh row at most: a second failure replaces the row rather than stacking another
    // that a later success would leave behind.
    if (refreshView_) refreshView_->removeFromSuperview();
    refreshView_ = nullptr;
    if (loadfail) {
        refreshView_ = makeRefreshRow(text);
        controlView_->addSubview(refreshView_);
    }
    // Clearing the failure brings the spinner back if no comments have been set yet.
    if (loadingView_) loadingView_->setHidden(loadfail);
}

orv::Size VXRPOICommentGroupView::sizeThatFits(const orv::Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    const double panel = fr::frameHeight(commentViewPanel_);
    if (panel == 0) return orv::Size{0, 0};
    return orv::Size{width(), kPanelTop + panel + (showMore_ || loadfail_ ? kStripHeight : 0)};
}

void VXRPOICommentGroupView::sizeToFit() {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Size size = sizeThatFits(bounds().size);
    fr::setFrameSize(this, size);
    fr::setFrameY(commentViewPanel_, kPanelTop);
    // Zero height outranks both flags, so an empty section shows no strip whatever they say.
    if (size.height == 0 || !(showMore_ || loadfail_)) {
        controlView_->setHidden(true);
        return;
    }
    controlView_->setFrame(orv::makeRect(0, size.height - kStripHeight, size.width, kStripHeight));
    controlView_->setHidden(false);
}

void VXRPOICommentGroupView::click() {
    ORV_DCHECK_MAIN_THREAD();
    // Calling an empty std::function throws, hence the test before running the block.
    if (clickShowMoreBlock_) clickShowMoreBlock_();
}

void VXRPOICommentGroupView::btnClickRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    if (clickRefresh_) clickRefresh_();
}

void VXRPOICommentGroupView::VXRPOICommentViewDidClickImageView(VXRPOICommentView& view,
                                                                const std::shared_ptr<orv::UIImageView>& imageView,
                                                                const std::string& originImage, uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // The index is the photo's slot within its comment, not the comment's place in the list;
    // `view` tells the delegate which comment it was.
    if (auto delegate = delegate_.lock()) delegate->VXRPOICommentViewDidClickImageView(view, imageView, originImage, index);
}

}  // namespace orv::places
