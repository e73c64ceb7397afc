/*
 * Turns a catalog's root entries into tappable buttons and reports each tap to a weakly held
 * delegate as an index into those entries. setChapter drives the layout: it clears the spinner or
 * refresh button, lays out a grid or a list, then records the resulting height as the base against
 * which setLogo decides whether the logo shows. Buttons from the previous catalog are reused by
 * position, so their tap handlers look up the entry at the moment of the tap. setLoading and
 * setError act only while no entry buttons exist, and each replaces the other's view.
 */
#include "guides/reader/VXRChapterGroupView.h"

#include <algorithm>
#include <string>

#include "guides/reader/VXRCityLeadBtnView.h"
#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"

namespace orv::guides {

using namespace orv::views;

namespace {
// Used twice: as extra height below the entries and as the gap between the logo and the view's
// bottom edge.
constexpr double kLogoMargin = 16;
}  // namespace

// ---- line button ----------------------------------------------------------------------------------

namespace {
constexpr double kLeadLineTitleX = 23;
constexpr double kLeadLineRibbonBeyondTitle = 56;
constexpr double kLeadLineNumberRoom = 15;
constexpr double kLeadLineNumberMargin = 10;
constexpr double kLeadLineFontSize = 15;
constexpr double kLeadLineSmallFontSize = 13;
}  // namespace

VXRCityLeadLineBtnView::VXRCityLeadLineBtnView(const orv::Rect& frame,
                                               std::shared_ptr<VXRChapterItem> item, uint64_t indexText)
    : orv::UIButton(frame) {
    setBackgroundColor(orv::UIColor::colorWithRGB(0xE6E6E6));
    // The ribbon's picture is even along its width and keeps its bottom edge: drawn to the
    // ribbon's size it looks as the stretched picture does.
    pImageView_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("content_tit_bg"));
    pImageView_->setContentMode(orv::UIViewContentMode::ScaleToFill);
    // Added before the two labels so that the ribbon lies behind them.
    addSubview(pImageView_);
    pTitleView_ = std::make_shared<orv::UILabel>(orv::Rect{});
    orv::views::makeClear(pTitleView_);
    orv::views::setFontSize(*pTitleView_, kLeadLineFontSize);
    pTitleView_->setTextColor(orv::UIColor::colorWithRGB(0x606060));
    addSubview(pTitleView_);
    pIndexView_ = std::make_shared<orv::UILabel>(orv::Rect{});
    orv::views::makeClear(pIndexView_);
    orv::views::setFontSize(*pIndexView_, kLeadLineFontSize);
    pIndexView_->setTextColor(orv::UIColor::whiteColor());
    addSubview(pIndexView_);
    // Runs last because it sizes all three subviews, which must exist by then.
    updateItem(std::move(item), indexText);
}

void VXRCityLeadLineBtnView::updateItem(std::shared_ptr<VXRChapterItem> item, uint64_t indexText) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = std::move(item);
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    // A button shown again for another entry starts from the one-line title.
    orv::views::setFontSize(*pTitleView_, kLeadLineFontSize);
    pTitleView_->setNumberOfLines(1);
    pTitleView_->setFrame(bounds());
    pTitleView_->setText(item_ ? item_->title.value_or("") : std::string());
    pTitleView_->sizeToFit();
    // The widest one-line title: a button 304 wide leaves 304 - 23 - 56 - 15 = 210. A title
    // filling that room gets a ribbon 266 wide, which ends 38 short of the right edge, where the
    // number stands.
    const double room = width - kLeadLineTitleX - kLeadLineRibbonBeyondTitle - kLeadLineNumberRoom;
    if (pTitleView_->frame().size.width > room) {
        orv::views::setFontSize(*pTitleView_, kLeadLineSmallFontSize);
        pTitleView_->setNumberOfLines(0);
        // The label gets its width before sizeToFit because that width is where the lines wrap. A
        // button narrower than 94 would make the room negative, hence the floor of zero.
        pTitleView_->setFrame(orv::makeRect(0, 0, std::max(0.0, room), height));
        pTitleView_->sizeToFit();
        // A long title can still be taller than the button after wrapping; capping it keeps the
        // centred y below from going negative.
        if (pTitleView_->frame().size.height > height) setFrameHeight(pTitleView_, height);
    }
    const orv::Size title = pTitleView_->frame().size;
    pTitleView_->setFrame(orv::makeRect(kLeadLineTitleX, (height - title.height) / 2, title.width, title.height));
    pImageView_->setFrame(orv::makeRect(0, 0, title.width + kLeadLineRibbonBeyondTitle, height));

    pIndexView_->setText(std::to_string(indexText));
    pIndexView_->sizeToFit();
    const double numberWidth = pIndexView_->frame().size.width;
    // The margin and the full number width are taken off the centre, not the right edge: in a
    // 304-wide button a number 16 wide is centred at 278 and covers 270 to 286.
    pIndexView_->setCenter(orv::Point{width - kLeadLineNumberMargin - numberWidth, height / 2});
}

