#pragma once
// A second row for one guide of the download list: cover, title, destination, date and
// tags, a small pause/progress control while the guide is on its way, and "更新" when a newer
// version can be fetched. Like the guide row it follows the list's notifications while it is
// in a window.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>

#include "guides/Namespace.h"
#include "platform/ui/UISwipeTableViewCell.h"

namespace orv {
class Notification;
class UIButton;
class UILabel;
}  // namespace orv
namespace orv::store { class BookItem; }

namespace orv::guides {

class VXRBookBtnView;
class VXRDownloadBookCell;
class VXRPauseProgressView;

class DownloadBookCellDelegate {
public:
    virtual ~DownloadBookCellDelegate() = default;
    virtual void downloadBookCellDidClickUpdate(VXRDownloadBookCell& cell) = 0;
};

class VXRDownloadBookCell : public orv::UISwipeTableViewCell {
    ORV_CLASS(VXRDownloadBookCell, orv::UISwipeTableViewCell)
public:
    static constexpr double kLabelsEnd = 279;
    VXRDownloadBookCell() : VXRDownloadBookCell(orv::makeRect(0, 0, 320, 104)) {}
    explicit VXRDownloadBookCell(const orv::Rect& frame);
    ~VXRDownloadBookCell() override;

    // Nothing for the guide already shown.
    void setBookItemData(const std::shared_ptr<store::BookItem>& book);
    const std::shared_ptr<store::BookItem>& bookItemData() const { return bookItemData_; }
    // The status drawn; -1 without a guide.
    int32_t updateStatus();
    int32_t downloadStatus() const { return bookStatus_; }
    int32_t bookStatus() const { return bookStatus_; }
    void updateProgressWithAnimation(bool animated);
    void updateTagsLabelFrame();
    bool isNeedUpdate() const { return isNeedUpdate_; }
    void setIsNeedUpdate(bool needUpdate);
    void updateClicked();
    std::shared_ptr<DownloadBookCellDelegate> bookDelegate() const { return bookDelegate_.lock(); }
    void setBookDelegate(std::weak_ptr<DownloadBookCellDelegate> delegate) { bookDelegate_ = std::move(delegate); }

    void handleStatusChangedNotification(const orv::Notification& notification);
    void handleDownloadProgressNotification(const orv::Notification& notification);
    void registerNotifications();
    void unregisterNotifications();
    void didMoveToWindow() override;
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    const std::shared_ptr<orv::UILabel>& bookNameLabel() const { return bookNameLabel_; }
    const std::shared_ptr<orv::UILabel>& mddNameLabel() const { return mddNameLabel_; }
    const std::shared_ptr<orv::UILabel>& tagsLabel() const { return tagsLabel_; }
    const std::shared_ptr<VXRPauseProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<orv::UIButton>& updateBtn() const { return updateBtn_; }
    int redrawCount() const { return redraws_; }

private:
    bool progressShown() const;
    std::shared_ptr<store::BookItem> bookItemData_;
    std::weak_ptr<DownloadBookCellDelegate> bookDelegate_;
    std::shared_ptr<VXRBookBtnView> bookView_;
    std::shared_ptr<orv::UILabel> bookNameLabel_, mddNameLabel_, timeLabel_, tagsLabel_;
    std::shared_ptr<orv::UIView> bgContaintView_;
    std::shared_ptr<VXRPauseProgressView> progressView_;
    std::shared_ptr<orv::UIButton> updateBtn_;
    int32_t bookStatus_ = -1;
    bool isNeedUpdate_ = false;
    int redraws_ = 0;
};

}  // namespace orv::guides
