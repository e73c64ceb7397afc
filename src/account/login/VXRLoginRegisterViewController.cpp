/*
 * Signs a user in or registers a new one, through a container that shows two child screens in turn
 * and flips between them. Each child checks its own fields, starts the SDK request, shows a
 * loading view and reports the outcome to the container through a weak delegate. The container
 * answers its caller at most once, with true after a successful sign-in or registration and with
 * false when it is closed or cannot be presented. The SDK callbacks carry no user data onward: id
 * and nick name are read from the SDK environment once the answer is in.
 */
#include "platform/foundation/JsonValue.h"

#include "account/login/VXRLoginRegisterViewController.h"

#include <cctype>
#include <functional>

#include "app/AppDelegate.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "views/ValueAdditions.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "sdk/KSVSdk.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "views/UIViewAdditions.h"
#include "views/VXRLoadingView.h"

namespace orv::account {

namespace {

constexpr double kFlipSeconds = 0.8;
const orv::UIColor kFieldColor = orv::UIColor::colorWithRGB(0xF4F4F4);
const orv::UIColor kAccent = orv::UIColor::colorWithRGB(0xF39C11);

// A fixed message in an alert with one "好的" button; nothing for an empty text.
void alertMessage(const std::string& message) {
    if (message.empty()) return;
    orv::UIAlertView::initWithTitle("", message, {}, std::string("好的"))->show();
}

constexpr const char* kRegisterRequestFailed = "注册请求失败，请稍后尝试";

// A field on its grey rounded background, its text 10 points in from the background's edge.
// A tap on the background around the text runs `backgroundTapped`, or else focuses the field.
constexpr double kFieldTextInset = 10;

// Adds both views to `parent` itself, so the caller only keeps the returned field. The two are
// siblings: the background goes in first and the field above it, so a tap reaches the background
// only in the strips the field leaves free. A frame of (20, 20, 280, 40) gives a field of (30, 20,
// 260, 40), with 10 points of background on either side.
std::shared_ptr<orv::UITextField> makeField(orv::UIView& parent, const orv::Rect& frame,
                                            const std::string& placeholder, bool secure,
                                            std::function<void()> backgroundTapped = nullptr) {
    auto background = std::make_shared<orv::UIControl>(frame);
    background->setBackgroundColor(kFieldColor);
    background->layer()->setCornerRadius(4);
    parent.addSubview(background);
    auto field = std::make_shared<orv::UITextField>(orv::rectInset(frame, kFieldTextInset, 0));
    field->setPlaceholder(placeholder);
    field->setSecureTextEntry(secure);
    field->setFont(orv::UIFont::systemFontOfSize(15));
    parent.addSubview(field);
    // The default handler holds the field weakly, so the background does not keep it alive.
    if (!backgroundTapped)
        backgroundTapped = [weak = std::weak_ptr<orv::UITextField>(field)] {
            if (auto f = weak.lock()) f->becomeFirstResponder();
        };
    // The target is an empty reference because the closure does all the work; no object has to
    // outlive the control for the tap to run.
    background->addTarget(orv::WeakReference(),
                          [tapped = std::move(backgroundTapped)](const std::shared_ptr<orv::UIControl>&,
                                                                  orv::UIControlEvents) { tapped(); },
                          orv::UIControlEventTouchUpInside);
    return field;
}

// Unlike makeField this adds nothing to a parent: the caller sets the target and inserts the
// button. The white title is only a start value and may be replaced afterwards.
std::shared_ptr<orv::UIButton> makeButton(const orv::Rect& frame, const std::string& title,
                                          const orv::UIColor& background) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, orv::UIControlStateNormal);
    button->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    button->setBackgroundColor(background);
    button->layer()->setCornerRadius(4);
    return button;
}

// The signed-in user's id and nick name as the environment holds them ("" when none).
std::pair<std::string, std::string> signedInUser() {
    // Both results are copies, so they stay valid if the environment's user changes later. The
    // result handlers call this after a failure too, and then get whichever user the environment
    // still holds, or two empty strings.
    auto user = orv::sdk::KSVSdkEnvironment::sharedInstance()->userInfo();
    if (!user) return {"", ""};
    return {user->uid(), user->nickName()};
}

