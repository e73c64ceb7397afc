/*
 * Implements the placeholder screens: the typed initialisers pass their texts to registered
 * operations, which store them, and viewDidLoad shows them in a label. Texts travel as JSON
 * values, a missing one as null, so that each keeps its position. The profile screen adds a name
 * label and a sign-in button that follow the shared login state. VXRRegisterStubScreens has to run
 * before the initialisers are used, since it defines the operations they call.
 */
#include "app/screens/stubs/VXRStubScreens.h"

#include <nlohmann/json.hpp>

#include "app/screens/VXRDestinationNotesViewController.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVSdkEnvironment.h"

namespace orv::app {

namespace {
constexpr uint32_t kStubTextRGB = 0x8A8A8A;
constexpr double kStubMargin = 20;
}  // namespace

const VXRStubScreenArguments::Text& VXRStubScreenArguments::argument(size_t index) const {
    // Static, so that the reference returned for an index past the end stays valid after the call.
    static const Text none;
    return index < arguments_.size() ? arguments_[index] : none;
}

void VXRStubScreenArguments::setArguments(const VXRInitArguments& arguments) {
    // Replaces what an earlier call stored. Null entries are kept as nullopt and not skipped,
    // because argument() and the title index count positions.
    arguments_.clear();
    for (const orv::Json& value : arguments)
        arguments_.push_back(value.is_null() ? std::nullopt : orv::stringReading(value));
}

VXRInitArguments VXRStubArguments(std::initializer_list<std::optional<std::string>> texts) {
    VXRInitArguments args;
    // For example {"10065", nullopt} becomes ["10065", null]; dropping the gap would move later
    // arguments to a wrong index.
    for (const auto& text : texts) args.push_back(text ? orv::Json(*text) : orv::Json());
    return args;
}

std::string VXRStubScreenDescription(const std::string& className,
                                     const std::vector<VXRStubScreenArguments::Text>& arguments) {
    std::string shown;
    for (const auto& argument : arguments) {
        // Missing and empty texts leave no extra blank behind: {"10065", "", "北京"} gives "10065
        // 北京". If nothing is left, the class name stands alone without a line break.
        if (!argument || argument->empty()) continue;
        if (!shown.empty()) shown += ' ';
        shown += *argument;
    }
    return shown.empty() ? className : className + "\n" + shown;
}

void VXRShowStubScreen(VXRBaseViewController& screen,
                       const std::vector<VXRStubScreenArguments::Text>& arguments,
                       std::optional<size_t> titleArgument) {
    // An index beyond the arguments is ignored and the title stays as it was. This comes before
    // the view check, so the title is set even when there is no view.
    if (titleArgument && *titleArgument < arguments.size()) {
        const auto& title = arguments[*titleArgument];
        if (title && !title->empty()) screen.setTitle(*title);
    }
    const auto& view = screen.view();
    if (!view) return;
    auto label = std::make_shared<orv::UILabel>(
        orv::rectInset(view->bounds(), kStubMargin, kStubMargin));
    label->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    label->setNumberOfLines(0);
    label->setTextAlignment(orv::NSTextAlignment::Center);
    label->setFont(orv::UIFont::systemFontOfSize(14));
    label->setTextColor(orv::UIColor::colorWithRGB(kStubTextRGB));
    label->setText(VXRStubScreenDescription(screen.className(), arguments));
    view->addSubview(label);
}

// The argument each stub takes its title from, where its initialiser has one.
#define VXR_STUB_VIEW_DID_LOAD(Class, ...)                                  \
    void Class::viewDidLoad() {                                            \
        VXRBaseViewController::viewDidLoad();                              \
        VXRShowStubScreen(*this, arguments() __VA_OPT__(, ) __VA_ARGS__);  \
    }
// The number is the title's index counted from 0. VXRDestinationHotPoiViewController uses 2
// because poiType stands between id and name. Without a number __VA_OPT__ drops the comma, and the
// default nullopt leaves the title alone.
VXR_STUB_VIEW_DID_LOAD(VXRCityChapterViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRBookListForMDDViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRDestinationViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRPOIDetailViewController)
VXR_STUB_VIEW_DID_LOAD(VXRDestinationHotPoiViewController, 2)
VXR_STUB_VIEW_DID_LOAD(VXRBaseBrowserController)
VXR_STUB_VIEW_DID_LOAD(VXRTopicDetailViewController, 1)
#undef VXR_STUB_VIEW_DID_LOAD

// The tab roots and the message center have no arguments: they show their class name.
#define VXR_BARE_STUB_VIEW_DID_LOAD(Class)      \
    void Class::viewDidLoad() {                 \
        VXRBaseViewController::viewDidLoad();   \
        VXRShowStubScreen(*this, {});           \
    }
VXR_BARE_STUB_VIEW_DID_LOAD(VXRDiscoveryViewController)
VXR_BARE_STUB_VIEW_DID_LOAD(VXRSearchViewController)
#undef VXR_BARE_STUB_VIEW_DID_LOAD

namespace {
VXRMyProfileViewController::SignInPresenter& mineSignInPresenter() {
    // One presenter serves all profile screens. As a function-local static it is created on first
    // use, so setting it early does not depend on initialisation order.
    static VXRMyProfileViewController::SignInPresenter presenter;
    return presenter;
}
}  // namespace

void VXRMyProfileViewController::setSignInPresenter(SignInPresenter presenter) {
    mineSignInPresenter() = std::move(presenter);
}

void VXRMyProfileViewController::viewDidLoad() {
    VXRBaseViewController::viewDidLoad();
    VXRShowStubScreen(*this, {});
    userLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(20, 300, 280, 30));
    userLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    view()->addSubview(userLabel_);
    signInButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    signInButton_->setFrame(orv::makeRect(110, 340, 100, 40));
    signInButton_->setTitle(std::string("登录"), orv::UIControlStateNormal);
    signInButton_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    signInButton_->setBackgroundColor(orv::UIColor::colorWithRGB(0xF39C11));
    // The presenter is looked up at the tap, so one set after the view has loaded is used too;
    // with none set the tap does nothing.
    signInButton_->addTarget({}, [](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (mineSignInPresenter()) mineSignInPresenter()();
    }, orv::UIControlEventTouchUpInside);
    view()->addSubview(signInButton_);
    // The handler stays registered beyond this call, so capturing a shared pointer could keep the
    // screen alive. With the weak one it does nothing once the screen is gone.
    std::weak_ptr<VXRMyProfileViewController> weak = std::static_pointer_cast<VXRMyProfileViewController>(shared_from_this());
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(shared_from_this()), orv::sdk::kSDK_Notify_UserDidLogin, [weak](const orv::Notification&) {
            if (auto me = weak.lock()) me->showSignInState();
        });
    // Covers a user who is already signed in, for whom the login notification may have been sent
    // before this screen observed it. The label and the button must both exist by now.
    showSignInState();
}

