#pragma once
// The two table rows that show the state of a list rather than an item.
//
// VXRTableMoreCell: the last row of a list that has more items: a centred text ("查看更多",
// or a failure text) in any state but 0, the application's spinner alone in state 0 (the next
// page loads).
//
// VXRTableEmptyCell: the single row of a list without items: the spinner while the list loads
// (state 0, and any state but 1 and 2), else the picture (emptyImage in state 1, "re_load" in
// state 2) with the optional text 5 points below it, both centred in the row. Setting the
// state or the texts does not lay the row out; it shows at the next layout (the adapter
// reloads its table after every change).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

namespace orv::views {

class VXRActivityIndicatorView;

class VXRTableMoreCell : public orv::UITableViewCell {
    ORV_CLASS(VXRTableMoreCell, orv::UITableViewCell)
public:
    VXRTableMoreCell() : VXRTableMoreCell(orv::UITableViewCellStyle::Default, "VXRTableMoreCell") {}
    VXRTableMoreCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);

    void layoutSubviews() override;
    // Stores the state; state 0 shows the spinner (the text is not shown), any other the text.
    void setInfoText(const std::string& text, int32_t state);

    int32_t state() const { return state_; }
    const std::shared_ptr<orv::UILabel>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<VXRActivityIndicatorView>& activityIndicatorView() const { return spinner_; }

private:
    int32_t state_ = 1;
    std::shared_ptr<orv::UILabel> infoLabel_;
    std::shared_ptr<VXRActivityIndicatorView> spinner_;
};

class VXRTableEmptyCell : public orv::UITableViewCell {
    ORV_CLASS(VXRTableEmptyCell, orv::UITableViewCell)
public:
    VXRTableEmptyCell() : VXRTableEmptyCell(orv::UITableViewCellStyle::Default, "VXRTableEmptyCell") {}
    VXRTableEmptyCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);

    void layoutSubviews() override;

    // Nothing: no text (the lists of the system set only the picture).
    const std::optional<std::string>& emptyText() const { return emptyText_; }
    void setEmptyText(std::optional<std::string> text) { emptyText_ = std::move(text); }
    const std::shared_ptr<orv::UIImage>& emptyImage() const { return emptyImage_; }
    void setEmptyImage(std::shared_ptr<orv::UIImage> image) { emptyImage_ = std::move(image); }
    // 0 loading, 1 empty, 2 failed.
    int32_t state() const { return state_; }
    void setState(int32_t state) { state_ = state; }

    const std::shared_ptr<VXRActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<orv::UIImageView>& tipsImageView() const { return tipsImageView_; }
    const std::shared_ptr<orv::UILabel>& tipsLabelView() const { return tipsLabelView_; }

private:
    std::shared_ptr<VXRActivityIndicatorView> activityView_;
    std::shared_ptr<orv::UIImageView> tipsImageView_;
    std::shared_ptr<orv::UILabel> tipsLabelView_;
    std::optional<std::string> emptyText_;
    std::shared_ptr<orv::UIImage> emptyImage_;
    int32_t state_ = 0;
};

}  // namespace orv::views
