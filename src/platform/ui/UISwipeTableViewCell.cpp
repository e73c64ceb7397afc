/*
 * Slides a row's content to the left to uncover a strip of buttons that lies behind it at the
 * right edge. The two swipe recognisers and code calls go through the show and hide methods, which
 * drop calls that would change nothing, and then through slide(), the one place that changes
 * shown_. placeButtons() derives the strip from the number of buttons, and layoutSubviews()
 * applies the open offset again, so a layout pass does not close an open row.
 */
#include "platform/ui/UISwipeTableViewCell.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"

namespace orv {

UISwipeTableViewCell::UISwipeTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    buttonsView_ = std::make_shared<UIView>();
    buttonsView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    buttonsView_->setHidden(true);
    // Index 0 puts the strip behind the row's other subviews, so the content covers it until it
    // slides away.
    insertSubview(buttonsView_, 0);
}

std::shared_ptr<UIButton> UISwipeTableViewCell::utilityButton(uint32_t rgb, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundColor(UIColor::colorWithRGB(rgb));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return button;
}

void UISwipeTableViewCell::setCellHeight(double height) {
    ORV_DCHECK_MAIN_THREAD();
    // placeButtons() falls back on this height only while the bounds have none, as before the
    // first layout.
    cellHeight_ = height;
    setNeedsLayout();
}

void UISwipeTableViewCell::setRightUtilityButtons(std::vector<std::shared_ptr<UIButton>> buttons) {
    ORV_DCHECK_MAIN_THREAD();
    // The old buttons leave the strip before the list is replaced, or they would stay visible
    // among the new ones.
    for (const auto& old : buttons_) old->removeFromSuperview();
    buttons_ = std::move(buttons);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto index = static_cast<int64_t>(i);
        // The buttons and recognisers live in the row, so the row outlives their actions.
        UISwipeTableViewCell* raw = this;
        buttons_[i]->addTarget({}, [raw, index](const std::shared_ptr<UIControl>&, UIControlEvents) {
            // The delegate is looked up at the tap, so one set after the buttons is still told.
            if (auto delegate = raw->delegate()) delegate->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(*raw, index);
        }, UIControlEventTouchUpInside);
        buttonsView_->addSubview(buttons_[i]);
    }
    installGestures();
    placeButtons();
}

void UISwipeTableViewCell::installGestures() {
    // Buttons may be set many times on one row; without this guard each call would add another
    // pair of recognisers.
    if (gestures_) return;
    gestures_ = true;
    UISwipeTableViewCell* raw = this;
    auto open = std::make_shared<UISwipeGestureRecognizer>();
    open->setDirection(UISwipeGestureRecognizerDirectionLeft);
    open->addTarget({}, [raw](UIGestureRecognizer&) { raw->showRightUtilityButtonsAnimated(true); });
    addGestureRecognizer(*this, open);
    auto close = std::make_shared<UISwipeGestureRecognizer>();
    close->setDirection(UISwipeGestureRecognizerDirectionRight);
    close->addTarget({}, [raw](UIGestureRecognizer&) { raw->hideUtilityButtonsAnimated(true); });
    addGestureRecognizer(*this, close);
}

void UISwipeTableViewCell::placeButtons() {
    // Two buttons make a strip 160 wide; in a row 320 wide it starts at x 160, and the buttons sit
    // at 0 and 80 within it.
    const double width = kButtonWidth * static_cast<double>(buttons_.size());
    const double height = bounds().size.height > 0 ? bounds().size.height : cellHeight_;
    buttonsView_->setFrame(Rect{{bounds().size.width - width, 0}, {width, height}});
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(Rect{{kButtonWidth * static_cast<double>(i), 0}, {kButtonWidth, height}});
}

void UISwipeTableViewCell::showRightUtilityButtonsAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (buttons_.empty() || shown_) return;
    // One open row at a time, where the rows' delegate asks for it.
    if (auto table = containingTableView()) {
        for (const auto& cell : table->visibleCells()) {
            auto other = std::dynamic_pointer_cast<UISwipeTableViewCell>(cell);
            // Cells of other kinds come out of the cast as null and are skipped, as are this row
            // and closed rows. Each open row's own delegate decides; without a delegate that row
            // stays open.
            if (!other || other.get() == this || !other->shown_) continue;
            auto delegate = other->delegate();
            if (delegate && delegate->swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(*other))
                other->hideUtilityButtonsAnimated(animated);
        }
    }
    slide(true, animated);
}

void UISwipeTableViewCell::hideUtilityButtonsAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!shown_) return;
    slide(false, animated);
}

void UISwipeTableViewCell::slide(bool open, bool animated) {
    shown_ = open;
    placeButtons();
    if (open) buttonsView_->setHidden(false);
    // Two buttons shift the content to x -160, exactly the strip's width; closing brings it back
    // to 0.
    const double shift = open ? -kButtonWidth * static_cast<double>(buttons_.size()) : 0;
    auto content = contentView();
    auto move = [content, shift, this] {
        content->setFrame(Rect{{shift, 0}, {bounds().size.width, content->frame().size.height}});
    };
    std::weak_ptr<UIView> buttons = buttonsView_;
    auto done = [buttons, open](bool) {
        // The strip is hidden only once the content is back over it, so the buttons stay visible
        // while the row closes.
        if (auto b = buttons.lock(); b && !open) b->setHidden(true);
    };
    if (animated) {
        UIView::animateWithDuration(0.2, move, done);
    } else {
        move();
        done(true);
    }
}

void UISwipeTableViewCell::selectCell() {
    ORV_DCHECK_MAIN_THREAD();
    auto table = containingTableView();
    if (!table) return;
    // Goes through the table's own tap handling instead of marking the cell itself. A row without
    // a table, or one the table has no index path for, does nothing.
    if (auto path = table->indexPathForCell(this)) table->tapRowAtIndexPath(*path);
}

void UISwipeTableViewCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    UITableViewCell::prepareForReuse();
    // Closed without animation, so a row taken up for other data does not start open or slide on
    // screen.
    hideUtilityButtonsAnimated(false);
}

void UISwipeTableViewCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    UITableViewCell::layoutSubviews();
    placeButtons();
    // The base layout may have put the content back at its usual place, so the open offset is set
    // again after it.
    if (shown_) {
        auto content = contentView();
        content->setFrame(Rect{{-kButtonWidth * static_cast<double>(buttons_.size()), 0},
                               {bounds().size.width, content->frame().size.height}});
    }
}

}  // namespace orv
