#pragma once
// The binding screens of a social sign-in whose account is not tied to a site account yet: a
// modal navigation stack that first completes the profile (nick name and e-mail address) and,
// when the address already belongs to a site account, asks for proof that it is the user's:
// the account's password, or a code mailed to the address. The service's final reply is a
// login reply, handed back to the login manager.
//
// They stand on the UI layer, which the service SDK does not link: the account layer's
// registration hands them to the login manager (installAsBindAccountStarter()) as its binding
// screens. Giving up the binding (the profile screen's back button) ends the manager's
// operation with an error of code kWZKBindCancelledCode and no message.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "sdk/login/WZKThirdPartInfo.h"
#include "sdk/login/WZKXAuthHttpRequest.h"

namespace orv { class UIActivityIndicatorView; }

namespace orv::account {

class WZKBindAccountDelegate {
public:
    virtual ~WZKBindAccountDelegate() = default;
    virtual void wzkViewControllerDidCancel(orv::UIViewController& controller) = 0;
    virtual void wzkViewControllerDidRecvBindResData(orv::UIViewController& controller,
                                                     const std::optional<std::string>& data,
                                                     const std::shared_ptr<const orv::Json>& json) = 0;
};

// A message shown over the view for 2 seconds; nothing for no view or an empty text.
std::shared_ptr<orv::UILabel> WZKShowTextTips(const std::string& text, const std::shared_ptr<orv::UIView>& view);

class WZKBindAccountController : public orv::Object,
                                 public WZKBindAccountDelegate {
    ORV_CLASS(WZKBindAccountController, orv::Object)
public:
    using ResultHandler = std::function<void(const std::optional<std::string>& data,
                                             const std::shared_ptr<const orv::Json>& json)>;
    using CancelHandler = std::function<void()>;

    static std::shared_ptr<WZKBindAccountController> initWithThirdPartInfo(std::shared_ptr<WZKThirdPartInfo> info);
    // Installs these screens as the login manager's binding screens.
    static void installAsBindAccountStarter();
    // The binding being shown (tests); null when none.
    static std::shared_ptr<WZKBindAccountController> current();

    // Presents the screens over the key window's topmost screen; false without info or screen.
    bool startBindAccountWithResultHandler(ResultHandler handler, CancelHandler cancelled = {});

    void wzkViewControllerDidCancel(orv::UIViewController& controller) override;
    void wzkViewControllerDidRecvBindResData(orv::UIViewController& controller,
                                             const std::optional<std::string>& data,
                                             const std::shared_ptr<const orv::Json>& json) override;

    const std::shared_ptr<WZKThirdPartInfo>& thirdPartInfo() const { return thirdPartInfo_; }
    const std::shared_ptr<orv::UINavigationController>& navigationController() const { return navigation_; }

private:
    std::shared_ptr<WZKThirdPartInfo> thirdPartInfo_;
    ResultHandler resultHandler_;
    CancelHandler cancelHandler_;
    std::shared_ptr<orv::UINavigationController> navigation_;
};

// Completes the profile: nick name and e-mail address.
class WZKInitUserInfoViewController : public orv::UIViewController, public orv::UITextFieldDelegate {
    ORV_CLASS(WZKInitUserInfoViewController, orv::UIViewController)
public:
    static std::shared_ptr<WZKInitUserInfoViewController> initWithThirdPartInfo(std::shared_ptr<WZKThirdPartInfo> info);

    void viewDidLoad() override;
    void cancel();
    void confirm();
    // False, with the message, for an empty nick name or address.
    bool validateInputValues();
    void startValidateEmailPassword();
    void loadUserLogoImageForUrl(const std::string& url);
    bool textFieldShouldReturn(orv::UITextField& field) override;

    const std::shared_ptr<orv::UIImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<orv::UITextField>& nickNameInput() const { return nickNameInput_; }
    const std::shared_ptr<orv::UITextField>& emailAccountInput() const { return emailAccountInput_; }
    const std::shared_ptr<orv::UIButton>& titleRightBtn() const { return titleRightBtn_; }
    const std::string& commitedEmail() const { return commitedEmail_; }
    void setDelegate(std::weak_ptr<WZKBindAccountDelegate> d) { delegate_ = std::move(d); }

private:
    void onReply(const std::optional<std::string>& data, const std::shared_ptr<const orv::Json>& json,
                 const orv::ErrorPtr& error);

    std::shared_ptr<WZKThirdPartInfo> thirdPartInfo_;
    std::shared_ptr<orv::UIImageView> logoImageView_;
    std::shared_ptr<orv::UITextField> nickNameInput_, emailAccountInput_;
    std::shared_ptr<orv::UIButton> titleBackBtn_, titleRightBtn_;
    std::weak_ptr<WZKBindAccountDelegate> delegate_;
    std::shared_ptr<WZKXAuthHttpRequest> request_;
    std::string commitedEmail_;
};

// Proves the address: the account's password (segment 0) or a mailed code (segment 1).
class WZKValidateAccountPassController : public orv::UIViewController, public orv::UITextFieldDelegate {
    ORV_CLASS(WZKValidateAccountPassController, orv::UIViewController)
public:
    static std::shared_ptr<WZKValidateAccountPassController> initWithThirdPartInfo(
        std::shared_ptr<WZKThirdPartInfo> info, std::string emailAccount);

    void viewDidLoad() override;
    void cancel();
    void confirm();
    void resendCaptchaClicked();
    void doSendCaptchaByMail();
    void showResendLoading(bool loading);
    // Shows segment 0 (password) or 1 (mailed code); the first show of 1 asks for the mail.
    void topSegmentedValueChanged(int32_t segment);
    void captchaValidateWillShow();
    void doCommiteByPassword();
    void doCommiteByEmailCaptcha();
    bool textFieldShouldReturn(orv::UITextField& field) override;

    int32_t selectedSegmentIndex() const { return segment_; }
    bool hasSendCaptcha() const { return hasSendCaptcha_; }
    const std::shared_ptr<orv::UITextField>& passwordInput() const { return passwordInput_; }
    const std::shared_ptr<orv::UITextField>& captchaInput() const { return captchaInput_; }
    const std::shared_ptr<orv::UIButton>& resendCaptcha() const { return resendCaptcha_; }
    const std::shared_ptr<orv::UIButton>& rightButton() const { return rightButton_; }
    void setDelegate(std::weak_ptr<WZKBindAccountDelegate> d) { delegate_ = std::move(d); }

private:
    void commit(const char* field, const std::string& value);

    std::shared_ptr<WZKThirdPartInfo> thirdPartInfo_;
    std::string emailAccount_;
    bool hasSendCaptcha_ = false;
    int32_t segment_ = 0;
    std::shared_ptr<orv::UIActivityIndicatorView> sendingCapActivity_;
    std::weak_ptr<WZKBindAccountDelegate> delegate_;
    std::shared_ptr<orv::UIButton> passwordSegment_, mailSegment_;
    std::shared_ptr<orv::UIView> passwordSegmentContentView_, mailBoxSegmentContentView_;
    std::shared_ptr<orv::UITextField> passwordInput_, captchaInput_;
    std::shared_ptr<orv::UIButton> resendCaptcha_, rightButton_;
    std::shared_ptr<WZKXAuthHttpRequest> bindingRequest_, sendCaptchaRequest_;
};

}  // namespace orv::account
