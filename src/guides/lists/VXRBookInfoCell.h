#pragma once
// VXRBookInfoCell: one guide as a cell of a grid: its cover, and under it either its size, or
// its status ("下载中" with the percentage and a progress bar, "等待中..", "暂停中..",
// "安装中..", "下载失败", "文件缺失"), or, in delete mode, a "删除" button. The cell follows
// its guide's status and percentage notifications while it has a guide and is in a window,
// acting only on those of its own guide. Entering delete mode pauses a running download.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>

#include "guides/Namespace.h"
#include "platform/ui/UICollectionView.h"

namespace orv {
class Notification;
class UIButton;
class UILabel;
}  // namespace orv
namespace orv::store { class BookItem; }

namespace orv::guides {

class VXRBookBtnView;
class VXRBookInfoCell;
class VXRProgressIndicatorView;

class VXRBookInfoCellDelegate {
public:
    virtual ~VXRBookInfoCellDelegate() = default;
    virtual void bookInfoCellClickedBook(VXRBookInfoCell& cell) {}
    virtual void bookInfoCellDeleteClick(VXRBookInfoCell& cell) {}
};

class VXRBookInfoCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRBookInfoCell, orv::UICollectionViewCell)
public:
    VXRBookInfoCell() : VXRBookInfoCell(orv::Rect{}) {}
    explicit VXRBookInfoCell(const orv::Rect& frame);
    ~VXRBookInfoCell() override;
    static std::shared_ptr<VXRBookInfoCell> initWithFrame(const orv::Rect& frame);

    const std::shared_ptr<store::BookItem>& bookData() const { return bookData_; }
    // Only another guide is taken: it is shown, and its notifications followed.
    void setBookData(const std::shared_ptr<store::BookItem>& book);
    void reloadCoverImage();
    int32_t bookStatus() const { return bookStatus_; }
    int32_t downloadStatus() const { return bookStatus_; }
    bool isDeleting() const { return isDeleting_; }
    void setIsDeleting(bool deleting);
    std::shared_ptr<VXRBookInfoCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRBookInfoCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The status of the guide (-1 without one), shown and recorded.
    int32_t updateStatus();
    void updateProgress();
    void bookClicked();
    void deleteClicked();
    void handleStatusChangedNotification(const orv::Notification& notification);
    void handleDownloadProgressNotification(const orv::Notification& notification);
    bool isListening() const { return listening_; }
    void didMoveToWindow() override;

    const std::shared_ptr<VXRBookBtnView>& bookCoverView() const { return bookCoverView_; }
    const std::shared_ptr<orv::UIView>& statusViewContainer() const { return statusViewContainer_; }
    const std::shared_ptr<orv::UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<orv::UILabel>& progressLabel() const { return progressLabel_; }
    const std::shared_ptr<VXRProgressIndicatorView>& progressView() const { return progressView_; }
    const std::shared_ptr<orv::UILabel>& sizeLabel() const { return sizeLabel_; }
    const std::shared_ptr<orv::UIButton>& delBtn() const { return delBtn_; }

    // The status text of a guide status ("" for none: installed guides show their title).
    static const char* statusText(int32_t status);

private:
    void bookCellIntialize();
    void registerNotifications();
    void unregisterNotifications();

    std::shared_ptr<store::BookItem> bookData_;
    std::weak_ptr<VXRBookInfoCellDelegate> delegate_;
    std::shared_ptr<VXRBookBtnView> bookCoverView_;
    std::shared_ptr<orv::UIView> statusViewContainer_;
    std::shared_ptr<orv::UILabel> statusLabel_, progressLabel_, sizeLabel_;
    std::shared_ptr<VXRProgressIndicatorView> progressView_;
    std::shared_ptr<orv::UIButton> delBtn_;
    int32_t bookStatus_ = -1;
    bool isDeleting_ = false;
    bool listening_ = false;
};

}  // namespace orv::guides
