/*
 * Walks a user with a social account through tying it to an e-mail account, in a modal navigation
 * stack of one or two screens. The first screen posts the nick name and e-mail. The reply's "bang"
 * value either ends the flow or pushes a second screen, which posts a password or a mailed code.
 * Both screens report to the same WZKBindAccountController, which they know only weakly, so a
 * static slot owns that controller from presentation until a result or a cancel. The controller
 * then empties the slot and calls one of its two handlers, at most once.
 */
#include "account/login/WZKBindAccountController.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "sdk/login/WZKLoginManager.h"

namespace orv::account {

namespace {

constexpr const char* kBindTag = "WZKBind";
// Marks the loading overlays, so that removeOverlays can find them without the screens keeping
// pointers to them.
constexpr int32_t kOverlayTag = 0x62696e64;  // "bind"

// Returns a reference, so callers set and clear the slot through it. There is one slot: a binding
// started while another is shown takes its place.
std::shared_ptr<WZKBindAccountController>& currentBinding() {
    static std::shared_ptr<WZKBindAccountController> binding;  // keeps the flow alive while shown
    return binding;
}

// Builds a POST to the login manager's connect address, not yet started. Returns null when no
// request can be made; callers test for that before they show an overlay or disable a button, so
// nothing stays locked waiting for a reply.
std::shared_ptr<WZKXAuthHttpRequest> connectRequest(orv::Json params) {
    auto request = WZKXAuthHttpRequest::requestWithURLString(WZKLoginManager::connectURL());
    if (!request) return nullptr;
    request->setHTTPMethod("POST");
    request->setRequestParamerts(std::move(params));
    return request;
}

// The service's text of a failed step; a step that could not reach the service (no text) is
// said too, as the sign-in screens say it.
std::string errorMessage(const orv::ErrorPtr& error) {
    // A null error and an error without "errorMsg" both give the empty text, and so the general
    // failure text.
    const std::string text = error ? error->infoString("errorMsg") : "";
    return text.empty() ? kWZKLoginRequestFailedText : text;
}

void addOverlay(orv::UIView& view) {
    // Sized to the bounds at the time of the call and added last, so it lies above the other
    // subviews. Each call adds one more overlay; removeOverlays takes them all away.
    auto overlay = std::make_shared<orv::UIView>(view.bounds());
    overlay->setTag(kOverlayTag);
    overlay->setBackgroundColor(orv::UIColor::colorWithWhite(0, 0.3));
    auto spinner = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter(orv::Point{view.bounds().size.width / 2, view.bounds().size.height / 2});
    spinner->startAnimating();
    overlay->addSubview(spinner);
    view.addSubview(overlay);
}

void removeOverlays(orv::UIView& view) {
    // A copy of the list, since removeFromSuperview changes the view's own list while the loop
    // runs.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews)
        if (sub->tag() == kOverlayTag) sub->removeFromSuperview();
}

// With an image name the button shows the image and gets a spoken label, as it has no text; with
// an empty name it shows the title in orange.
std::shared_ptr<orv::UIButton> barButton(const std::string& title, const std::string& image) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(orv::makeRect(0, 0, 35, 44));
    if (!image.empty()) {
        button->setImage(orv::UIImage::imageNamed(image), orv::UIControlStateNormal);
        button->setAccessibilityLabel("返回");
    } else {
        button->setTitle(title, orv::UIControlStateNormal);
        button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
        button->setTitleColor(orv::UIColor::colorWithRed(1.0, 165.0 / 255, 0, 1), orv::UIControlStateNormal);
    }
    return button;
}

// Laid out for a 320 point wide screen: 20 + 280 leaves a margin of 20 on the right as well.
std::shared_ptr<orv::UITextField> field(double y, const std::string& placeholder, bool secure) {
    auto f = std::make_shared<orv::UITextField>(orv::makeRect(20, y, 280, 40));
    f->setPlaceholder(placeholder);
    f->setSecureTextEntry(secure);
    f->setBackgroundColor(orv::UIColor::colorWithRGB(0xF4F4F4));
    // The text keeps off the edge of the grey box.
    f->setLeftView(std::make_shared<orv::UIView>(orv::makeRect(0, 0, 10, 40)));
    f->setLeftViewMode(orv::UITextFieldViewMode::Always);
    return f;
}

std::shared_ptr<orv::UILabel> label(double y, const std::string& text) {
    auto l = std::make_shared<orv::UILabel>(orv::makeRect(20, y, 280, 24));
    l->setText(text);
    l->setFont(orv::UIFont::systemFontOfSize(14));
    return l;
}

// The dismissal of the whole stack, then the reply to the delegate.
void handOn(orv::UIViewController& screen, std::weak_ptr<WZKBindAccountDelegate> delegate,
            const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& json) {
    // The screen is held weakly while the dismissal runs, and data and json are captured by value,
    // because the references passed in may not outlive the reply block that called this function.
    auto weakScreen = std::weak_ptr<orv::UIViewController>(std::static_pointer_cast<orv::UIViewController>(screen.shared_from_this()));
    screen.dismissViewControllerAnimated(true, [weakScreen, delegate, data, json] {
        auto d = delegate.lock();
        auto s = weakScreen.lock();
        // The delegate takes the screen by reference, so both must still exist; if either is gone
        // the result is dropped.
        if (d && s) d->wzkViewControllerDidRecvBindResData(*s, data, json);
    });
}

// The binding screens' own bar, for a login kit that was given no block to style it.
void styleBindingBar(orv::UINavigationBar& bar) {
    bar.setBackgroundImage(orv::UIImage::imageNamed("wzk_top_nav_bg"), orv::UIBarMetrics::Default);
    bar.setTitleTextAttributes({orv::UIFont::systemFontOfSize(16),
                                orv::UIColor::colorWithRed(96 / 255.0, 96 / 255.0, 96 / 255.0, 1.0),
                                orv::UIColor::clearColor()});
}


// The integer a text begins with, after white space and a sign ("1", " 0 "); nothing when no
// digit comes first or the digits do not fit.
std::optional<int64_t> leadingInteger(std::string_view text) {
    // Traced: " 0 " starts at index 1, finds the digit 0 and gives 0; "-" moves past the sign to
    // the end and gives nothing; "abc" stops at the digit test.
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos) return std::nullopt;
    if (text[at] == '+' || text[at] == '-') ++at;
    // Keeps a text without a number apart from a real 0, which onReply takes as the order to open
    // the second screen.
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
    int64_t value = orv::longLongValue(text);
    // The two limits are taken as the mark of digits that did not fit, so a text that spells
    // exactly one of these limits gives nothing too.
    if (value == INT64_MAX || value == INT64_MIN) return std::nullopt;
    return value;
}

}  // namespace