void VXRCityLeadLineBtnView::setHighlighted(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::setHighlighted(on);
    setAlpha(on ? 0.5 : 1.0);
}

// ---- group view -----------------------------------------------------------------------------------

VXRChapterGroupView::VXRChapterGroupView(const orv::Rect& frame) : orv::UIView(frame) {}

VXRChapterGroupView::~VXRChapterGroupView() {
    if (loadingView_) loadingView_->stopAnimating();
}

// Needs the view to be owned by a shared_ptr already, so nothing that adds a tap handler may run
// from the constructor.
std::weak_ptr<VXRChapterGroupView> VXRChapterGroupView::weakSelf() {
    return std::static_pointer_cast<VXRChapterGroupView>(shared_from_this());
}

void VXRChapterGroupView::setLoading() {
    ORV_DCHECK_MAIN_THREAD();
    if (!itemViews_.empty()) return;
    if (errorBtn_) {
        errorBtn_->removeFromSuperview();
        errorBtn_.reset();
    }
    // A repeated call keeps the spinner that is already turning.
    if (loadingView_) return;
    loadingView_ = VXRActivityIndicatorView::defaultActivityIndicatorView();
    loadingView_->setCenter(boundsCenter(this));
    addSubview(loadingView_);
    loadingView_->startAnimating();
}

void VXRChapterGroupView::setError() {
    ORV_DCHECK_MAIN_THREAD();
    if (!itemViews_.empty() || errorBtn_) return;
    if (loadingView_) {
        loadingView_->stopAnimating();
        loadingView_->removeFromSuperview();
        loadingView_.reset();
    }
    errorBtn_ = VXRRefreshButton::button();
    errorBtn_->setCenter(boundsCenter(this));
    // Flexible margins above and below keep the button vertically centred when the view's height
    // changes.
    errorBtn_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin |
                                   orv::UIViewAutoresizingFlexibleBottomMargin);
    // The view owns the button and the button keeps this handler, so a strong capture would hold
    // the view alive in a cycle.
    auto weak = weakSelf();
    errorBtn_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto view = weak.lock()) view->refreshClick();
    }, orv::UIControlEventTouchUpInside);
    addSubview(errorBtn_);
}

// Only passes the tap on; the refresh button stays until setLoading or setChapter removes it.
void VXRChapterGroupView::refreshClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->VXRChapterGroupViewDidClickRefresh(*this);
}

void VXRChapterGroupView::removeStateViews() {
    if (errorBtn_) {
        errorBtn_->removeFromSuperview();
        errorBtn_.reset();
    }
    if (loadingView_) {
        loadingView_->stopAnimating();
        loadingView_->removeFromSuperview();
        loadingView_.reset();
    }
}

void VXRChapterGroupView::setChapter(const std::shared_ptr<VXRChapterItemManager>& manager,
                                     bool iconStyle) {
    ORV_DCHECK_MAIN_THREAD();
    removeStateViews();
    // The two styles use different button classes. The layouts remove only buttons past the new
    // count, so one of the other class at a lower position would fail its cast, be replaced and
    // yet remain on screen.
    if (isIconStyle_ && *isIconStyle_ != iconStyle) {
        for (const auto& button : itemViews_) button->removeFromSuperview();
        itemViews_.clear();
    }
    isIconStyle_ = iconStyle;
    chapterManager_ = manager;
    const auto entries = manager ? manager->rootChapter() : VXRChapterItemManager::Items{};
    if (iconStyle)
        layoutGrid(entries);
    else
        layoutList(entries);

    if (logoView_) logoView_->removeFromSuperview();
    setFrameHeight(this, frameHeight(this) + kLogoMargin);
    // Taken after the margin is added and before the logo is judged: three list entries give 52 *
    // 3 + 8 = 164, plus 16 makes a base of 180.
    baseHeight_ = frameHeight(this);
    logoView_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("logo"));
    const double logoHeight = frameHeight(logoView_);
    logoView_->setCenter({boundsCenterX(this), boundsHeight(this) - logoHeight / 2 - kLogoMargin});
    // Keeps the logo at a fixed distance from the bottom as the view grows.
    logoView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(logoView_);
    // The height changes above ran setLogo with the previous base and logo, so the new ones need
    // their own pass.
    setLogo();
}