// An empty result covers both a missing error and one without a text; callers put their own
// fallback text in its place.
std::string errorMessageOf(const orv::ErrorPtr& error) { return error ? error->infoString("errorMsg") : ""; }

// Keeps an empty string out of the usage events: it goes in as no value at all.
VXRClickHelper::Text textOrNone(const std::string& text) {
    return text.empty() ? VXRClickHelper::Text() : VXRClickHelper::Text(text);
}

}  // namespace

// ---- UIUnderlinedButton -----------------------------------------------------------------------

std::shared_ptr<UIUnderlinedButton> UIUnderlinedButton::underlinedButton() {
    // The underline is created here and not in a constructor, so a button made any other way has
    // none; layoutSubviews allows for that.
    auto button = std::make_shared<UIUnderlinedButton>();
    button->underline_ = std::make_shared<orv::UIView>();
    button->addSubview(button->underline_);
    return button;
}

void UIUnderlinedButton::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // The base class places the title label, so it has to run before the label's frame is read.
    orv::UIButton::layoutSubviews();
    if (!underline_ || !titleLabel()) return;
    const orv::Rect title = titleLabel()->frame();
    // Puts the line one point below the text's baseline when the label is one line high. With the
    // label's top at 8, a line height of 14 and an ascender of 11, the bottom is 22, the baseline
    // 22 + (11 - 14) = 19 and the line's y 20.
    const double y = orv::rectGetMaxY(title) + (titleLabel()->font().ascender() - titleLabel()->font().lineHeight()) + 1;
    underline_->setFrame(orv::makeRect(title.origin.x, y, title.size.width, 1));
    // The colour is copied at each layout, so the line takes over a title colour set after the
    // button was made.
    underline_->setBackgroundColor(titleLabel()->textColor());
}

// ---- VXRLoginViewController ---------------------------------------------------------------------

std::shared_ptr<VXRLoginViewController> VXRLoginViewController::self() {
    // Needs a screen already owned by a shared_ptr, so it must not be called from a constructor.
    return std::static_pointer_cast<VXRLoginViewController>(shared_from_this());
}

void VXRLoginViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    auto me = self();
    contentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 400));
    view()->addSubview(contentView_);
    // The field closures take this weak pointer because the screen owns the content view, which
    // holds the controls that hold the closures; a strong one would close a cycle and the screen
    // would never be freed.
    std::weak_ptr<VXRLoginViewController> weak = me;
    accountInpput_ = makeField(*contentView_, orv::makeRect(20, 20, 280, 40), "邮箱/用户名", false, [weak] {
        if (auto screen = weak.lock()) screen->accountBgClicked();
    });
    passwordInput_ = makeField(*contentView_, orv::makeRect(20, 70, 280, 40), "密码", true, [weak] {
        if (auto screen = weak.lock()) screen->passwordBgClicked();
    });
    for (const auto& field : {accountInpput_, passwordInput_}) field->setDelegate(me);
    // The return key moves on to the password, whose return key signs in.
    accountInpput_->setReturnKeyType(orv::UIReturnKeyType::Next);
    passwordInput_->setReturnKeyType(orv::UIReturnKeyType::Go);
    buttonReg_ = makeButton(orv::makeRect(20, 125, 135, 40), "注册", orv::UIColor::clearColor());
    loginBtn_ = makeButton(orv::makeRect(165, 125, 135, 40), "登录", orv::UIColor::clearColor());
    // Register in orange on the white picture with the orange border, sign in in white on the
    // orange one; both pictures stretch between caps of 4 points.
    buttonReg_->setTitleColor(kAccent, orv::UIControlStateNormal);
    for (const auto& [button, picture] : {std::pair{buttonReg_, "DSLCalendarButtonCancelBackground"},
                                          std::pair{loginBtn_, "DSLCalendarButtonConfirmBackground"}}) {
        // If the picture is not found, the button simply keeps its clear background.
        if (auto image = orv::UIImage::imageNamed(picture))
            button->setBackgroundImage(image->resizableImageWithCapInsets(orv::edgeInsetsMake(4, 4, 4, 4)),
                                       orv::UIControlStateNormal);
    }
    loginBtn_->setAccessibilityLabel("确认登录");  // the switch at the top says "登录" too
    buttonReg_->addTarget(me, &VXRLoginViewController::registerClicked, orv::UIControlEventTouchUpInside);
    loginBtn_->addTarget(me, &VXRLoginViewController::loginClicked, orv::UIControlEventTouchUpInside);
    contentView_->addSubview(buttonReg_);
    contentView_->addSubview(loginBtn_);

    auto forgot = UIUnderlinedButton::underlinedButton();
    forgot->setFrame(orv::makeRect(235, 180, 86, 30));
    forgot->setTitle(std::string("忘记密码?"), orv::UIControlStateNormal);
    forgot->titleLabel()->setFont(orv::UIFont::systemFontOfSize(12));
    forgot->setTitleColor(orv::UIColor::colorWithIntRed(153, 153, 153, 1), orv::UIControlStateNormal);
    forgot->addTarget(me, &VXRLoginViewController::forgotBtnClick, orv::UIControlEventTouchUpInside);
    contentView_->addSubview(forgot);

    auto otherWays = std::make_shared<orv::UILabel>(orv::makeRect(20, 230, 280, 20));
    otherWays->setText("使用其他账号登录");
    otherWays->setFont(orv::UIFont::systemFontOfSize(12));
    otherWays->setTextColor(orv::UIColor::colorWithIntRed(153, 153, 153, 1));
    contentView_->addSubview(otherWays);
    // The number is the login type the SDK call takes. It travels as the button's tag, and
    // thirdPartLogin reads it back from there.
    const std::pair<int32_t, const char*> social[] = {{1, "新浪微博"}, {6, "QQ空间"}, {7, "人人网"}};
    double x = 20;
    for (const auto& [type, name] : social) {
        auto button = makeButton(orv::makeRect(x, 260, 86, 36), name, orv::UIColor::colorWithRGB(0x7A9CC6));
        button->setTag(type);
        button->addTarget(me, &VXRLoginViewController::thirdPartLogin, orv::UIControlEventTouchUpInside);
        contentView_->addSubview(button);
        // A step of 97 leaves 11 points between the buttons: they start at 20, 117 and 214, and
        // the last ends at 300, level with the fields above.
        x += 97;
    }
}

void VXRLoginViewController::setButtonsEnabled(bool on) {
    // The buttons exist only once viewDidLoad has run, hence the null checks.
    if (loginBtn_) loginBtn_->setEnabled(on);
    if (buttonReg_) buttonReg_->setEnabled(on);
}

void VXRLoginViewController::loginClicked() {
    ORV_DCHECK_MAIN_THREAD();
    startLogin();
}

void VXRLoginViewController::registerClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // Registers nothing itself: it asks the delegate, which flips to the registration screen. With
    // the delegate gone the tap does nothing.
    if (auto d = delegate_.lock()) d->didClickButtonRegister(*this);
}

void VXRLoginViewController::accountBgClicked() {
    ORV_DCHECK_MAIN_THREAD();
    accountInpput_->becomeFirstResponder();
}
void VXRLoginViewController::passwordBgClicked() {
    ORV_DCHECK_MAIN_THREAD();
    passwordInput_->becomeFirstResponder();
}

// Return in the password field takes the same path as the sign-in button, which is why the checks
// stand in startLogin and not in loginClicked.
bool VXRLoginViewController::textFieldShouldReturn(orv::UITextField& field) {
    ORV_DCHECK_MAIN_THREAD();
    if (&field == accountInpput_.get()) passwordInput_->becomeFirstResponder();
    else if (&field == passwordInput_.get()) startLogin();
    return true;
}