// Shows a short message in the middle of the view. It stays for 2 seconds, fades over 0.3 and then
// removes itself, so callers need not keep the returned label. Without a view or a text nothing is
// shown and null is returned.
std::shared_ptr<orv::UILabel> WZKShowTextTips(const std::string& text, const std::shared_ptr<orv::UIView>& view) {
    if (!view || text.empty()) return nullptr;
    auto tip = std::make_shared<orv::UILabel>();
    tip->setText(text);
    tip->setFont(orv::UIFont::systemFontOfSize(14));
    tip->setTextColor(orv::UIColor::whiteColor());
    tip->setBackgroundColor(orv::UIColor::colorWithWhite(0, 0.7));
    tip->setTextAlignment(orv::NSTextAlignment::Center);
    tip->sizeToFit();
    // Adds 10 points of dark edge on each side of the text: a fitted label of 100 by 17 becomes
    // 120 by 37. The size has to be final before the centre is set, or the label would sit off the
    // middle.
    orv::Rect frame = tip->frame();
    frame.size.width += 20;
    frame.size.height += 20;
    tip->setFrame(frame);
    tip->setCenter(orv::Point{view->bounds().size.width / 2, view->bounds().size.height / 2});
    view->addSubview(tip);
    std::weak_ptr<orv::UILabel> weak = tip;
    // The animation block holds the label strongly, the completion block only weakly: a label that
    // is already gone needs no removal.
    orv::UIView::animateWithDuration(0.3, 2.0, 0, [tip] { tip->setAlpha(0); }, [weak](bool) {
        if (auto t = weak.lock()) t->removeFromSuperview();
    });
    return tip;
}

