#pragma once
// The mine tab: who is signed in (picture, nick name, level) with the message box and its
// unread badge, the downloaded guides, the first two wish-list destinations with "查看全部" and
// their total, and the favourite places, travel notes and sales. Rows that need an account ask
// for sign-in and push nothing while nobody is signed in. The wish list, the unread count and
// the signed-in user are read where they are kept (the destination list model's favourites,
// the message center, the SDK environment) and shown again at once whenever those change, so
// that sign-out or a change made on another screen never leaves them stale here.
//
// It also drives the one-time migration of guides kept by older versions (after each
// appearance): offline it waits for a network with one observer, however often it is asked
// (each check while still offline shows the alert again, once); online it covers the window
// while the migration runs, then offers to update the guides with newer content.
//
// Thread-safety: main thread only (the migration reports on the main queue).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/Namespace.h"
#include "app/VXRTabRootViewController.h"
#include "platform/foundation/Json.h"
#include "account/mine/VXRProfileCell.h"
#include "platform/ui/UICollectionView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv { class UIButton; class UIImageView; class UILabel; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::store { class MddItem; }

namespace orv::account {

class VXRMessageEntryButton;
class VXRUserHeadImageView;

// The line along its bottom comes from the plain section view of the family.
class VXRProfileInfoHeaderView : public VXRProfileDefaultSectioinView {
    ORV_CLASS(VXRProfileInfoHeaderView, VXRProfileDefaultSectioinView)
public:
    explicit VXRProfileInfoHeaderView(const orv::Rect& frame);
    VXRProfileInfoHeaderView() : VXRProfileInfoHeaderView(orv::makeRect(0, 0, 320, 115)) {}

    // Signed in: picture, name and "Lv %d"; signed out: the login button.
    void updateLoginInfo();
    // The badge value, and "msg_open.png" from 1 on, "msg_close.png" for 0.
    void setMessageUnreadCount(int64_t count);
    // No count known: no badge, "msg_close.png", and no claim in the title.
    void setMessageUnreadCountUnknown();

    const std::shared_ptr<VXRUserHeadImageView>& userLogoView() const { return userLogoView_; }
    const std::shared_ptr<orv::UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<orv::UILabel>& userLevelLabel() const { return userLevelLabel_; }
    const std::shared_ptr<orv::UIButton>& toLoginBtn() const { return toLoginBtn_; }
    const std::shared_ptr<VXRMessageEntryButton>& messageBoxBtn() const { return messageBoxBtn_; }
    int64_t badgeValue() const;
    const std::string& messageBoxImageName() const { return messageBoxImage_; }

private:
    std::shared_ptr<orv::UIView> userInfoContainer_;
    std::shared_ptr<VXRUserHeadImageView> userLogoView_;
    std::shared_ptr<orv::UILabel> userNameLabel_;
    std::shared_ptr<orv::UILabel> userLevelLabel_;
    std::shared_ptr<orv::UIButton> toLoginBtn_;
    std::shared_ptr<VXRMessageEntryButton> messageBoxBtn_;
    std::string messageBoxImage_;
};

class VXRMyProfileViewController : public app::VXRTabRootViewController,
                                   public orv::UICollectionViewDataSource,
                                   public orv::UICollectionViewDelegateFlowLayout,
                                   public sdk::KSVDataObserver {
    ORV_CLASS(VXRMyProfileViewController, app::VXRTabRootViewController)
public:
    using MddList = std::vector<std::shared_ptr<store::MddItem>>;
    static constexpr int64_t kUpdatePromptTag = 403;

    VXRMyProfileViewController();
    ~VXRMyProfileViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const orv::Json& listData() const { return *listData_; }
    const MddList& favoriteMddArray() const { return favoriteMddArray_; }
    void setFavoriteMddArray(const MddList& items);
    uint64_t myFavoriteMddTotalCount() const { return myFavoriteMddTotalCount_; }
    uint64_t myDownloadedBookNum() const { return myDownloadedBookNum_; }
    uint64_t myMessageNum() const { return myMessageNum_; }
    // Whether myMessageNum says something (the message centre's unreadCountKnown).
    bool myMessageNumKnown() const { return myMessageNumKnown_; }
    const std::shared_ptr<orv::UICollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<VXRProfileInfoHeaderView>& profileHeaderView() const { return profileHeaderView_; }
    std::shared_ptr<orv::UIView> transferView() const { return transferView_.lock(); }
    // How many reachability observers the screen holds (0 or 1).
    int32_t networkObserverCount() const { return observingNetwork_ ? 1 : 0; }

    void updateMessageCount();
    void requestMessageCount();
    void fetchFavoriteMddList();
    void checkTransfer();
    void startTransfer();
    void networkStateChanged();
    void messageBoxClicked();
    void loginClicked();
    void appGiftClicked();

    // Section, row -> "cell_id" (0 for the wish-list rows, -1 for "查看全部").
    int32_t cellIdAt(const orv::NSIndexPath& path) const;

    int64_t numberOfSectionsInCollectionView(orv::UICollectionView& grid) override;
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView& grid, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(orv::UICollectionView& grid,
                                                                                    const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        orv::UICollectionView& grid, const std::string& kind, const orv::NSIndexPath& path) override;
    std::optional<orv::Size> collectionViewLayoutReferenceSizeForHeaderInSection(orv::UICollectionView&,
                                                                                 orv::UICollectionViewLayout&,
                                                                                 int64_t section) override;
    void collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& grid, const orv::NSIndexPath& path) override;

    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

private:
    void showMessageCount(VXRProfileInfoHeaderView& header) const;
    void observeUserData();
    // setFavoriteMddArray with the wish list the model holds.
    void showHeldFavoriteMdds();
    void transferFinished(bool success, const orv::ErrorPtr& error);
    void removeTransferView();
    void push(const std::shared_ptr<orv::UIViewController>& screen, const std::string& point);
    std::shared_ptr<orv::UIViewController> screenNamed(const std::string& className) const;

    std::shared_ptr<orv::Json> listData_;
    MddList favoriteMddArray_;
    uint64_t myFavoriteMddTotalCount_ = 0;
    uint64_t myDownloadedBookNum_ = 0;
    uint64_t myMessageNum_ = 0;
    bool myMessageNumKnown_ = false;
    std::shared_ptr<sdk::KSVHttpTask> refreshMddListTask_;
    std::shared_ptr<VXRProfileInfoHeaderView> profileHeaderView_;
    std::shared_ptr<orv::UICollectionView> collectionView_;
    std::weak_ptr<orv::UIView> transferView_;
    bool observingNetwork_ = false;
};

}  // namespace orv::account