void VXRLoginViewController::startLogin() {
    ORV_DCHECK_MAIN_THREAD();
    // Leaves before the buttons are disabled, so there is nothing to undo on this path.
    if (!validateLoginingInfo()) return;
    // The password is taken as typed: blanks may belong to it.
    const std::string account = accountInpput_->text();
    const std::string password = passwordInput_->text();
    orv::endEditing(*view(), true);
    // Type 0 marks a sign-in by account. It is set on each attempt because onLoginResult reports
    // this field, which may still hold the type of an earlier third-party attempt.
    thirdPartLogin_ = 0;
    // From here on each way out has to enable the buttons again: the empty-field and not-started
    // branches do it themselves, and a started request leaves it to onLoginResult.
    setButtonsEnabled(false);
    if (account.empty() || password.empty()) {
        alertMessage("用户名或密码不能为空");
        setButtonsEnabled(true);
        return;
    }
    std::weak_ptr<VXRLoginViewController> weak = self();
    // The return value only says whether the request went out; the outcome comes through the
    // callback. The loading view goes up after the call has returned, so this order counts on the
    // callback not running inside the call.
    const bool started = orv::sdk::KSVSdk::accountLoginWithAccount(
        account, password,
        [weak](bool success, const std::shared_ptr<orv::sdk::KSVUserInfo>&, const orv::ErrorPtr& error) {
            // The weak pointer lets the screen go away during the request; the answer is then
            // dropped. While the handler runs, `me` keeps the screen alive.
            if (auto me = weak.lock()) me->onLoginResult(success, orv::Json::object(), error);
        });
    if (started) {
        orv::views::addSubLoadingView(*view());
    } else {
        alertMessage(sdk::kWZKLoginRequestFailedText);
        setButtonsEnabled(true);
    }
}

void VXRLoginViewController::thirdPartLogin(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    orv::endEditing(*view(), true);
    // The type has to be stored before the SDK call, since onLoginResult takes it from the field
    // for its usage event.
    thirdPartLogin_ = sender ? sender->tag() : 0;
    setButtonsEnabled(false);
    // Here the loading view goes up before the call, unlike in startLogin, because the first
    // callback takes it down again; the not-started branch below must therefore remove it too.
    orv::views::addSubLoadingView(*view());
    std::weak_ptr<VXRLoginViewController> weak = self();
    // The first callback removes only the loading view. The buttons stay disabled until the second
    // one delivers the result, so no other sign-in can be started from them in between.
    const bool started = orv::sdk::KSVSdk::loginWith3rdPart(
        thirdPartLogin_,
        [weak] {
            // The SDK shows its binding screens over this one now.
            if (auto me = weak.lock()) orv::views::removeSubLoadinView(*me->view());
        },
        [weak](bool success, const std::shared_ptr<orv::sdk::KSVUserInfo>&, const orv::ErrorPtr& error) {
            if (auto me = weak.lock()) me->onLoginResult(success, orv::Json::object(), error);
        });
    if (!started) {
        orv::views::removeSubLoadinView(*view());
        setButtonsEnabled(true);
        alertMessage(sdk::kWZKLoginRequestFailedText);
    }
}

// Common end of account and third-party sign-ins. It restores the screen, sends the usage event,
// shows an alert if one is due and informs the delegate last.
void VXRLoginViewController::onLoginResult(bool success, const orv::Json& userInfo, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    setButtonsEnabled(true);
    orv::views::removeSubLoadinView(*view());
    // Read only now, after the answer, so that a successful sign-in finds the new user in the
    // environment.
    const auto [uid, nick] = signedInUser();
    std::string message;
    if (success) {
        VXRClickHelper::eventLoginTypeValue(thirdPartLogin_, std::string("1"), textOrNone(uid),
                                            textOrNone(nick), std::nullopt);
    } else {
        // The message stays as the service gave it, possibly empty. The fallback text is used for
        // the alert alone; the usage event gets no value and the delegate an empty string. A
        // cancelled binding skips the alert but is still reported to both.
        message = errorMessageOf(error);
        VXRClickHelper::eventLoginTypeValue(thirdPartLogin_, std::string("0"), textOrNone(uid),
                                            textOrNone(nick), textOrNone(message));
        // A failure without the service's text (the service could not be reached) is said too;
        // a binding the user left is no failure, and says nothing.
        if (!sdk::WZKIsBindCancelledError(error))
            alertMessage(message.empty() ? sdk::kWZKLoginRequestFailedText : message);
    }
    // Anything but an object is replaced by an empty one before the id and nick name are merged
    // in. A failure passes the object on without them.
    orv::Json info = userInfo.is_object() ? userInfo : orv::Json::object();
    if (success) info.update(orv::Json{{"uid", uid}, {"uname", nick}});
    // Has to stay the last step: on success the delegate answers its caller and dismisses these
    // screens within this call.
    if (auto d = delegate_.lock()) d->loginViewControllerLoginResult(*this, success, info, message);
}