// ---- WZKBindAccountController -------------------------------------------------------------------

std::shared_ptr<WZKBindAccountController> WZKBindAccountController::initWithThirdPartInfo(
    std::shared_ptr<WZKThirdPartInfo> info) {
    auto controller = std::make_shared<WZKBindAccountController>();
    controller->thirdPartInfo_ = std::move(info);
    return controller;
}

// Null when no binding is under way.
std::shared_ptr<WZKBindAccountController> WZKBindAccountController::current() { return currentBinding(); }

// Gives the login manager the way to start a binding. Each start makes a new controller and ends
// in the manager's handler in one of three ways: the reply with a null error, the cancel code
// alone when the user backs out, or the cancel code with an "errorMsg" when the screens could not
// be shown.
void WZKBindAccountController::installAsBindAccountStarter() {
    WZKLoginManager::setBindAccountStarter(
        [](const std::shared_ptr<WZKThirdPartInfo>& info, WZKLoginManager::BindResultHandler handler) {
            auto binding = initWithThirdPartInfo(info);
            const bool shown = binding->startBindAccountWithResultHandler(
                [handler](const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& json) {
                    handler(data, json, nullptr);
                },
                [handler] { handler(std::nullopt, nullptr, orv::makeError("WZKLoginError", kWZKBindCancelledCode)); });
            // On false the controller has stored neither handler, so this is the only call the
            // manager's handler gets. When shown, the static slot keeps the controller alive after
            // this local pointer goes.
            if (!shown)
                handler(std::nullopt, nullptr,
                        orv::makeError("WZKLoginError", kWZKBindCancelledCode,
                                       orv::Json{{"errorMsg", "account binding is not available"}}));
        });
}

// Returns true once the screens are presented, after which one of the handlers reports the end.
// Returns false, with neither handler kept or called, when there is no root controller, no social
// account information or nothing to present from.
bool WZKBindAccountController::startBindAccountWithResultHandler(ResultHandler handler, CancelHandler cancelled) {
    ORV_DCHECK_MAIN_THREAD();
    auto window = orv::UIApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        orv::logError(kBindTag, "Binding account should have a rootViewController in main window");
        return false;
    }
    std::shared_ptr<orv::UIViewController> presenter;
    if (auto nav = std::dynamic_pointer_cast<orv::UINavigationController>(root)) presenter = nav->visibleViewController();
    else if (auto presented = root->presentedViewController()) presenter = presented;
    else presenter = root;
    // Over whatever is presented already (the sign-in screens), not under it.
    while (presenter && presenter->presentedViewController()) presenter = presenter->presentedViewController();
    // Tested before any member is changed. The screens read thirdPartInfo_ without a further test
    // when they build their requests, so a flow must not start without it.
    if (!thirdPartInfo_ || !presenter) return false;

    resultHandler_ = std::move(handler);
    cancelHandler_ = std::move(cancelled);
    auto profile = WZKInitUserInfoViewController::initWithThirdPartInfo(thirdPartInfo_);
    // The screen locks this delegate each time it reports and does not own it, so there is no
    // ownership cycle through navigation_.
    profile->setDelegate(std::static_pointer_cast<WZKBindAccountController>(shared_from_this()));
    navigation_ = orv::UINavigationController::initWithRootViewController(profile);
    // The host app's block, when set, styles the whole navigation controller in place of the
    // default bar style.
    auto config = WZKLoginManager::sharedInstance()->bindNavigationConfigBlock();
    if (config) config(navigation_);
    else styleBindingBar(*navigation_->navigationBar());
    presenter->presentViewController(navigation_, true);
    // From here the slot owns the controller. Without it the last strong reference would go when
    // the caller returns, and the screens would have nobody to report to.
    currentBinding() = std::static_pointer_cast<WZKBindAccountController>(shared_from_this());
    return true;
}

