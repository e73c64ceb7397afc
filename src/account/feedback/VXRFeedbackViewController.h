#pragma once
// The feedback chat: the message centre's feedback messages as bubbles, the user's own on the
// right and the service's replies on the left, oldest first, with an input bar at the bottom.
// Sending posts through the message centre, which then pulls the newer messages. Every
// appearance pulls and marks the unread feedback read.
//
// Cell heights are cached beside the message records, keyed by the text they measure: the
// records are the message centre's own and are stored as they are, so nothing of this screen
// goes into them (or into the stored list).
//
// A send that fails keeps the text, enables the button again and says so in a tip.
//
// While the screen shows, the input bar rides on the keyboard and the chat ends at the bar,
// scrolled to its last message; when the keyboard goes the bar returns to the bottom.
//
// Thread-safety: main thread only; the message centre calls back on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/foundation/Error.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UITextField.h"

namespace orv { class UIButton; class UIImageView; class UILabel; }
namespace orv::sdk { class KSVHttpRequest; class MSMessageFeedback; }

namespace orv::account {

class VXRFeedbackCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRFeedbackCell, orv::UICollectionViewCell)
public:
    static constexpr double kTextWidth = 200;
    static constexpr double kWeekSeconds = 604800;
    explicit VXRFeedbackCell(const orv::Rect& frame);
    VXRFeedbackCell() : VXRFeedbackCell(orv::makeRect(0, 0, 320, 44)) {}

    // The text measured in the style's 14-point font, 200 points wide.
    static orv::Size sizeOfFeedbackText(const sdk::MSMessageFeedback& message);
    // The text's height plus 67.
    static double cellHeightOfFeedbackMsg(const sdk::MSMessageFeedback& message);
    // "EEEE HH:mm" for a message less than a week old at `now`, else "yyyy-MM-dd HH:mm".
    static std::string timeText(double timestamp, double now);

    const std::shared_ptr<sdk::MSMessageFeedback>& itemData() const { return item_; }
    // Lays the cell out, only when the message differs from the one shown.
    void setItemData(std::shared_ptr<sdk::MSMessageFeedback> message);

    const std::shared_ptr<orv::UIImageView>& bubbleView() const { return bubble_; }
    const std::shared_ptr<orv::UILabel>& messageLabel() const { return message_; }
    const std::shared_ptr<orv::UILabel>& timeLabel() const { return time_; }

private:
    std::shared_ptr<sdk::MSMessageFeedback> item_;
    std::shared_ptr<orv::UIImageView> bubble_;
    std::shared_ptr<orv::UILabel> message_;
    std::shared_ptr<orv::UILabel> time_;
};

class VXRFeedbackViewController : public app::VXRBaseViewController,
                                  public orv::UICollectionViewDataSource,
                                  public orv::UICollectionViewDelegateFlowLayout,
                                  public orv::UITextFieldDelegate {
    ORV_CLASS(VXRFeedbackViewController, app::VXRBaseViewController)
public:
    using FeedbackList = std::vector<std::shared_ptr<sdk::MSMessageFeedback>>;
    static constexpr double kInputBarHeight = 50;

    VXRFeedbackViewController();
    ~VXRFeedbackViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void sendClicked();
    void requestSendFeedback(const std::string& text);
    void requstRefresh();
    void onRequestFinishedSuccess(bool success, const orv::ErrorPtr& error);
    void scollChatToBottom();
    // The keyboard's top edge in the view (the view's height when it is down): the bar sits on
    // it and the chat ends at the bar.
    void keyboardTopDidMove(double keyboardTop);

    const FeedbackList& feedbackArray();
    void setFeedbackArray(const FeedbackList& list);
    // The stored feedback messages, in stored order.
    static FeedbackList storedFeedback();
    // From the cache beside the records, else measured and cached.
    int32_t cellHeightOf(const sdk::MSMessageFeedback& message);

    const std::shared_ptr<orv::UIView>& inputBar() const { return inputBar_; }
    const std::shared_ptr<orv::UIView>& inputView() const { return inputView_; }
    const std::shared_ptr<orv::UITextField>& inputField() const { return inputField_; }
    const std::shared_ptr<orv::UIButton>& sendBtn() const { return sendBtn_; }
    const std::shared_ptr<orv::UICollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<sdk::KSVHttpRequest>& curRequest() const { return curRequest_; }

    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView& grid, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(orv::UICollectionView& grid,
                                                                                    const orv::NSIndexPath& path) override;
    std::optional<orv::Size> collectionViewLayoutSizeForItemAtIndexPath(orv::UICollectionView& grid,
                                                                        orv::UICollectionViewLayout&,
                                                                        const orv::NSIndexPath& path) override;
    bool textFieldShouldReturn(orv::UITextField& field) override;

private:
    void updateTopInset();
    const void* observerKey() const;
    std::shared_ptr<orv::UIView> inputBar_, inputView_;
    std::shared_ptr<orv::UITextField> inputField_;
    std::shared_ptr<orv::UIButton> sendBtn_;
    std::shared_ptr<orv::UICollectionView> collectionView_;
    std::unique_ptr<FeedbackList> feedbackArray_;
    std::shared_ptr<sdk::KSVHttpRequest> curRequest_;
    std::unordered_map<std::string, int32_t> heightCache_;
};

}  // namespace orv::account