std::string VXRLoginViewController::findPasswordUrlStr() {
    // The host is used as configured and no scheme is added, so the configured value must bring
    // its own. An empty result means that there is no page to open.
    const std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMobileHost);
    if (host.empty()) return "";
    return host + "/account/?app=orvianta";
}

void VXRLoginViewController::forgotBtnClick() {
    ORV_DCHECK_MAIN_THREAD();
    // The typed account goes into the usage event as it always has: the collector's reports
    // key forgotten passwords by it.
    VXRClickHelper::event_forget_password_at_trigger(triggerAtPoint(std::string("忘记密码"), nullptr),
                                                     accountInpput_->text());
    // The usage event above is sent whether or not there is a page; without a host the tap opens
    // nothing.
    const std::string url = findPasswordUrlStr();
    if (!url.empty()) orv::UIApplication::sharedApplication()->openURL(url);
}

// ---- VXRRegisterViewController ------------------------------------------------------------------

std::shared_ptr<VXRRegisterViewController> VXRRegisterViewController::self() {
    return std::static_pointer_cast<VXRRegisterViewController>(shared_from_this());
}

void VXRRegisterViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    auto me = self();
    // No tap handler is passed for these three fields, so makeField's default applies and a tap
    // beside the text focuses the field.
    nickNameInput_ = makeField(*view(), orv::makeRect(20, 20, 280, 40), "昵称", false);
    accountInput_ = makeField(*view(), orv::makeRect(20, 70, 280, 40), "邮箱", false);
    passwordInput_ = makeField(*view(), orv::makeRect(20, 120, 280, 40), "设置密码", true);
    for (const auto& field : {nickNameInput_, accountInput_, passwordInput_}) field->setDelegate(me);
    // The return key moves on field by field; the last one's registers.
    nickNameInput_->setReturnKeyType(orv::UIReturnKeyType::Next);
    accountInput_->setReturnKeyType(orv::UIReturnKeyType::Next);
    passwordInput_->setReturnKeyType(orv::UIReturnKeyType::Join);
    registerBtn_ = makeButton(orv::makeRect(20, 175, 280, 40), "注册", kAccent);
    registerBtn_->addTarget(me, &VXRRegisterViewController::registerClicked, orv::UIControlEventTouchUpInside);
    view()->addSubview(registerBtn_);
}

void VXRRegisterViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidDisappear(animated);
    // The container keeps this screen after it has left the display, so a loading view still up
    // would be there on return. A request under way goes on, and its answer still enables the
    // button.
    orv::views::removeSubLoadinView(*view());
}

void VXRRegisterViewController::registerClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // The fields give up the focus before the check, because checkInput may focus an empty one;
    // the other way round that focus would be lost at once.
    for (const auto& field : {nickNameInput_, accountInput_, passwordInput_}) field->resignFirstResponder();
    if (checkInput()) requestRegister();
}

// Return in the last field goes straight to requestRegister without checkInput, so an incomplete
// form brings up the alert there and not the tips on the fields.
bool VXRRegisterViewController::textFieldShouldReturn(orv::UITextField& field) {
    ORV_DCHECK_MAIN_THREAD();
    if (&field == nickNameInput_.get()) accountInput_->becomeFirstResponder();
    else if (&field == accountInput_.get()) passwordInput_->becomeFirstResponder();
    else if (&field == passwordInput_.get()) requestRegister();
    return true;
}