// Ends the flow after the user leaves the first screen. The screen dismisses itself, so only the
// ownership and the handlers are dealt with here.
void WZKBindAccountController::wzkViewControllerDidCancel(orv::UIViewController&) {
    ORV_DCHECK_MAIN_THREAD();
    // The local copy keeps this object alive to the end of the method, as clearing the slot may
    // drop the last other reference. The comparison leaves the slot alone when a newer binding
    // already holds it.
    auto keep = currentBinding();
    if (keep.get() == this) currentBinding() = nullptr;
    // The handler is moved out and both members are cleared before the call. A second report then
    // finds nothing to call, and a handler that starts another binding meets no leftover state.
    // The explicit null is needed because a moved-from std::function has no defined content.
    CancelHandler cancelled = std::move(cancelHandler_);
    cancelHandler_ = nullptr;
    resultHandler_ = nullptr;
    if (cancelled) cancelled();
}

void WZKBindAccountController::wzkViewControllerDidRecvBindResData(orv::UIViewController&,
                                                                   const std::optional<std::string>& data,
                                                                   const std::shared_ptr<const orv::Json>& json) {
    ORV_DCHECK_MAIN_THREAD();
    // The same order as for a cancel: keep this object alive, free the slot, clear both handlers,
    // then call. By the time handOn reports here, the dismissal has finished.
    auto keep = currentBinding();
    if (keep.get() == this) currentBinding() = nullptr;
    ResultHandler handler = std::move(resultHandler_);
    resultHandler_ = nullptr;
    cancelHandler_ = nullptr;
    if (handler) handler(data, json);
}

// ---- WZKInitUserInfoViewController --------------------------------------------------------------

std::shared_ptr<WZKInitUserInfoViewController> WZKInitUserInfoViewController::initWithThirdPartInfo(
    std::shared_ptr<WZKThirdPartInfo> info) {
    auto screen = std::make_shared<WZKInitUserInfoViewController>();
    screen->thirdPartInfo_ = std::move(info);
    return screen;
}

// Builds the form in code for a 320 point wide screen; the picture of 60 at x = 130 is centred,
// with 130 left on each side.
void WZKInitUserInfoViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewDidLoad();
    auto me = std::static_pointer_cast<WZKInitUserInfoViewController>(shared_from_this());
    setTitle("完善个人信息");
    view()->setBackgroundColor(orv::UIColor::whiteColor());
    titleBackBtn_ = barButton("", "wzk_icon_back");
    titleBackBtn_->addTarget(me, &WZKInitUserInfoViewController::cancel, orv::UIControlEventTouchUpInside);
    titleRightBtn_ = barButton("确认", "");
    titleRightBtn_->addTarget(me, &WZKInitUserInfoViewController::confirm, orv::UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(orv::UIBarButtonItem::initWithCustomView(titleBackBtn_));
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(titleRightBtn_));

    logoImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(130, 84, 60, 60));
    view()->addSubview(logoImageView_);
    nickNameInput_ = field(160, "昵称", false);
    emailAccountInput_ = field(210, "邮箱", false);
    // The return key moves on to the e-mail, whose return key confirms.
    nickNameInput_->setReturnKeyType(orv::UIReturnKeyType::Next);
    emailAccountInput_->setReturnKeyType(orv::UIReturnKeyType::Done);
    for (const auto& f : {nickNameInput_, emailAccountInput_}) {
        f->setDelegate(me);
        view()->addSubview(f);
    }
    // The social account's name is only a proposal: confirm sends whatever the field holds by
    // then.
    nickNameInput_->setText(thirdPartInfo_ ? thirdPartInfo_->userName : "");
    if (thirdPartInfo_ && !thirdPartInfo_->logoUrl.empty()) loadUserLogoImageForUrl(thirdPartInfo_->logoUrl);
}