template <class Button>
void VXRChapterGroupView::addEntryButton(const std::shared_ptr<Button>& button) {
    auto weak = weakSelf();
    std::weak_ptr<Button> weakButton = button;
    // The entry is read from the button on each tap, so a reused button needs no new handler. The
    // button is captured weakly because it holds this closure itself.
    button->addTarget({}, [weak, weakButton](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        auto view = weak.lock();
        auto pressed = weakButton.lock();
        if (view && pressed) view->clickItem(pressed->item());
    }, orv::UIControlEventTouchUpInside);
    addSubview(button);
}

void VXRChapterGroupView::layoutGrid(const std::vector<std::shared_ptr<VXRChapterItem>>& entries) {
    // The count is unsigned, so n - 1 below would wrap around for zero entries.
    if (entries.empty()) return;
    const size_t n = entries.size();
    // Five entries make two rows: 78 * 1 + 86 = 164, which is two 70-point buttons with 8 points
    // above, between and below.
    setFrameHeight(this, 78.0 * static_cast<double>((n - 1) / 4) + 86);
    std::vector<std::shared_ptr<orv::UIButton>> buttons;
    for (size_t i = 0; i < n; ++i) {
        // Fills row by row: index 5 falls in column 1 of row 1, at (86, 86).
        const orv::Rect frame = orv::makeRect(78.0 * static_cast<double>(i % 4) + 8,
                                              78.0 * static_cast<double>(i / 4) + 8, 70, 70);
        std::shared_ptr<VXRCityLeadBtnView> button;
        if (i < itemViews_.size()) button = std::dynamic_pointer_cast<VXRCityLeadBtnView>(itemViews_[i]);
        if (button) {
            button->setFrame(frame);
        } else {
            button = std::make_shared<VXRCityLeadBtnView>(frame);
            addEntryButton(button);
        }
        button->setItem(entries[i]);
        buttons.push_back(button);
    }
    // Buttons past the new count would show entries of the old catalog: they go.
    for (size_t i = n; i < itemViews_.size(); ++i) itemViews_[i]->removeFromSuperview();
    // Replaced only now, since the loops above still read the old buttons for reuse and removal.
    itemViews_ = std::move(buttons);
}

void VXRChapterGroupView::layoutList(const std::vector<std::shared_ptr<VXRChapterItem>>& entries) {
    const size_t n = entries.size();
    // Each entry takes a 44-point button and an 8-point gap, with 8 more on top: the third of
    // three starts at 112 and ends at 156, in a height of 164.
    setFrameHeight(this, 52.0 * static_cast<double>(n) + 8);
    std::vector<std::shared_ptr<orv::UIButton>> buttons;
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<VXRCityLeadLineBtnView> button;
        if (i < itemViews_.size()) button = std::dynamic_pointer_cast<VXRCityLeadLineBtnView>(itemViews_[i]);
        if (button) {
            button->updateItem(entries[i], i + 1);
        } else {
            button = std::make_shared<VXRCityLeadLineBtnView>(
                orv::makeRect(8, 8 + 52.0 * static_cast<double>(i), boundsWidth(this) - 16, 44), entries[i], i + 1);
            addEntryButton(button);
        }
        buttons.push_back(button);
    }
    for (size_t i = n; i < itemViews_.size(); ++i) itemViews_[i]->removeFromSuperview();
    itemViews_ = std::move(buttons);
}

void VXRChapterGroupView::clickItem(const std::shared_ptr<VXRChapterItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    auto d = delegate();
    if (!d || !chapterManager_ || !item) return;
    const auto& roots = chapterManager_->rootChapter();
    // Compares pointers, not titles, so an item that is not among the current manager's roots is
    // ignored. The reported index is zero-based, unlike the number drawn on a line button.
    auto found = std::find(roots.begin(), roots.end(), item);
    if (found == roots.end()) return;
    d->VXRChapterGroupViewDidClickIndex(*this, static_cast<uint64_t>(found - roots.begin()));
}

void VXRChapterGroupView::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    setLogo();
}

// Overridden alongside setFrame because either call can change the height that the logo depends
// on.
void VXRChapterGroupView::setBounds(const orv::Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setBounds(bounds);
    setLogo();
}

void VXRChapterGroupView::setLogo() {
    ORV_DCHECK_MAIN_THREAD();
    if (!logoView_) return;
    // The comparison is strict: with a base of 180 and a logo 30 high, the logo is hidden at 210
    // and appears above it.
    logoView_->setHidden(!(boundsHeight(this) - baseHeight_ > frameHeight(logoView_)));
}

}  // namespace orv::guides
