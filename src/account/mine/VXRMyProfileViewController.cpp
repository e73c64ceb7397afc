#include "account/mine/VXRMyProfileViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/JsonValue.h"

#include "account/about/VXRAppWallViewController.h"
#include "account/login/VXRLoginRegisterViewController.h"
#include "account/messages/VXRMessageCenterViewController.h"
#include "account/mine/VXRMessageEntryButton.h"
#include "account/mine/VXRUserHeadImageView.h"
#include "account/settings/VXRSettingViewController.h"
#include "app/AppDelegate.h"
#include "app/NetStatusManager.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/neighbours/AppNeighbours.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/items/BookItem.h"
#include "store/items/MddItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIAlertViewVXRSTYLE.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

constexpr const char* kProfileCellId = "VXRProfileCell";
constexpr const char* kProfileHeaderId = "VXRProfileInfoHeaderView";
constexpr const char* kSectionHeaderId = "defaultSupplementaryIdentifier";
constexpr uint32_t kNumberRGB = 0xF39C11;

std::shared_ptr<store::ListMddModel> mddModel() { return store::ListMddModel::managedModelInstance(); }
bool signedIn() { return sdk::KSVSdkEnvironment::sharedInstance()->hasLogin(); }

orv::Json buildListData() {
    return orv::Json::array({
        {{"title", "我的攻略"}, {"icon", "icon_mine_section_01.png"}, {"items", orv::Json::array({{{"cell_id", 1}}})}},
        {{"title", "我的想去"}, {"icon", "icon_mine_section_02.png"}, {"items", orv::Json::array()}},
        {{"title", "我的收藏"},
         {"icon", "icon_mine_section_03.png"},
         {"items", orv::Json::array({{{"cell_id", 3}}, {{"cell_id", 2}}, {{"cell_id", 4}}})}},
    });
}

struct RowKind {
    const char* text;
    const char* point;
    const char* screen;
    bool needsSignIn;
};

const RowKind* rowKind(int32_t cellId) {
    static const RowKind kinds[] = {
        {"已下载", "我的攻略", "VXRMyDownloadViewController", false},
        {"游记收藏", "游记收藏", "VXRUserTravelNoteController", true},
        {"地点收藏", "地点收藏", "VXRUserPoiGroupController", true},
        {"特价收藏", "特价收藏", "VXRUserSaleController", true},
    };
    return cellId >= 1 && cellId <= 4 ? &kinds[cellId - 1] : nullptr;
}

std::shared_ptr<orv::UIAlertView> showAlert(const std::string& title, const std::string& message,
                                            const std::string& button) {
    auto alert = orv::UIAlertView::initWithTitle(title, message, {}, button);
    orv::views::setHighLightTitle(*alert, button);
    alert->show();
    return alert;
}

}  // namespace

// ---- Profile header -------------------------------------------------------------------------

VXRProfileInfoHeaderView::VXRProfileInfoHeaderView(const orv::Rect& frame) : VXRProfileDefaultSectioinView(frame) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    setBackgroundColor(orv::UIColor::whiteColor());
    userInfoContainer_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, frame.size.height - 1));
    userLogoView_ = std::make_shared<VXRUserHeadImageView>(orv::makeRect(18, 27, 60, 60));
    userLogoView_->setBackgroundColor(orv::UIColor::colorWithRGB(0xE3E3E3));
    userNameLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(92, 34, 130, 22));
    userNameLabel_->setFont(orv::UIFont::boldSystemFontOfSize(17));
    userNameLabel_->setTextColor(*style.color333333());
    userLevelLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(92, 60, 130, 16));
    userLevelLabel_->setFont(orv::UIFont::systemFontOfSize(12));
    userLevelLabel_->setTextColor(*style.colorFA9F00());
    toLoginBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    toLoginBtn_->setFrame(orv::makeRect(92, 40, 90, 32));
    toLoginBtn_->setTitle(std::string("登录"), orv::UIControlStateNormal);
    toLoginBtn_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    toLoginBtn_->setBackgroundColor(*style.colorFA9F00());
    toLoginBtn_->layer()->setCornerRadius(4);
    messageBoxBtn_ = std::make_shared<VXRMessageEntryButton>(orv::makeRect(224, 25, 96, 64));
    messageBoxBtn_->setAccessibilityLabel("消息中心");
    // This header's own badge: a quiet green disc without outline.
    const auto& badge = messageBoxBtn_->badge();
    badge->setBadgeColor(orv::UIColor::colorWithRGB(0x76C0B2));
    badge->setTextColor(orv::UIColor::whiteColor());
    badge->setFont(orv::UIFont::systemFontOfSize(11));
    badge->setPlacement(3);
    badge->setOutlineWidth(0);
    badge->setFixedCenter(orv::Point{56, 23});
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{userLogoView_, userNameLabel_,
                                                                             userLevelLabel_, toLoginBtn_, messageBoxBtn_})
        userInfoContainer_->addSubview(v);
    addSubview(userInfoContainer_);
    setMessageUnreadCount(0);
}