// Fetches the social account's picture. The form does not wait for it and can be confirmed before
// it arrives.
void WZKInitUserInfoViewController::loadUserLogoImageForUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    orv::HttpRequest request;
    request.url = url;
    std::weak_ptr<WZKInitUserInfoViewController> weak =
        std::static_pointer_cast<WZKInitUserInfoViewController>(shared_from_this());
    // The reply comes back on the main thread, to the screen if it is still there; a failed
    // download leaves the picture empty.
    orv::HttpClient::shared().send(std::move(request), [weak](const orv::HttpResponse& reply) {
        auto me = weak.lock();
        if (!me || reply.error || reply.status != 200 || !me->logoImageView_) return;
        // The 2 is the picture's scale: 120 pixels cover the 60 points of the view. Bytes that do
        // not decode leave the view as it was.
        if (auto picture = orv::UIImage::imageWithData(reply.body, 2)) me->logoImageView_->setImage(picture);
    });
}

bool WZKInitUserInfoViewController::textFieldShouldReturn(orv::UITextField& f) {
    ORV_DCHECK_MAIN_THREAD();
    // Fields are told apart by address, since both share this delegate.
    if (&f == nickNameInput_.get()) emailAccountInput_->becomeFirstResponder();
    else if (&f == emailAccountInput_.get()) confirm();
    return true;
}

// The delegate is told before the dismissal starts, unlike handOn, which waits for its end. The
// local strong pointer keeps the controller alive even though it frees its slot during the call.
void WZKInitUserInfoViewController::cancel() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate_.lock()) d->wzkViewControllerDidCancel(*this);
    dismissViewControllerAnimated(true);
}

// Stops at the first empty field, so one tip shows at a time, nick name first. Only emptiness is
// tested here, not the form of the address.
bool WZKInitUserInfoViewController::validateInputValues() {
    ORV_DCHECK_MAIN_THREAD();
    if (nickNameInput_->text().empty()) {
        WZKShowTextTips("请输入昵称", view());
        return false;
    }
    if (emailAccountInput_->text().empty()) {
        WZKShowTextTips("请输入邮箱", view());
        return false;
    }
    return true;
}

// Asks the service how to go on with the typed e-mail. The reply goes to onReply, which finishes
// the flow or opens the second screen.
void WZKInitUserInfoViewController::confirm() {
    ORV_DCHECK_MAIN_THREAD();
    orv::logInfo(kBindTag, "confirm!!!!");
    if (!validateInputValues()) return;
    orv::endEditing(*view(), true);
    // Kept apart from the field, so the second screen works with the address that was sent here
    // even if the field's text changes later.
    commitedEmail_ = emailAccountInput_->text();
    orv::Json params = thirdPartInfo_->connectParameters("vBangCheckMail");
    params["email"] = commitedEmail_;
    params["name"] = nickNameInput_->text();
    params["logo"] = thirdPartInfo_->logoUrl;
    // A new confirm replaces a request still running, so one request at a time belongs to this
    // screen.
    if (request_) request_->cancel();
    request_ = connectRequest(std::move(params));
    if (!request_) return;
    // The screen owns the request and the request owns this block, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<WZKInitUserInfoViewController> weak = std::static_pointer_cast<WZKInitUserInfoViewController>(shared_from_this());
    request_->setXauthRequestDidCompleteBlock(
        [weak](const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& json,
               const orv::ErrorPtr& error) {
            if (auto me = weak.lock()) me->onReply(data, json, error);
        });
    // Shown before the start, so that a reply, however quick, finds an overlay to remove.
    addOverlay(*view());
    request_->startAsynchronous();
}

