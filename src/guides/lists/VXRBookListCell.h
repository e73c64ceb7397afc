#pragma once
// The row of one guide in the guide lists: cover, title, date, tags, and at its right end one
// round action button whose face follows the guide's download live (download icon and size,
// a ring with the percentage and "下载中" or, queued behind the running ones, "等待中", a
// pause sign, "安装中", a finished sign with "已离线", a green "更新"). A tap on the button
// starts, pauses or resumes the download itself, and hands updating and opening to the row's
// delegate.
//
// The face and the tap of every status come from one table (bookActionFlags). The row
// listens to the list's status and percentage notifications only while it is in a window,
// and acts only on those of its own guide.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UISwipeTableViewCell.h"

namespace orv {
class Notification;
class UIButton;
class UIImageView;
class UILabel;
}  // namespace orv
namespace orv::app { class VXRClickTrigger; }
namespace orv::store { class BookItem; }

namespace orv::guides {

class VXRBookBtnView;
class VXRBookListCell;
class VXRPercentageLabelView;
class VXRProgressRingView;

// The display flags of the action button.
enum VXRBookActionFlag : int32_t {
    _nothing = 0,
    _yellow = 1,
    _green = 2,
    _percent = 4,
    _downImage = 8,
    _pauseImage = 16,
    _completeImage = 32,
    _needupdate = 64,
    _puaseTxt = 128,
    _downloadingTxt = 256,
    _sizeTxt = 512,
    _installTxt = 1024,
    _alreadyFinishTxt = 2048,
    _start = 4096,
    _stop = 8192,
    _update = 16384,
    _open = 32768,
    _failedTxt = 65536,
    _waitingTxt = 131072,
};

// The flags of a guide status (0 to 7; others: none); an installed guide that needs an
// update takes the flags of status 6.
int32_t bookActionFlags(int32_t status, bool needUpdate);

// What the window says when a tap's download cannot start because this device cannot keep it
// (a disk that takes no writes), with the disk's words.
inline constexpr const char* kDownloadRefusedTip = "无法下载";

class VXRBookListCellDelegate {
public:
    virtual ~VXRBookListCellDelegate() = default;
    virtual void bookListCellDidClickUpdateWithData(VXRBookListCell& cell,
                                                    const std::shared_ptr<store::BookItem>& book) {}
    virtual void bookListCellDidClickOpenWithData(VXRBookListCell& cell,
                                                  const std::shared_ptr<store::BookItem>& book) {}
};

class VXRBookListCell : public orv::UISwipeTableViewCell {
    ORV_CLASS(VXRBookListCell, orv::UISwipeTableViewCell)
public:
    static constexpr double kHeight = 104;
    static constexpr double kTitleMaxWidth = 140;

    VXRBookListCell() : VXRBookListCell("VXRBookListCell") {}
    explicit VXRBookListCell(const std::string& reuseIdentifier);
    ~VXRBookListCell() override;
    static std::shared_ptr<VXRBookListCell> initWithStyle(orv::UITableViewCellStyle style,
                                                          const std::string& reuseIdentifier);

    void setBookItemData(const std::shared_ptr<store::BookItem>& book);
    const std::shared_ptr<store::BookItem>& bookItemData() const { return bookItemData_; }
    const std::shared_ptr<app::VXRClickTrigger>& clickTrigger() const { return clickTrigger_; }
    void setClickTrigger(std::shared_ptr<app::VXRClickTrigger> trigger) { clickTrigger_ = std::move(trigger); }
    std::shared_ptr<VXRBookListCellDelegate> bookDelegate() const { return bookDelegate_.lock(); }
    void setBookDelegate(std::weak_ptr<VXRBookListCellDelegate> delegate) { bookDelegate_ = std::move(delegate); }

    void updateStatus();
    void updatePercentAnimated(bool animated);
    // The ring's number for a fraction: rounded ("%.0f"), so 0.999 reads "100".
    static std::string percentText(double fraction);
    void btnClick();
    void handleStatusChangedNotification(const orv::Notification& notification);
    void handleDownloadProgressNotification(const orv::Notification& notification);
    void registerNotifications();
    void unregisterNotifications();
    bool isListening() const { return listening_; }

    void prepareForReuse() override;
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void didMoveToWindow() override;

    // Parts, for the screens and tests.
    const std::shared_ptr<VXRBookBtnView>& bookView() const { return bookView_; }
    const std::shared_ptr<orv::UILabel>& bookNameLabel() const { return bookNameLabel_; }
    const std::shared_ptr<orv::UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<orv::UILabel>& tagsLabel() const { return tagsLabel_; }
    const std::shared_ptr<orv::UIView>& bgContaintView() const { return bgContaintView_; }
    const std::shared_ptr<orv::UIButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<VXRProgressRingView>& progressView() const { return progressView_; }
    const std::shared_ptr<orv::UILabel>& progressLabel() const { return progressLabel_; }
    const std::shared_ptr<VXRPercentageLabelView>& progressPercentView() const { return progressPercentView_; }
    const std::shared_ptr<orv::UIImageView>& progressImageView() const { return progressImageView_; }
    const std::shared_ptr<orv::UILabel>& stateInfoLabel() const { return stateInfoLabel_; }
    // The image name shown in the ring's centre ("" for none).
    const std::string& centreImageName() const { return centreImage_; }

private:
    void buildActionButton();
    int32_t effectiveFlags();

    std::shared_ptr<store::BookItem> bookItemData_;
    std::shared_ptr<app::VXRClickTrigger> clickTrigger_;
    std::weak_ptr<VXRBookListCellDelegate> bookDelegate_;
    std::shared_ptr<VXRBookBtnView> bookView_;
    std::shared_ptr<orv::UILabel> bookNameLabel_, timeLabel_, tagsLabel_;
    std::shared_ptr<orv::UIView> bgContaintView_;
    std::shared_ptr<orv::UIButton> actionButton_;
    std::shared_ptr<VXRProgressRingView> progressView_;
    std::shared_ptr<orv::UILabel> progressLabel_;
    std::shared_ptr<VXRPercentageLabelView> progressPercentView_;
    std::shared_ptr<orv::UIImageView> progressImageView_;
    std::shared_ptr<orv::UILabel> stateInfoLabel_;
    std::string centreImage_;
    bool listening_ = false;
};

// The texts of a guide's "unique" tags joined by ",".
std::string bookTagsText(const store::BookItem& book);
// The guide's "utime" as "yyyy-MM-dd" ("" without one).
std::string bookDateText(const store::BookItem& book);
// The "BookId" of a guide notification ("" without one).
std::string bookIdOfNotification(const orv::Notification& notification);
// Keeps the label's origin (in whole points) and height; the width fits its text, at most
// `limit` (none when 0).
void fitLabelWidth(orv::UILabel& label, double limit);

}  // namespace orv::guides