void VXRProfileInfoHeaderView::updateLoginInfo() {
    ORV_DCHECK_MAIN_THREAD();
    auto env = sdk::KSVSdkEnvironment::sharedInstance();
    auto user = env->userInfo();
    const bool in = env->hasLogin() && user;
    userNameLabel_->setHidden(!in);
    userLevelLabel_->setHidden(!in);
    toLoginBtn_->setHidden(in);
    if (in) {
        userLogoView_->setImageWithURL(user->logoUrl(), orv::UIImage::imageNamed("icon_profile"));
        userNameLabel_->setText(user->nickName());
        char level[32];
        std::snprintf(level, sizeof level, "Lv %d", static_cast<int>(user->level()));
        userLevelLabel_->setText(level);
    } else {
        userLogoView_->setImage(orv::UIImage::imageNamed("icon_profile"));
    }
}

int64_t VXRProfileInfoHeaderView::badgeValue() const {
    ORV_DCHECK_MAIN_THREAD();
    return messageBoxBtn_->badge()->badgeValue();
}

void VXRProfileInfoHeaderView::setMessageUnreadCount(int64_t count) {
    ORV_DCHECK_MAIN_THREAD();
    messageBoxBtn_->setMessageNum(static_cast<uint64_t>(std::max<int64_t>(0, count)));
    messageBoxImage_ = count >= 1 ? "msg_open.png" : "msg_close.png";
    messageBoxBtn_->setImage(orv::UIImage::imageNamed(messageBoxImage_), orv::UIControlStateNormal);
}

void VXRProfileInfoHeaderView::setMessageUnreadCountUnknown() {
    ORV_DCHECK_MAIN_THREAD();
    messageBoxBtn_->setMessageNumUnknown();
    messageBoxImage_ = "msg_close.png";
    messageBoxBtn_->setImage(orv::UIImage::imageNamed(messageBoxImage_), orv::UIControlStateNormal);
}

// ---- Screen ---------------------------------------------------------------------------------

VXRMyProfileViewController::VXRMyProfileViewController() : listData_(std::make_shared<orv::Json>(buildListData())) {}

VXRMyProfileViewController::~VXRMyProfileViewController() {
    store::ListMddModel::removeDataObserver(this);
    orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void VXRMyProfileViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLoad();
    setSubtitle("我的");
    auto self = std::static_pointer_cast<VXRMyProfileViewController>(shared_from_this());
    store::ListMddModel::addDataObserver(self);
    observeUserData();
    if (VXRAppWallViewController::shouldShowAppwallEntrance()) {
        std::weak_ptr<VXRMyProfileViewController> weak = self;
        auto gift = orv::UIBarButtonItem::initWithTitle("应用推荐", orv::UIBarButtonItemStyle::Plain, orv::WeakReference(),
                                                        [weak](const auto&) {
                                                            if (auto s = weak.lock()) s->appGiftClicked();
                                                        });
        gift->setImage(orv::UIImage::imageNamed("icon_gift"));
        navigationItem()->setLeftBarButtonItem(gift);
    }
    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    layout->setScrollDirection(orv::UICollectionViewScrollDirection::Vertical);
    layout->setItemSize(orv::Size{320, 43});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    collectionView_ = std::make_shared<orv::UICollectionView>(view()->bounds(), layout);
    collectionView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    collectionView_->setBackgroundColor(orv::UIColor::whiteColor());
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setAccessibilityLabel("我的");
    collectionView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    collectionView_->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(self));
    collectionView_->registerClassForCellWithReuseIdentifier<VXRSettingCell>(kProfileCellId);
    collectionView_->registerClassForSupplementaryViewOfKind<VXRProfileInfoHeaderView>(orv::UICollectionElementKindSectionHeader,
                                                                                       kProfileHeaderId);
    collectionView_->registerClassForSupplementaryViewOfKind<VXRSettingSectionView>(orv::UICollectionElementKindSectionHeader,
                                                                                    kSectionHeaderId);
    view()->addSubview(collectionView_);
}