void WZKInitUserInfoViewController::onReply(const std::optional<std::string>& data,
                                            const std::shared_ptr<const orv::Json>& json,
                                            const orv::ErrorPtr& error) {
    // Done first, so the screen can be used again on every path below, errors included.
    removeOverlays(*view());
    request_ = nullptr;
    if (error) {
        WZKShowTextTips(errorMessage(error), view());
        return;
    }
    // Stays empty when the reply has no usable "bang": a missing level, a fraction, a boolean or a
    // text without a leading number.
    std::optional<int64_t> bang;
    if (json && json->is_object()) {
        const orv::Json& reply = *json;
        // Each level is tested before it is indexed, and the chain stops at the first one missing.
        // For {"data":{"extinfo":{"bang":"0"}}} all tests pass, the text "0" becomes 0 and the
        // second screen opens.
        if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains("extinfo") &&
            reply["data"]["extinfo"].is_object() && reply["data"]["extinfo"].contains("bang")) {
            const orv::Json& value = reply["data"]["extinfo"]["bang"];
            if (value.is_number_integer()) bang = value.get<int64_t>();
            else if (value.is_string()) bang = leadingInteger(value.get<std::string>());
        }
    }
    // An empty optional equals neither 1 nor 0, so an unreadable reply ends in the server error
    // tip, as any other number does. On 1 the flow is over and this reply is the result.
    if (bang == 1) handOn(*this, delegate_, data, json);
    else if (bang == 0) startValidateEmailPassword();
    else WZKShowTextTips("服务器错误", view());
}

// The second screen gets this screen's own delegate, so it reports straight to the controller.
// This screen stays below it in the stack, ready with its input when the user goes back.
void WZKInitUserInfoViewController::startValidateEmailPassword() {
    ORV_DCHECK_MAIN_THREAD();
    auto validate = WZKValidateAccountPassController::initWithThirdPartInfo(thirdPartInfo_, commitedEmail_);
    validate->setDelegate(delegate_);
    if (auto nav = navigationController()) nav->pushViewController(validate, true);
}

// ---- WZKValidateAccountPassController -----------------------------------------------------------

std::shared_ptr<WZKValidateAccountPassController> WZKValidateAccountPassController::initWithThirdPartInfo(
    std::shared_ptr<WZKThirdPartInfo> info, std::string emailAccount) {
    auto screen = std::make_shared<WZKValidateAccountPassController>();
    screen->thirdPartInfo_ = std::move(info);
    screen->emailAccount_ = std::move(emailAccount);
    return screen;
}

// Builds both ways of proof at once, one content view for each, in the same frame; switching only
// hides one and shows the other.
void WZKValidateAccountPassController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewDidLoad();
    auto me = std::static_pointer_cast<WZKValidateAccountPassController>(shared_from_this());
    setTitle("绑定邮箱");
    view()->setBackgroundColor(orv::UIColor::whiteColor());
    auto back = barButton("", "wzk_icon_back");
    back->addTarget(me, &WZKValidateAccountPassController::cancel, orv::UIControlEventTouchUpInside);
    rightButton_ = barButton("确认", "");
    rightButton_->addTarget(me, &WZKValidateAccountPassController::confirm, orv::UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(orv::UIBarButtonItem::initWithCustomView(back));
    navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(rightButton_));

    // The two segments: the account's password, or a code mailed to the address.
    passwordSegment_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    mailSegment_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    const std::pair<std::shared_ptr<orv::UIButton>, const char*> segments[] = {{passwordSegment_, "密码验证"},
                                                                              {mailSegment_, "邮箱验证"}};
    // Two segments of 152 fill the width evenly: 8 to 160 and 160 to 312, which leaves 8 of 320 on
    // the right.
    double x = 8;
    for (const auto& [button, title] : segments) {
        button->setFrame(orv::makeRect(x, 72, 152, 29));
        button->setTitle(std::string(title), orv::UIControlStateNormal);
        button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(16));
        view()->addSubview(button);
        x += 152;
    }
    // The buttons belong to this screen and keep these blocks, so the blocks hold the screen
    // weakly.
    std::weak_ptr<WZKValidateAccountPassController> weak = me;
    passwordSegment_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto s = weak.lock()) s->topSegmentedValueChanged(0);
    }, orv::UIControlEventTouchUpInside);
    mailSegment_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto s = weak.lock()) s->topSegmentedValueChanged(1);
    }, orv::UIControlEventTouchUpInside);

    passwordSegmentContentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 110, 320, 120));
    passwordSegmentContentView_->addSubview(label(0, emailAccount_));
    passwordInput_ = field(34, "密码", true);
    passwordInput_->setReturnKeyType(orv::UIReturnKeyType::Done);  // the return key confirms
    passwordSegmentContentView_->addSubview(passwordInput_);
    mailBoxSegmentContentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 110, 320, 120));
    mailBoxSegmentContentView_->addSubview(label(0, emailAccount_));
    captchaInput_ = field(34, "验证码", false);
    captchaInput_->setReturnKeyType(orv::UIReturnKeyType::Done);
    // Narrower than the frame field() gives, to make room for the resend button: the field ends at
    // 190 and the button runs from 200 to 300.
    captchaInput_->setFrame(orv::makeRect(20, 34, 170, 40));
    mailBoxSegmentContentView_->addSubview(captchaInput_);
    resendCaptcha_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    resendCaptcha_->setFrame(orv::makeRect(200, 34, 100, 40));
    resendCaptcha_->setTitle(std::string("重发验证码"), orv::UIControlStateNormal);
    resendCaptcha_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    resendCaptcha_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(14));
    resendCaptcha_->setBackgroundColor(orv::UIColor::colorWithRGB(0xF39C11));
    resendCaptcha_->addTarget(me, &WZKValidateAccountPassController::resendCaptchaClicked,
                              orv::UIControlEventTouchUpInside);
    sendingCapActivity_ = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    // The middle of the 100 by 40 button, in the button's own coordinates.
    sendingCapActivity_->setCenter(orv::Point{50, 20});
    sendingCapActivity_->setHidden(true);
    resendCaptcha_->addSubview(sendingCapActivity_);
    mailBoxSegmentContentView_->addSubview(resendCaptcha_);
    for (const auto& f : {passwordInput_, captchaInput_}) f->setDelegate(me);
    view()->addSubview(passwordSegmentContentView_);
    view()->addSubview(mailBoxSegmentContentView_);
    // No segment has this number, so the call below passes the "already shown" test and sets the
    // colours and the hidden view for the first time. It has to come after all the views it
    // touches exist.
    segment_ = -1;
    topSegmentedValueChanged(0);
}

