#pragma once
// VXRMDDNotesCell: the row of one travel note in every list of notes (a destination's notes,
// search results, saved notes): the cover, the author's round avatar, the title at the top and
// two counters (comments, visits). A swipe cell, so that a list offering actions on a note
// can give it buttons; every list tells it its table. 96 points high, no selection colour:
// a clear overlay shows while the row is touched. A distinguished note wears a badge on its
// cover, which goes again when the row is reused for a note without one.
//
// VXRMDDHomeNoteLastCell: an end row for a list of notes ("所有游记已加载", a failure to tap,
// or a spinner); it keeps its text in the middle of the uncovered space while the list is
// pulled up beyond its end.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UISwipeTableViewCell.h"
#include "views/Namespace.h"

namespace orv {
class UIImageView;
class UILabel;
class UITableView;
}  // namespace orv
namespace orv::store {
class TravelNoteItem;
}

namespace orv::views {

class VXRActivityIndicatorView;

class VXRMDDNotesCell : public orv::UISwipeTableViewCell {
    ORV_CLASS(VXRMDDNotesCell, orv::UISwipeTableViewCell)
public:
    static constexpr double kHeight = 96;

    VXRMDDNotesCell() : VXRMDDNotesCell(orv::UITableViewCellStyle::Default, "VXRMDDNotesCell") {}
    VXRMDDNotesCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);

    // Stores the note and shows it (UpdateUI).
    void setItem(const std::shared_ptr<orv::store::TravelNoteItem>& item);
    const std::shared_ptr<orv::store::TravelNoteItem>& item() const { return item_; }
    void UpdateUI();

    void setHighlighted(bool highlighted, bool animated = false) override;
    void prepareForReuse() override;
    // Move and shrink the content; neither is kept (the getters answer 0).
    void setLeftMargin(double margin);
    void setTopMargin(double margin);
    double leftMargin() const { return 0; }
    double topMargin() const { return 0; }

    const std::shared_ptr<orv::UIView>& containView() const { return containView_; }
    const std::shared_ptr<orv::UIImageView>& coverView() const { return coverView_; }
    const std::shared_ptr<orv::UIImageView>& userHeadView() const { return userHeadView_; }
    const std::shared_ptr<orv::UILabel>& titleView() const { return titleView_; }
    const std::shared_ptr<orv::UILabel>& picCountView() const { return picCountView_; }
    const std::shared_ptr<orv::UILabel>& lookCountView() const { return lookCountView_; }
    const std::shared_ptr<orv::UIView>& highLightView() const { return highLightView_; }
    const std::shared_ptr<orv::UIImageView>& treasureFlag() const { return treasureFlag_; }

private:
    std::shared_ptr<orv::store::TravelNoteItem> item_;
    std::shared_ptr<orv::UIView> containView_;
    std::shared_ptr<orv::UIImageView> coverView_;
    std::shared_ptr<orv::UIImageView> userHeadView_;
    std::shared_ptr<orv::UILabel> titleView_;
    std::shared_ptr<orv::UILabel> picCountView_;
    std::shared_ptr<orv::UILabel> lookCountView_;
    std::shared_ptr<orv::UIView> highLightView_;
    std::shared_ptr<orv::UIImageView> treasureFlag_;
};

class VXRMDDHomeNoteLastCell : public orv::UITableViewCell {
    ORV_CLASS(VXRMDDHomeNoteLastCell, orv::UITableViewCell)
public:
    static constexpr double kHeight = 30;

    VXRMDDHomeNoteLastCell() : VXRMDDHomeNoteLastCell(orv::UITableViewCellStyle::Default, "") {}
    VXRMDDHomeNoteLastCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);
    ~VXRMDDHomeNoteLastCell() override;

    // 1 loading (spinner), 2 "获取失败 点击重试", 3 "所有游记已加载", 0 no text.
    void setState(uint32_t state);
    uint32_t state() const { return state_; }
    // Centres the text and the spinner in the part of the row the table shows.
    void updateOffsetWithTable(orv::UITableView& table);

    const std::shared_ptr<orv::UILabel>& overTextlabel() const { return overTextlabel_; }
    const std::shared_ptr<VXRActivityIndicatorView>& indicatorView() const { return indicatorView_; }

private:
    uint32_t state_ = 0;
    std::shared_ptr<orv::UILabel> overTextlabel_;
    std::shared_ptr<VXRActivityIndicatorView> indicatorView_;
};

}  // namespace orv::views