void VXRMyProfileViewController::viewDidLayoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLayoutSubviews();
    if (collectionView_)
        collectionView_->setContentInset(orv::EdgeInsets{topLayoutGuide().length, 0, bottomLayoutGuide().length, 0});
}

void VXRMyProfileViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewWillAppear(animated);
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // Counted off the main thread (the count reads every listed record); the row keeps the
    // last count until the new one comes.
    store::DownloadBookModelInterface::defaultModel()->countListDownloadThen([weak](int64_t count) {
        auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock());
        if (!self) return;
        const auto counted = static_cast<uint64_t>(std::max<int64_t>(0, count));
        if (counted == self->myDownloadedBookNum_) return;
        self->myDownloadedBookNum_ = counted;
        if (self->collectionView_) self->collectionView_->reloadData();
    });
    orv::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock())) self->updateMessageCount();
    });
    requestMessageCount();
    showHeldFavoriteMdds();
    fetchFavoriteMddList();
}

void VXRMyProfileViewController::observeUserData() {
    // The wish list, the unread count and who is signed in are each kept in one place; the
    // screen shows them again whenever they change, seen or not.
    auto& center = orv::NotificationCenter::defaultCenter();
    const orv::WeakReference target(shared_from_this());
    std::weak_ptr<orv::Object> weak = weak_from_this();
    auto screen = [weak] { return std::static_pointer_cast<VXRMyProfileViewController>(weak.lock()); };
    center.addObserver(target, store::kNotification_UserFavorite_Changed, [screen](const orv::Notification& note) {
        auto self = screen();
        if (self && note.userInfo().value("model", "") == store::UserMddModel::staticClassName())
            self->showHeldFavoriteMdds();
    });
    center.addObserver(target, sdk::kKSVMessageCenterUnreadMessageCountInMessageCenterDidChange,
                       [screen](const orv::Notification&) {
                           if (auto self = screen()) self->updateMessageCount();
                       });
    for (const char* name : {sdk::kSDK_Notify_UserDidLogin, sdk::kSDK_Notify_UserDidLogout})
        center.addObserver(target, name, [screen](const orv::Notification&) {
            auto self = screen();
            if (!self) return;
            // The header shows the new user (or the login button) with the count and the
            // wish list of now; then the service is asked again.
            if (self->profileHeaderView_) self->profileHeaderView_->updateLoginInfo();
            self->updateMessageCount();
            self->showHeldFavoriteMdds();
            if (self->isViewLoaded() && self->view()->window()) {
                self->requestMessageCount();
                self->fetchFavoriteMddList();
            }
        });
}

void VXRMyProfileViewController::showHeldFavoriteMdds() {
    MddList held;
    for (const auto& item : mddModel()->listOfUserFavorite())
        if (auto mdd = std::dynamic_pointer_cast<store::MddItem>(item)) held.push_back(mdd);
    setFavoriteMddArray(held);
}

void VXRMyProfileViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidAppear(animated);
    checkTransfer();
}

void VXRMyProfileViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidDisappear(animated);
    orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this),
                                                            app::kReachabilityChangedNotification);
    observingNetwork_ = false;
}

void VXRMyProfileViewController::setFavoriteMddArray(const MddList& items) {
    ORV_DCHECK_MAIN_THREAD();
    myFavoriteMddTotalCount_ = items.size();
    favoriteMddArray_ = items.size() < 3 ? items : MddList(items.begin(), items.begin() + 2);
    if (collectionView_) collectionView_->reloadData();
}

void VXRMyProfileViewController::updateMessageCount() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& center = sdk::KSVMessageCenter::sharedInstance();
    const int32_t unread = center->getUnreadMessageCountInMessageCenter();
    myMessageNum_ = static_cast<uint64_t>(std::max(0, unread));
    // Offline with nothing kept (a sign-out, a home that never pulled): not "no new messages".
    myMessageNumKnown_ = center->unreadCountKnown();
    if (profileHeaderView_) showMessageCount(*profileHeaderView_);
}

void VXRMyProfileViewController::showMessageCount(VXRProfileInfoHeaderView& header) const {
    if (myMessageNumKnown_)
        header.setMessageUnreadCount(static_cast<int64_t>(myMessageNum_));
    else
        header.setMessageUnreadCountUnknown();
}

void VXRMyProfileViewController::requestMessageCount() {
    ORV_DCHECK_MAIN_THREAD();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    sdk::KSVMessageCenter::sharedInstance()->requestMessageMoreListCompletion(
        [weak](bool success, const auto&, const auto&) {
            auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock());
            if (success && self) self->updateMessageCount();
        });
}