// Shows segment 0 (password) or 1 (mailed code) and records it in segment_, which confirm reads to
// choose what to send. Opening segment 1 can send a mail.
void WZKValidateAccountPassController::topSegmentedValueChanged(int32_t segment) {
    ORV_DCHECK_MAIN_THREAD();
    if (segment == segment_) return;  // a tap on the segment already shown changes nothing
    segment_ = segment;
    passwordSegment_->setSelected(segment == 0);
    mailSegment_->setSelected(segment == 1);
    passwordSegment_->setBackgroundColor(orv::UIColor::colorWithRGB(segment == 0 ? 0xF39C11 : 0xE0E0E0));
    mailSegment_->setBackgroundColor(orv::UIColor::colorWithRGB(segment == 1 ? 0xF39C11 : 0xE0E0E0));
    passwordSegmentContentView_->setHidden(segment != 0);
    mailBoxSegmentContentView_->setHidden(segment != 1);
    if (segment == 1) captchaValidateWillShow();
}

// Mails a code by itself only the first time the segment opens. Switching to the password and back
// sends no second mail; that takes the resend button.
void WZKValidateAccountPassController::captchaValidateWillShow() {
    ORV_DCHECK_MAIN_THREAD();
    if (!hasSendCaptcha_) doSendCaptchaByMail();
}

void WZKValidateAccountPassController::resendCaptchaClicked() {
    ORV_DCHECK_MAIN_THREAD();
    doSendCaptchaByMail();
}

// The resend button is disabled while a mail request runs, so repeated taps cannot queue more
// mails.
void WZKValidateAccountPassController::showResendLoading(bool loading) {
    ORV_DCHECK_MAIN_THREAD();
    resendCaptcha_->setEnabled(!loading);
    sendingCapActivity_->setHidden(!loading);
    if (loading) sendingCapActivity_->startAnimating();
}