bool VXRRegisterViewController::checkInput() {
    ORV_DCHECK_MAIN_THREAD();
    // Listed from the bottom field to the top one on purpose: the loop keeps the last empty field
    // it meets, so the topmost one gets the focus. With password and nick name empty both show a
    // tip, and the nick name is focused.
    const std::pair<std::shared_ptr<orv::UITextField>, const char*> checks[] = {
        {passwordInput_, "密码不能为空"}, {accountInput_, "邮箱不能为空"}, {nickNameInput_, "昵称不能为空"}};
    std::shared_ptr<orv::UITextField> focus;
    for (const auto& [field, tip] : checks) {
        // A field holding nothing but blanks counts as empty, as it does in requestRegister.
        if (!orv::views::trimString(field->text()).empty()) continue;
        orv::views::showTip(*view(), tip, field->frame().size, true, 1.0, 12, field->center());
        focus = field;
    }
    if (focus) focus->becomeFirstResponder();
    // True only if no field was empty.
    return !focus;
}

void VXRRegisterViewController::requestRegister() {
    ORV_DCHECK_MAIN_THREAD();
    // Trimming comes before the empty check, so a nick name of three blanks becomes "" and is
    // refused below.
    const std::string nick = orv::views::trimString(nickNameInput_->text());
    const std::string account = orv::views::trimString(accountInput_->text());
    const std::string password = orv::views::trimString(passwordInput_->text());
    // Disabled until the attempt ends: the two early failures below enable the button again,
    // otherwise onRegisterResult does.
    registerBtn_->setEnabled(false);
    if (nick.empty() || account.empty() || password.empty()) {
        alertMessage("请填写完整你的注册信息");
        registerBtn_->setEnabled(true);
        return;
    }
    std::weak_ptr<VXRRegisterViewController> weak = self();
    // As in startLogin, true means only that the request is under way and that onRegisterResult
    // will finish the attempt; on false this method has to tell the user itself.
    const bool started = orv::sdk::KSVSdk::accountRegister(
        account, password, nick,
        [weak](bool success, const std::shared_ptr<orv::sdk::KSVUserInfo>&, const orv::ErrorPtr& error) {
            if (auto me = weak.lock()) me->onRegisterResult(success, orv::Json::object(), error);
        });
    if (started) {
        orv::views::addSubLoadingView(*view());
    } else {
        alertMessage(kRegisterRequestFailed);
        registerBtn_->setEnabled(true);
    }
}

void VXRRegisterViewController::onRegisterResult(bool success, const orv::Json& userInfo,
                                                 const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    registerBtn_->setEnabled(true);
    orv::views::removeSubLoadinView(*view());
    const auto [uid, nick] = signedInUser();
    std::string message;
    if (success) {
        VXRClickHelper::eventRegStatus(std::string("1"), textOrNone(uid), textOrNone(nick), std::nullopt);
    } else {
        message = errorMessageOf(error);
        VXRClickHelper::eventRegStatus(std::string("0"), textOrNone(uid), textOrNone(nick), textOrNone(message));
        // Each failure is shown here, with the fallback when the service gave no text. The
        // delegate still receives the original message, which may be empty.
        alertMessage(message.empty() ? kRegisterRequestFailed : message);
    }
    if (auto d = delegate_.lock()) d->registerViewControllerLoginResult(*this, success, userInfo, message);
}

// ---- VXRLoginRegisterViewController -------------------------------------------------------------

std::shared_ptr<VXRLoginRegisterViewController> VXRLoginRegisterViewController::self() {
    return std::static_pointer_cast<VXRLoginRegisterViewController>(shared_from_this());
}

std::shared_ptr<VXRLoginRegisterViewController> VXRLoginRegisterViewController::presentWithClickTrigger(
    const std::shared_ptr<VXRClickTrigger>& trigger, LoginResultCallback result) {
    // The callback and the trigger are set before the presentation, so both are in place when the
    // view loads.
    auto container = std::make_shared<VXRLoginRegisterViewController>();
    container->loginResultCallback_ = std::move(result);
    container->setTriggerPrevious(trigger);
    // The application delegate's window is preferred; the key window serves only when there is
    // none.
    std::shared_ptr<orv::UIWindow> window = AppDelegate::sharedInstance()->window();
    if (!window) window = orv::UIApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        // Nothing to present on: the caller hears "not signed in" rather than nothing at all.
        container->answer(false);
        return nullptr;
    }
    root->presentViewController(container, true);
    return container;
}