void VXRMyProfileViewController::fetchFavoriteMddList() {
    ORV_DCHECK_MAIN_THREAD();
    refreshMddListTask_ = mddModel()->requestRefresh(mddModel()->argParamsOfUserFavorite());
}

void VXRMyProfileViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                                       const std::shared_ptr<sdk::KSVDataModel>&, const std::string&,
                                                       int32_t, const sdk::KSVItemArray& itemArray, bool,
                                                       const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    if (!task || task != refreshMddListTask_ || error) return;
    MddList items;
    for (const auto& item : itemArray)
        if (auto mdd = std::dynamic_pointer_cast<store::MddItem>(item)) items.push_back(mdd);
    setFavoriteMddArray(items);
}

// ---- Guide migration ------------------------------------------------------------------------

void VXRMyProfileViewController::checkTransfer() {
    ORV_DCHECK_MAIN_THREAD();
    if (!app::GuideTransferInterface::defaultTransfer()->canTransfer()) return;
    if (!app::NetStatusManager::networkStatusNetwork()) {
        // One observer however often the check runs: each one used to add another, and every
        // network change then ran the check (and its alert) once per observer.
        if (!observingNetwork_) {
            observingNetwork_ = true;
            std::weak_ptr<orv::Object> weak = weak_from_this();
            orv::NotificationCenter::defaultCenter().addObserver(
                orv::WeakReference(shared_from_this()), app::kReachabilityChangedNotification,
                [weak](const orv::Notification&) {
                    if (auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock()))
                        self->networkStateChanged();
                });
        }
        showAlert("", "网络不好，无法同步，等网络恢复后再试", "确定");
        return;
    }
    if (observingNetwork_) {
        orv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this),
                                                                app::kReachabilityChangedNotification);
        observingNetwork_ = false;
    }
    startTransfer();
}

void VXRMyProfileViewController::networkStateChanged() {
    ORV_DCHECK_MAIN_THREAD();
    checkTransfer();
}

void VXRMyProfileViewController::startTransfer() {
    ORV_DCHECK_MAIN_THREAD();
    auto window = app::AppDelegate::sharedInstance()->window();
    std::shared_ptr<orv::UIView> host = window ? std::static_pointer_cast<orv::UIView>(window) : view()->window();
    if (host && !transferView_.lock()) {
        auto overlay = std::make_shared<orv::UIView>(host->bounds());
        overlay->setBackgroundColor(orv::UIColor::colorWithRGB(0x000000, 0.5));
        overlay->setAccessibilityLabel("同步攻略");
        auto box = std::make_shared<orv::UIView>(orv::makeRect(18, 80, 284, 140));
        box->setBackgroundColor(orv::UIColor::whiteColor());
        box->setCenter(orv::Point{host->bounds().size.width / 2, host->bounds().size.height / 2});
        auto spinner = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
        spinner->setFrame(orv::makeRect(15, 25, 12, 12));
        spinner->startAnimating();
        auto title = std::make_shared<orv::UILabel>(orv::makeRect(44, 25, 184, 18));
        title->setFont(orv::UIFont::boldSystemFontOfSize(18));
        title->setTextColor(orv::UIColor::colorWithRGB(0x000000));
        title->setText("正在加载\"我的攻略\"");
        auto message = std::make_shared<orv::UILabel>(orv::makeRect(15, 65, 254, 34));
        message->setNumberOfLines(0);
        message->setFont(orv::UIFont::systemFontOfSize(14));
        message->setTextColor(orv::UIColor::colorWithRGB(0x808080));
        message->setText("加载中请暂时不要退出应用，稍等片刻...");
        box->addSubview(spinner);
        box->addSubview(title);
        box->addSubview(message);
        overlay->addSubview(box);
        host->addSubview(overlay);
        transferView_ = overlay;
    }
    std::weak_ptr<orv::Object> weak = weak_from_this();
    app::GuideTransferInterface::defaultTransfer()->transferWithCompletion([weak](bool success, const orv::ErrorPtr& error) {
        if (auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock()))
            self->transferFinished(success, error);
    });
}

void VXRMyProfileViewController::removeTransferView() {
    if (auto overlay = transferView_.lock()) overlay->removeFromSuperview();
    transferView_.reset();
}

