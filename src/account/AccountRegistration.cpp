/*
 * Plugs the account layer into the interfaces that lower layers call, then enters its screens,
 * table adapters, cells and views in the class registry. Everything happens inside one block that
 * runs once: the service objects go in first, then the store's own registration, then the account
 * classes. Nothing is kept here apart from the once flag; the objects made are handed to the
 * interfaces that hold them.
 */
#include "account/AccountRegistration.h"

#include <mutex>

#include "account/login/VXRLoginRegisterViewController.h"
#include "account/login/WZKBindAccountController.h"
#include "account/about/AppStoreHelper.h"
#include "account/about/VXRAboutViewController.h"
#include "account/about/VXRAppWallViewController.h"
#include "account/favorites/VXRUserFavoriteControllers.h"
#include "account/feedback/VXRFeedbackViewController.h"
#include "account/messages/VXRMessageCenterViewController.h"
#include "account/mine/VXRMessageEntryButton.h"
#include "account/mine/VXRMyProfileViewController.h"
#include "account/mine/VXRProfileCell.h"
#include "account/mine/VXRUserHeadImageView.h"
#include "account/settings/VXRSettingViewController.h"
#include "account/prompts/Appirater.h"
#include "account/share/KSVShare.h"
#include "account/version/AppVersionTracker.h"
#include "app/neighbours/AppNeighbours.h"
#include "platform/foundation/ClassRegistry.h"
#include "store/StoreRegistration.h"
#include "app/click/VXRClickTrigger.h"
#include "app/neighbours/ShareServicesInterface.h"

namespace orv::account {

void orv_account_registerAll() {
    static std::once_flag once;
    // A caller that arrives while another thread is inside the block waits for it to finish, so on
    // return the registration is complete. If the block throws, the flag stays unset and the next
    // call starts again from the first line. Nothing called in the block may call this function
    // back, as it would wait on itself.
    std::call_once(once, [] {
        ShareServicesInterface::setSharedServices(KSVShare::sharedInstance());
        AppVersionTrackerInterface::setSharedTracker(std::make_shared<AppVersionTrackerService>());
        AppiraterInterface::setSharedInstance(std::make_shared<AppiraterService>());
        WZKBindAccountController::installAsBindAccountStarter();
        // The app wall and the favourites read the store's list models.
        store::orv_store_registerAll();
        // Registers through its own static function, not the template used below, so this screen
        // is absent from the list that follows.
        VXRMessageCenterViewController::registerScreen();
        orv::registerClass<VXRAboutViewController>();
        orv::registerClass<VXRAppWallViewController>();
        orv::registerClass<VXRAppWallTableAdapter>();
        orv::registerClass<VXRAppWallCell>();
        orv::registerClass<VXRAppStorePageViewController>();
        orv::registerClass<VXRSettingViewController>();
        orv::registerClass<VXRMyProfileViewController>();
        orv::registerClass<VXRUserTravelNoteController>();
        orv::registerClass<VXRUserSaleController>();
        orv::registerClass<VXRUserTravelNoteTableAdapter>();
        orv::registerClass<VXRProfileCell>();
        orv::registerClass<VXRProfileDefaultSectioinView>();
        orv::registerClass<VXRProfileInfoHeaderView>();
        orv::registerClass<VXRUserHeadImageView>();
        orv::registerClass<VXRMessageBadge>();
        orv::registerClass<VXRMessageEntryButton>();
        orv::registerClass<VXRFeedbackViewController>();
        orv::registerClass<VXRFeedbackCell>();
        orv::registerClass<VXRSettingCell>();
        orv::registerClass<VXRAppRecmdCell>();
        orv::registerClass<VXRSettingSectionView>();
    });
}

}  // namespace orv::account
