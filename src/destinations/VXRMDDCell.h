#pragma once
// VXRMDDCell: a plain table row for a destination: a name label and a second label (the number
// of guides, or any subtitle its owner puts there) on a background panel that lights up while
// the row is touched. Owners load it from the nib "VXRMDDCell" (instanceWithNibName) and fill
// the labels themselves; the destination they store is not read by the cell.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "destinations/Namespace.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

namespace orv::store { class MddItem; }

namespace orv::destinations {

class VXRMDDCell : public orv::UITableViewCell {
    ORV_CLASS(VXRMDDCell, orv::UITableViewCell)
public:
    VXRMDDCell() = default;
    VXRMDDCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
        : orv::UITableViewCell(style, std::move(reuseIdentifier)) {}

    const std::shared_ptr<orv::store::MddItem>& mddItemData() const { return mddItemData_; }
    void setMddItemData(std::shared_ptr<orv::store::MddItem> item) { mddItemData_ = std::move(item); }
    std::shared_ptr<orv::UILabel> mddNameLabel() const { return mddNameLabel_.lock(); }
    std::shared_ptr<orv::UILabel> bookNumLabel() const { return bookNumLabel_.lock(); }
    std::shared_ptr<orv::UIView> bgContaintView() const { return bgContaintView_.lock(); }
    void setMddNameLabel(const std::shared_ptr<orv::UILabel>& label) { mddNameLabel_ = label; }
    void setBookNumLabel(const std::shared_ptr<orv::UILabel>& label) { bookNumLabel_ = label; }
    void setBgContaintView(const std::shared_ptr<orv::UIView>& view) { bgContaintView_ = view; }

    // Selected: the highlight colour, else #F3F3F3. Highlighted: the highlight colour, else clear.
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    // The nib "VXRMDDCell": the row (320 x 44) with its panel and two labels.
    static void registerNib();

private:
    std::shared_ptr<orv::store::MddItem> mddItemData_;
    std::weak_ptr<orv::UILabel> mddNameLabel_, bookNumLabel_;
    std::weak_ptr<orv::UIView> bgContaintView_;
};

}  // namespace orv::destinations