void VXRMyProfileViewController::transferFinished(bool success, const orv::ErrorPtr& error) {
    removeTransferView();
    if (!success) {
        const std::string description = error ? error->description() : std::string();
        if (!description.empty()) showAlert("同步失败", description, "确定");
        else showAlert("", "同步失败", "确定");
        return;
    }
    auto updates = store::DownloadBookModelInterface::defaultModel()->bookDownloadCheckUpdateLocal();
    if (updates.empty()) {
        showAlert("", "同步完成", "确定");
        return;
    }
    char message[512];
    std::snprintf(message, sizeof message, "检测到[%s]等%d本攻略有最新内容发布，是否一键更新？[建议WIFI下更新]",
                  updates.back() ? updates.back()->title().c_str() : "", static_cast<int>(updates.size()));
    auto alert = orv::UIAlertView::initWithTitle("更新提示", message, {}, std::string("稍候再说"), {"一键更新"});
    alert->setTag(static_cast<int32_t>(kUpdatePromptTag));
    orv::views::setHighLightTitle(*alert, std::string("一键更新"));
    std::weak_ptr<orv::Object> weak = weak_from_this();
    alert->setClickedHandler([weak](orv::UIAlertView& shown, int64_t index) {
        auto self = std::static_pointer_cast<VXRMyProfileViewController>(weak.lock());
        if (!self || shown.tag() != kUpdatePromptTag) return;
        if (index != shown.cancelButtonIndex()) {
            app::VXRClickHelper::event_book_update_all_batch_at_trigger(self->triggerAtPoint(std::string("迁移"), nullptr));
            store::DownloadBookModelInterface::defaultModel()->bookDownloadUpdateAll();
        }
        self->removeTransferView();
    });
    alert->show();
}

// ---- Grid -----------------------------------------------------------------------------------

int32_t VXRMyProfileViewController::cellIdAt(const orv::NSIndexPath& path) const {
    ORV_DCHECK_MAIN_THREAD();
    if (path.section == 1) return static_cast<size_t>(path.row) < favoriteMddArray_.size() ? 0 : -1;
    if (path.section < 0 || static_cast<size_t>(path.section) >= listData_->size()) return 0;
    const orv::Json& items = (*listData_)[static_cast<size_t>(path.section)]["items"];
    if (path.row < 0 || static_cast<size_t>(path.row) >= items.size()) return 0;
    return items[static_cast<size_t>(path.row)]["cell_id"].get<int32_t>();
}

int64_t VXRMyProfileViewController::numberOfSectionsInCollectionView(orv::UICollectionView&) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(listData_->size());
}

int64_t VXRMyProfileViewController::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    if (section == 1) return static_cast<int64_t>(favoriteMddArray_.size()) + 1;
    if (section < 0 || static_cast<size_t>(section) >= listData_->size()) return 0;
    return static_cast<int64_t>((*listData_)[static_cast<size_t>(section)]["items"].size());
}

std::shared_ptr<orv::UICollectionViewCell> VXRMyProfileViewController::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& grid, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::static_pointer_cast<VXRSettingCell>(grid.dequeueReusableCellWithReuseIdentifier(kProfileCellId, path));
    cell->setBackgroundColor(orv::UIColor::whiteColor());
    cell->supplementaryImageView()->setHidden(true);
    cell->supplementaryLabel()->setHidden(false);
    uint64_t number = 0;
    const int32_t id = cellIdAt(path);
    const int64_t rows = collectionViewNumberOfItemsInSection(grid, path.section);
    if (path.section == 1) {
        if (id == 0) {
            cell->titleLabel()->setText(favoriteMddArray_[static_cast<size_t>(path.row)]->name());
        } else {
            cell->titleLabel()->setText("查看全部");
            number = myFavoriteMddTotalCount_;
        }
    } else if (const RowKind* kind = rowKind(id)) {
        cell->titleLabel()->setText(kind->text);
        if (id == 1) number = myDownloadedBookNum_;
    }
    cell->sepLineView()->setHidden(path.row == rows - 1);
    cell->supplementaryLabel()->setTextColor(orv::UIColor::colorWithRGB(kNumberRGB));
    cell->supplementaryLabel()->setText(number ? std::to_string(number) : "");
    return cell;
}