void VXRMyProfileViewController::viewWillAppear(bool animated) {
    VXRTabRootViewController::viewWillAppear(animated);
    // Only the login notification is observed, so other changes, such as a sign-out while the
    // screen was hidden, are picked up here.
    showSignInState();
}

void VXRMyProfileViewController::showSignInState() {
    // A null label means viewDidLoad has not run yet, and then the button does not exist either.
    if (!userLabel_) return;
    auto env = orv::sdk::KSVSdkEnvironment::sharedInstance();
    const auto user = env->userInfo();
    // Both are required, since the name is read through the user pointer when signedIn is true. A
    // login without user info counts as signed out and leaves the button visible.
    const bool signedIn = env->hasLogin() && user;
    userLabel_->setText(signedIn ? "已登录：" + user->nickName() : "");
    signInButton_->setHidden(signedIn);
}

// This initialiser and those that follow pass their texts in the order of the selector's parts.
// That order also fixes the title index used in viewDidLoad, so changing one means changing the
// other.
std::shared_ptr<VXRCityChapterViewController> VXRCityChapterViewController::initWithBookID(
    const Text& bookID, const Text& title) {
    return VXRCallInitialiser(*this, "initWithBookID:title:", VXRStubArguments({bookID, title}));
}

std::shared_ptr<VXRBookListForMDDViewController> VXRBookListForMDDViewController::initWithMddId(
    const Text& mddId, const Text& title) {
    return VXRCallInitialiser(*this, "initWithMddId:title:", VXRStubArguments({mddId, title}));
}

std::shared_ptr<VXRDestinationViewController> VXRDestinationViewController::initWithId(
    const Text& mddId, const Text& title) {
    return VXRCallInitialiser(*this, "initWithId:title:", VXRStubArguments({mddId, title}));
}

