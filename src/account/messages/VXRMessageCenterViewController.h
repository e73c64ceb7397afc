#pragma once
// The message centre: the service's messages to the user (system messages and the replies to
// the user's feedback; the user's own feedback is never listed), newest first, pulled down for
// newer ones. A tap marks the message read and opens what it points to: the screen of a system
// message's URL, or the feedback chat for a reply. The messages, their read flags and their
// storage are the SDK's message centre's; this screen only shows them.
//
// The list is not a list model's: the adapter pulls through the message centre and rebuilds its
// rows from the stored messages at every binding and after every successful pull, so read marks
// set elsewhere (the feedback chat) show when the user comes back.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/ui/UITableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImageView; class UILabel; class UITableView; }
namespace orv::sdk { class KSVHttpRequest; class MSMessage; }

namespace orv::account {

class VXRMessageCenterCell : public orv::UITableViewCell {
    ORV_CLASS(VXRMessageCenterCell, orv::UITableViewCell)
public:
    static constexpr double kTextWidth = 278;
    VXRMessageCenterCell() : VXRMessageCenterCell("VXRMessageCenterCell") {}
    explicit VXRMessageCenterCell(std::string reuseIdentifier);

    // The text's size: system font 13, wrapped at 278 points.
    static orv::Size sizeOfFeedbackText(const sdk::MSMessage& message);
    // The text's height (whole points) plus 62.
    static int32_t cellHeightOfMessage(const sdk::MSMessage& message);

    const std::shared_ptr<sdk::MSMessage>& messageItem() const { return messageItem_; }
    void setMessageItem(std::shared_ptr<sdk::MSMessage> message);

    const std::shared_ptr<orv::UIView>& contentStrip() const { return strip_; }
    const std::shared_ptr<orv::UIImageView>& iconView() const { return icon_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<orv::UILabel>& timeLabel() const { return time_; }
    const std::shared_ptr<orv::UIImageView>& unreadView() const { return unread_; }
    const std::shared_ptr<orv::UILabel>& messageLabel() const { return message_; }
    const std::shared_ptr<orv::UIImageView>& arrowView() const { return arrow_; }

private:
    std::shared_ptr<sdk::MSMessage> messageItem_;
    std::shared_ptr<orv::UIView> strip_;
    std::shared_ptr<orv::UIImageView> icon_;
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> time_;
    std::shared_ptr<orv::UIImageView> unread_;
    std::shared_ptr<orv::UILabel> message_;
    std::shared_ptr<orv::UIImageView> arrow_;
};

class VXRMessageCenterTableAdapter : public orv::views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRMessageCenterTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    ~VXRMessageCenterTableAdapter() override;

    // Binds without a model; the empty row shows "none_message".
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    bool shouldModelInitRefresh() override { return true; }
    // The stored messages without the user's own feedback, newest first.
    void buildListData() override;
    void requestRefresh() override;
    void onMessageCenterRefreshResult(bool success, const orv::ErrorPtr& error);

    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

    const std::shared_ptr<sdk::KSVHttpRequest>& currentRequest() const { return currentRequest_; }

private:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
    std::shared_ptr<sdk::KSVHttpRequest> currentRequest_;
};

class VXRMessageCenterViewController : public app::VXRBaseViewController,
                                       public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRMessageCenterViewController, app::VXRBaseViewController)
public:
    // "msgcenter" (no parameters).
    std::shared_ptr<VXRMessageCenterViewController> init();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRMessageCenterTableAdapter>& tableAdapter() const { return tableAdapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

    static void registerScreen();

private:
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRMessageCenterTableAdapter> tableAdapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
};

}  // namespace orv::account