void VXRLoginRegisterViewController::setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger) {
    ORV_DCHECK_MAIN_THREAD();
    // Before viewDidLoad there are no children yet; the base class keeps the trigger and
    // viewDidLoad hands it on. Later calls reach the children here. The base call comes last
    // because it moves the pointer away.
    if (login_) login_->setTriggerPrevious(trigger);
    if (register_) register_->setTriggerPrevious(trigger);
    VXRBaseViewController::setTriggerPrevious(std::move(trigger));
}

void VXRLoginRegisterViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    auto me = self();
    auto bar = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 64));
    bar->setBackgroundColor(orv::UIColor::colorWithRGB(0xF8F8F8));
    view()->addSubview(bar);
    backBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    backBtn_->setFrame(orv::makeRect(0, 20, 44, 44));
    backBtn_->setImage(orv::UIImage::imageNamed("icon_back.png"), orv::UIControlStateNormal);
    backBtn_->setAccessibilityLabel("关闭");
    backBtn_->addTarget(me, &VXRLoginRegisterViewController::closedClicked, orv::UIControlEventTouchUpInside);
    bar->addSubview(backBtn_);
    actionBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    actionBtn_->setFrame(orv::makeRect(250, 20, 60, 44));
    actionBtn_->setTitleColor(kAccent, orv::UIControlStateNormal);
    actionBtn_->addTarget(me, &VXRLoginRegisterViewController::actionClicked, orv::UIControlEventTouchUpInside);
    bar->addSubview(actionBtn_);
    // Fills what is left under the 64-point bar: a view 480 points high leaves 416.
    contentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 64, 320, view()->bounds().size.height - 64));
    contentView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    view()->addSubview(contentView_);

    login_ = std::make_shared<VXRLoginViewController>();
    register_ = std::make_shared<VXRRegisterViewController>();
    // The children hold their delegate weakly, so the container can own them without a cycle.
    login_->setDelegate(me);
    register_->setDelegate(me);
    for (const std::shared_ptr<VXRBaseViewController>& child :
         {std::static_pointer_cast<VXRBaseViewController>(login_),
          std::static_pointer_cast<VXRBaseViewController>(register_)}) {
        // Passes on a trigger that was set before the children existed, as presentWithClickTrigger
        // does.
        child->setTriggerPrevious(triggerPrevious());
        addChildViewController(child);
    }
    // Both screens become children, but only the sign-in view is put on display; the registration
    // view is inserted by the first flip.
    login_->view()->setFrame(contentView_->bounds());
    contentView_->addSubview(login_->view());
    setCurrentChildViewController(login_);
}

void VXRLoginRegisterViewController::setCurrentChildViewController(
    const std::shared_ptr<VXRBaseViewController>& child) {
    // Held weakly; login_ and register_ are the owners. The action button must exist by now, since
    // its title is set next.
    current_ = child;
    // The title names the screen on display, not the one a tap leads to.
    actionBtn_->setTitle(std::string(child == login_ ? "登录" : "注册"), orv::UIControlStateNormal);
}

void VXRLoginRegisterViewController::actionClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (current_.lock() == login_) transitionToViewController(register_);
    else transitionToViewController(login_);
}

void VXRLoginRegisterViewController::didClickButtonRegister(VXRLoginViewController&) {
    ORV_DCHECK_MAIN_THREAD();
    transitionToViewController(register_);
}