void WZKValidateAccountPassController::doSendCaptchaByMail() {
    ORV_DCHECK_MAIN_THREAD();
    // Set before the request is made, so a failed attempt counts too and further mails are left to
    // the resend button.
    hasSendCaptcha_ = true;
    if (sendCaptchaRequest_) sendCaptchaRequest_->cancel();
    orv::Json params = thirdPartInfo_->connectParameters("vCheckMailSend");
    params["email"] = emailAccount_;
    sendCaptchaRequest_ = connectRequest(std::move(params));
    // Leaves before the button is disabled, so the user can try again.
    if (!sendCaptchaRequest_) return;
    showResendLoading(true);
    std::weak_ptr<WZKValidateAccountPassController> weak = std::static_pointer_cast<WZKValidateAccountPassController>(shared_from_this());
    // The reply's content is not used: success and failure both just give the button back.
    sendCaptchaRequest_->setXauthRequestDidCompleteBlock(
        [weak](const std::optional<std::string>&, const std::shared_ptr<const orv::Json>&, const orv::ErrorPtr&) {
            if (auto me = weak.lock()) me->showResendLoading(false);
        });
    sendCaptchaRequest_->startAsynchronous();
}

void WZKValidateAccountPassController::confirm() {
    ORV_DCHECK_MAIN_THREAD();
    if (segment_ == 0) doCommiteByPassword();
    else doCommiteByEmailCaptcha();
}

// Chosen by the field the key was pressed in, not by segment_; each field lies in its own
// segment's view, so both lead to the same request.
bool WZKValidateAccountPassController::textFieldShouldReturn(orv::UITextField& f) {
    ORV_DCHECK_MAIN_THREAD();
    if (&f == passwordInput_.get()) doCommiteByPassword();
    else if (&f == captchaInput_.get()) doCommiteByEmailCaptcha();
    return true;
}

// An empty password is stopped here with a tip, before commit cancels a running request or covers
// the screen.
void WZKValidateAccountPassController::doCommiteByPassword() {
    ORV_DCHECK_MAIN_THREAD();
    if (passwordInput_->text().empty()) {
        WZKShowTextTips("请输入密码", view());
        return;
    }
    commit("pass", passwordInput_->text());
}

void WZKValidateAccountPassController::doCommiteByEmailCaptcha() {
    ORV_DCHECK_MAIN_THREAD();
    if (captchaInput_->text().empty()) {
        WZKShowTextTips("请输入验证码", view());
        return;
    }
    commit("captcha", captchaInput_->text());
}

// The one path for both proofs. They differ only in the parameter that carries the value: "pass"
// for the password, "captcha" for the mailed code. The address is the one handed over by the first
// screen.
void WZKValidateAccountPassController::commit(const char* key, const std::string& value) {
    orv::endEditing(*view(), true);
    if (bindingRequest_) bindingRequest_->cancel();
    orv::Json params = thirdPartInfo_->connectParameters("vBang");
    params["email"] = emailAccount_;
    params[key] = value;
    bindingRequest_ = connectRequest(std::move(params));
    // Leaves before the overlay and the disabled button, which only a reply would undo.
    if (!bindingRequest_) return;
    std::weak_ptr<WZKValidateAccountPassController> weak = std::static_pointer_cast<WZKValidateAccountPassController>(shared_from_this());
    bindingRequest_->setXauthRequestDidCompleteBlock(
        [weak](const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& json,
               const orv::ErrorPtr& error) {
            // The strong pointer holds the screen for the whole block.
            auto me = weak.lock();
            if (!me) return;
            // The overlay goes and the button comes back before the error is looked at, so a
            // failed try can be repeated at once.
            removeOverlays(*me->view());
            me->rightButton_->setEnabled(true);
            if (error) {
                WZKShowTextTips(errorMessage(error), me->view());
                return;
            }
            // Unlike the first screen, the JSON is not examined: a reply without an error ends the
            // flow and is passed on as it came.
            handOn(*me, me->delegate_, data, json);
        });
    addOverlay(*view());
    // The overlay covers only this screen's view, while this button sits in the navigation bar, so
    // it is disabled separately to prevent a second commit.
    rightButton_->setEnabled(false);
    bindingRequest_->startAsynchronous();
}

// Goes back to the first screen and does not tell the delegate: the binding is still open, and
// only that screen's cancel ends it.
void WZKValidateAccountPassController::cancel() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace orv::account