std::shared_ptr<VXRPOIDetailViewController> VXRPOIDetailViewController::initWithPOIID(
    const Text& poiID, const Text& bookID, const Text& fromPage) {
    return VXRCallInitialiser(*this, "initWithPOIID:BookID:FromPage:",
                              VXRStubArguments({poiID, bookID, fromPage}));
}

std::shared_ptr<VXRDestinationHotPoiViewController> VXRDestinationHotPoiViewController::initWithMddID(
    const Text& mddID, const Text& poiType, const Text& mddName) {
    return VXRCallInitialiser(*this, "initWithMddID:poiType:MddName:",
                              VXRStubArguments({mddID, poiType, mddName}));
}

std::shared_ptr<VXRBaseBrowserController> VXRBaseBrowserController::initWithUrl(const Text& url) {
    return VXRCallInitialiser(*this, "initWithUrl:", VXRStubArguments({url}));
}

std::shared_ptr<VXRTopicDetailViewController> VXRTopicDetailViewController::initWithTopicId(
    const Text& topicId, const Text& title, const Text& topicImg) {
    return VXRCallInitialiser(*this, "initWithTopicId:title:topicImg:",
                              VXRStubArguments({topicId, title, topicImg}));
}

std::shared_ptr<VXRTravelNoteBrowserController> VXRTravelNoteBrowserController::initWithId(
    const Text& noteId) {
    return VXRCallInitialiser(*this, "initWithId:", VXRStubArguments({noteId}));
}

std::shared_ptr<VXRSaleBrowserController> VXRSaleBrowserController::initWithId(const Text& saleId) {
    return VXRCallInitialiser(*this, "initWithId:", VXRStubArguments({saleId}));
}

namespace {

// The web page screens describe themselves by their identifier (their first argument).
template <class T>
void defineSelfDescribingDataItem() {
    orv::defineInstanceOperation<T, VXRControllerDataItemOperation>(
        "controllerDataItem", [](T& self) -> std::shared_ptr<VXRControllerDataItem> {
            // Only argument 0 goes into the data item: a topic made with id, title and image is
            // described by its id alone. Without an id there is nothing to describe, and the
            // result is null.
            const auto& id = self.argument(0);
            if (!id || id->empty()) return nullptr;
            return VXRControllerManager::shareManager()->dataItemWithName(
                self.className(), std::vector<orv::Json>{orv::Json(*id)});
        });
}

}  // namespace

void VXRRegisterStubScreens() {
    orv::registerClass<VXRCityChapterViewController>();
    orv::registerClass<VXRBookListForMDDViewController>();
    orv::registerClass<VXRDestinationViewController>();
    // Destinations: the travel notes of a destination are a real list screen already.
    VXRDestinationNotesViewController::registerScreen();
    orv::registerClass<VXRDiscoveryViewController>();
    orv::registerClass<VXRSearchViewController>();
    orv::registerClass<VXRPOIDetailViewController>();
    orv::registerClass<VXRDestinationHotPoiViewController>();
    orv::registerClass<VXRBrowserController>();
    orv::registerClass<VXRTopicDetailViewController>();
    orv::registerClass<VXRTravelNoteBrowserController>();
    orv::registerClass<VXRSaleBrowserController>();
    orv::registerClass<VXRMyProfileViewController>();

    // These selectors must stay identical to the ones the initWith methods above pass to
    // VXRCallInitialiser; a string changed on one side only no longer names the same operation.
    VXRDefineStubInitialiser<VXRCityChapterViewController>("initWithBookID:title:");
    VXRDefineStubInitialiser<VXRBookListForMDDViewController>("initWithMddId:title:");
    VXRDefineStubInitialiser<VXRDestinationViewController>("initWithId:title:");
    VXRDefineStubInitialiser<VXRPOIDetailViewController>("initWithPOIID:BookID:FromPage:");
    VXRDefineStubInitialiser<VXRDestinationHotPoiViewController>("initWithMddID:poiType:MddName:");
    VXRDefineStubInitialiser<VXRBaseBrowserController>("initWithUrl:");
    VXRDefineStubInitialiser<VXRTopicDetailViewController>("initWithTopicId:title:topicImg:");
    VXRDefineStubInitialiser<VXRTravelNoteBrowserController>("initWithId:");
    VXRDefineStubInitialiser<VXRSaleBrowserController>("initWithId:");
    defineSelfDescribingDataItem<VXRTopicDetailViewController>();
    defineSelfDescribingDataItem<VXRTravelNoteBrowserController>();
}

}  // namespace orv::app