std::shared_ptr<orv::UICollectionReusableView> VXRMyProfileViewController::collectionViewViewForSupplementaryElementOfKind(
    orv::UICollectionView& grid, const std::string& kind, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (kind != orv::UICollectionElementKindSectionHeader) return nullptr;
    if (path.section == 0) {
        auto header = std::static_pointer_cast<VXRProfileInfoHeaderView>(
            grid.dequeueReusableSupplementaryViewOfKind(kind, kProfileHeaderId, path));
        if (header != profileHeaderView_) {
            auto self = std::static_pointer_cast<VXRMyProfileViewController>(shared_from_this());
            header->messageBoxBtn()->addTarget(self, &VXRMyProfileViewController::messageBoxClicked,
                                               orv::UIControlEventTouchUpInside);
            header->toLoginBtn()->addTarget(self, &VXRMyProfileViewController::loginClicked,
                                            orv::UIControlEventTouchUpInside);
            profileHeaderView_ = header;
        }
        header->updateLoginInfo();
        showMessageCount(*header);
        return header;
    }
    auto header = std::static_pointer_cast<VXRSettingSectionView>(grid.dequeueReusableSupplementaryViewOfKind(kind, kSectionHeaderId, path));
    const orv::Json& section = (*listData_)[static_cast<size_t>(path.section)];
    header->setIconImageName(section["icon"].get<std::string>());
    header->setTitleText(section["title"].get<std::string>());
    return header;
}

std::optional<orv::Size> VXRMyProfileViewController::collectionViewLayoutReferenceSizeForHeaderInSection(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return section == 0 ? orv::Size{320, 115} : orv::Size{320, 20};
}

std::shared_ptr<orv::UIViewController> VXRMyProfileViewController::screenNamed(const std::string& className) const {
    // The guide download list (of the guide layer) is made with its registered "init".
    if (className == "VXRMyDownloadViewController") {
        auto screen = orv::ClassRegistry::create(className);
        if (!screen) return nullptr;
        return std::dynamic_pointer_cast<orv::UIViewController>(
            orv::callOperation<app::VXRInitOperation>(*screen, "init", app::VXRInitArguments{}));
    }
    return orv::ClassRegistry::create<orv::UIViewController>(className);
}

void VXRMyProfileViewController::push(const std::shared_ptr<orv::UIViewController>& screen, const std::string& point) {
    auto nav = navigationContext();
    if (screen && nav) nav->pushViewControllerWithTrigger(triggerAtPoint(point, nullptr), screen, true);
}

void VXRMyProfileViewController::collectionViewDidSelectItemAtIndexPath(orv::UICollectionView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const int32_t id = cellIdAt(path);
    if (path.section == 1) {
        auto trigger = triggerAtPoint(std::string("我的想去"), nullptr);
        if (id == 0) {
            const auto& mdd = favoriteMddArray_[static_cast<size_t>(path.row)];
            auto registry = app::VXRControllerManager::shareManager();
            auto item = registry->dataItemWithName("mdd", std::vector<orv::Json>{orv::Json(mdd->id()), orv::Json(mdd->name())});
            auto screen = std::dynamic_pointer_cast<orv::UIViewController>(registry->controllerWithDataItem(item));
            if (auto nav = navigationContext(); screen && nav) nav->pushViewControllerWithTrigger(trigger, screen, true);
            return;
        }
        if (!signedIn()) {
            VXRLoginRegisterViewController::presentWithClickTrigger(trigger, nullptr);
            return;
        }
        push(screenNamed("VXRFavoriteMddListViewController"), "我的想去");
        return;
    }
    const RowKind* kind = rowKind(id);
    if (!kind) return;
    if (kind->needsSignIn && !signedIn()) {
        VXRLoginRegisterViewController::presentWithClickTrigger(triggerAtPoint(std::string(kind->point), nullptr), nullptr);
        return;
    }
    push(screenNamed(kind->screen), kind->point);
}

void VXRMyProfileViewController::messageBoxClicked() {
    ORV_DCHECK_MAIN_THREAD();
    push(std::make_shared<VXRMessageCenterViewController>()->init(), "消息中心");
}

void VXRMyProfileViewController::loginClicked() {
    ORV_DCHECK_MAIN_THREAD();
    VXRLoginRegisterViewController::presentWithClickTrigger(triggerAtPoint(std::nullopt, nullptr), nullptr);
}

void VXRMyProfileViewController::appGiftClicked() {
    ORV_DCHECK_MAIN_THREAD();
    auto trigger = triggerAtPoint(std::string("应用推荐"), nullptr);
    app::VXRClickHelper::event_click_app_at_trigger(trigger, std::string("应用推荐"));
    auto nav = navigationContext();
    if (nav) nav->pushViewControllerWithTrigger(trigger, std::make_shared<VXRAppWallViewController>(), true);
}

}  // namespace orv::account
