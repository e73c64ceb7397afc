#pragma once
// A table cell with buttons revealed by a swipe: a swipe to the left slides the content
// aside and shows the right utility buttons behind it; a swipe to the right or a tap on a
// button slides it back. A tap on a button tells the delegate which one. The cell closes the
// revealed buttons of other rows when its delegate wants that (one open row at a time).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UITableViewCell.h"

namespace orv {

class UIButton;
class UITableView;
class UISwipeTableViewCell;

class UISwipeTableViewCellDelegate {
public:
    virtual ~UISwipeTableViewCellDelegate() = default;
    virtual void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(UISwipeTableViewCell& cell,
                                                                             int64_t index) {}
    // Whether a swipe on another row closes this row's buttons.
    virtual bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(UISwipeTableViewCell& cell) { return false; }
};

class UISwipeTableViewCell : public UITableViewCell {
    ORV_CLASS(UISwipeTableViewCell, UITableViewCell)
public:
    static constexpr double kButtonWidth = 80;
    UISwipeTableViewCell() : UISwipeTableViewCell(UITableViewCellStyle::Default, "") {}
    UISwipeTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::shared_ptr<UITableView> containingTableView() const { return table_.lock(); }
    void setContainingTableView(const std::shared_ptr<UITableView>& table) { table_ = table; }
    double cellHeight() const { return cellHeight_; }
    void setCellHeight(double height);
    const std::vector<std::shared_ptr<UIButton>>& rightUtilityButtons() const { return buttons_; }
    void setRightUtilityButtons(std::vector<std::shared_ptr<UIButton>> buttons);
    // A red button with a white title, as the delete buttons are.
    static std::shared_ptr<UIButton> utilityButton(uint32_t rgb, const std::string& title);

    std::shared_ptr<UISwipeTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISwipeTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    bool utilityButtonsShown() const { return shown_; }
    void showRightUtilityButtonsAnimated(bool animated);
    void hideUtilityButtonsAnimated(bool animated);
    // What a tap on the row's content does: selects it in its table.
    void selectCell();

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void installGestures();
    void placeButtons();
    void slide(bool open, bool animated);

    std::weak_ptr<UITableView> table_;
    std::weak_ptr<UISwipeTableViewCellDelegate> delegate_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::shared_ptr<UIView> buttonsView_;
    double cellHeight_ = 44;
    bool shown_ = false;
    bool gestures_ = false;
};

}  // namespace orv