void VXRLoginRegisterViewController::transitionToViewController(
    const std::shared_ptr<VXRBaseViewController>& target) {
    ORV_DCHECK_MAIN_THREAD();
    auto current = current_.lock();
    // Has to come before interaction is switched off: a return after that point would skip the
    // matching end call and leave the whole app deaf to touches.
    if (!target || target == current) return;
    auto app = orv::UIApplication::sharedApplication();
    // current_ changes only when the flip has ended, so a second tap during it would start the
    // same flip again; ignoring touches prevents that.
    app->beginIgnoringInteractionEvents();
    std::weak_ptr<VXRLoginRegisterViewController> weak = self();
    std::weak_ptr<VXRBaseViewController> weakTarget = target;
    // Holds the application strongly and the screens weakly: touches are switched on again even if
    // the container has gone by the end of the flip, and only the change of current_ is left out.
    auto arrived = [weak, weakTarget, app](bool) {
        app->endIgnoringInteractionEvents();
        auto me = weak.lock();
        auto target = weakTarget.lock();
        if (me && target) me->setCurrentChildViewController(target);
    };
    // Without a current screen there is nothing to flip from, so the target is inserted directly
    // and the completion is run by hand to balance the begin call.
    if (!current) {
        target->view()->setFrame(contentView_->bounds());
        contentView_->addSubview(target->view());
        arrived(true);
        return;
    }
    // Registration comes in from the right and sign-in from the left, so going back reverses the
    // movement.
    const uint32_t flip = target == register_ ? orv::UIViewAnimationOptionTransitionFlipFromRight
                                              : orv::UIViewAnimationOptionTransitionFlipFromLeft;
    transitionFromViewController(current, target, kFlipSeconds, flip, nullptr, std::move(arrived));
}

void VXRLoginRegisterViewController::answer(bool signedIn) {
    // Set before the callback runs, so that a close or a success arriving during it finds the
    // screens finished and does nothing more.
    finished_ = true;
    // The callback is moved to a local and the member cleared, because a moved-from std::function
    // may still hold something. A nested or later call finds it empty, which keeps the answer to
    // one.
    LoginResultCallback callback = std::move(loginResultCallback_);
    loginResultCallback_ = nullptr;
    if (callback) callback(signedIn);
}

void VXRLoginRegisterViewController::closedClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (finished_) return;  // a second tap while the screens go away
    // The caller hears the answer while these screens are still presented; the dismissal only
    // starts afterwards.
    answer(false);
    VXRClickHelper::event_login_at_trigger(triggerPrevious(), std::string("0"), false);
    dismissViewControllerAnimated(true);
}

void VXRLoginRegisterViewController::loginLogicSuccess() {
    // A request can still succeed after the user has closed the screens; the caller has had its
    // false by then, and this keeps a true from following it.
    if (finished_) return;
    answer(true);
    // A sign-in this device cannot keep holds until the program ends: the screen it leaves
    // for says so. The user record's write was queued before the sign-in was answered, so a
    // look queued now comes after it and sees a failure of either the keychain or the record.
    std::weak_ptr<orv::UIViewController> below = presentingViewController();
    // The presenting screen is fetched before this line, while the two are still linked. It is
    // held weakly, so the pending tip does not keep it alive.
    dismissViewControllerAnimated(true);
    orv::dispatchMain([below] {
        const orv::ErrorPtr notKept = sdk::WZKLoginManager::sharedInstance()->signInNotKept();
        // The tip needs both a reported failure and a presenting screen that still exists;
        // otherwise nothing is shown.
        const auto screen = below.lock();
        if (notKept && screen && screen->view())
            orv::views::showTip(*screen->view(), orv::views::failureTipOf(notKept, kSignInNotKeptTip));
    });
}

void VXRLoginRegisterViewController::loginViewControllerLoginResult(VXRLoginViewController&, bool success,
                                                                    const orv::Json&, const std::string&) {
    ORV_DCHECK_MAIN_THREAD();
    // The sign-in screen has already shown and reported its own failure, so the container just
    // stays open for another try.
    if (!success) return;
    VXRClickHelper::event_login_at_trigger(triggerPrevious(), std::string("1"), false);
    loginLogicSuccess();
}

void VXRLoginRegisterViewController::registerViewControllerLoginResult(VXRRegisterViewController&, bool success,
                                                                       const orv::Json&, const std::string&) {
    ORV_DCHECK_MAIN_THREAD();
    // Unlike a failed sign-in, a failed registration is reported here too, as "-1"; "0" is what
    // closedClicked sends. The last argument is true for registration and false for the other two
    // events.
    VXRClickHelper::event_login_at_trigger(triggerPrevious(), std::string(success ? "1" : "-1"), true);
    if (success) loginLogicSuccess();
}

}  // namespace orv::account
