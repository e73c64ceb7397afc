#pragma once
// Sign-in and registration: a container presented over everything that flips between the
// sign-in screen (account and password, or a social account) and the registration screen
// (nick name, e-mail account, password). The service SDK does the signing in; these screens
// check the input, show progress and messages, record the usage events and tell the caller,
// exactly once per presentation, whether a user is now signed in.
//
// Both action buttons are usable again after every early exit (an empty field, a request the
// SDK did not start), and a social sign-in the SDK refuses removes its loading overlay and
// says so, so the screen never stays locked.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"

namespace orv::sdk { class KSVUserInfo; }

namespace orv::account {

class VXRLoginViewController;
class VXRRegisterViewController;

// A button whose title is underlined.
class UIUnderlinedButton : public orv::UIButton {
    ORV_CLASS(UIUnderlinedButton, orv::UIButton)
public:
    static std::shared_ptr<UIUnderlinedButton> underlinedButton();
    void layoutSubviews() override;

private:
    std::shared_ptr<orv::UIView> underline_;
};

class VXRLoginViewControllerDelegate {
public:
    virtual ~VXRLoginViewControllerDelegate() = default;
    virtual void loginViewControllerLoginResult(VXRLoginViewController& controller, bool success,
                                                const orv::Json& userInfo,
                                                const std::string& errorMessage) = 0;
    virtual void didClickButtonRegister(VXRLoginViewController& controller) = 0;
};

class VXRRegisterViewControllerDelegate {
public:
    virtual ~VXRRegisterViewControllerDelegate() = default;
    virtual void registerViewControllerLoginResult(VXRRegisterViewController& controller, bool success,
                                                   const orv::Json& userInfo,
                                                   const std::string& errorMessage) = 0;
};

// The sign-in screen.
class VXRLoginViewController : public VXRBaseViewController, public orv::UITextFieldDelegate {
    ORV_CLASS(VXRLoginViewController, VXRBaseViewController)
public:
    // The share types of the social buttons: those the SDK's social sign-in accepts.
    static constexpr int32_t kSocialTypes[] = {1, 6, 7};

    void viewDidLoad() override;

    void loginClicked();
    void registerClicked();
    void thirdPartLogin(const std::shared_ptr<orv::UIControl>& sender);
    void forgotBtnClick();
    void accountBgClicked();
    void passwordBgClicked();
    bool textFieldShouldReturn(orv::UITextField& field) override;

    void startLogin();
    bool validateLoginingInfo() const { return true; }
    void onLoginResult(bool success, const orv::Json& userInfo, const orv::ErrorPtr& error);

    // The maker's account page for a forgotten password ("" when the site host is not set).
    static std::string findPasswordUrlStr();

    const std::shared_ptr<orv::UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<orv::UITextField>& accountInpput() const { return accountInpput_; }
    const std::shared_ptr<orv::UITextField>& passwordInput() const { return passwordInput_; }
    const std::shared_ptr<orv::UIButton>& loginBtn() const { return loginBtn_; }
    const std::shared_ptr<orv::UIButton>& buttonLogin() const { return loginBtn_; }
    const std::shared_ptr<orv::UIButton>& buttonReg() const { return buttonReg_; }
    int32_t thirdPartLoginType() const { return thirdPartLogin_; }
    void setDelegate(std::weak_ptr<VXRLoginViewControllerDelegate> d) { delegate_ = std::move(d); }

private:
    void setButtonsEnabled(bool on);
    std::shared_ptr<VXRLoginViewController> self();

    std::shared_ptr<orv::UIView> contentView_;
    std::shared_ptr<orv::UITextField> accountInpput_, passwordInput_;
    std::shared_ptr<orv::UIButton> loginBtn_, buttonReg_;
    int32_t thirdPartLogin_ = 0;
    std::weak_ptr<VXRLoginViewControllerDelegate> delegate_;
};

// The registration screen.
class VXRRegisterViewController : public VXRBaseViewController, public orv::UITextFieldDelegate {
    ORV_CLASS(VXRRegisterViewController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void registerClicked();
    bool textFieldShouldReturn(orv::UITextField& field) override;
    // True when the three fields hold more than white space; shows a tip on each empty one.
    bool checkInput();
    void requestRegister();
    void onRegisterResult(bool success, const orv::Json& userInfo, const orv::ErrorPtr& error);

    const std::shared_ptr<orv::UITextField>& nickNameInput() const { return nickNameInput_; }
    const std::shared_ptr<orv::UITextField>& accountInput() const { return accountInput_; }
    const std::shared_ptr<orv::UITextField>& passwordInput() const { return passwordInput_; }
    const std::shared_ptr<orv::UIButton>& registerBtn() const { return registerBtn_; }
    void setDelegate(std::weak_ptr<VXRRegisterViewControllerDelegate> d) { delegate_ = std::move(d); }

private:
    std::shared_ptr<VXRRegisterViewController> self();

    std::shared_ptr<orv::UITextField> nickNameInput_, accountInput_, passwordInput_;
    std::shared_ptr<orv::UIButton> registerBtn_;
    std::weak_ptr<VXRRegisterViewControllerDelegate> delegate_;
};

// What the screen under the container says after a sign-in this device cannot keep (it holds
// until the program ends), with the disk's words when it refused the write.
inline constexpr const char* kSignInNotKeptTip = "登录状态无法保存";

// The container.
class VXRLoginRegisterViewController : public VXRBaseViewController,
                                       public VXRLoginViewControllerDelegate,
                                       public VXRRegisterViewControllerDelegate {
    ORV_CLASS(VXRLoginRegisterViewController, VXRBaseViewController)
public:
    using LoginResultCallback = std::function<void(bool signedIn)>;

    // Presents the screens modally over the main window's root; `result` (may be empty) is
    // called once: true after a sign-in or registration, false when the user closed them.
    static std::shared_ptr<VXRLoginRegisterViewController> presentWithClickTrigger(
        const std::shared_ptr<VXRClickTrigger>& trigger, LoginResultCallback result);

    void viewDidLoad() override;
    void setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger) override;

    void actionClicked();
    void closedClicked();
    void transitionToViewController(const std::shared_ptr<VXRBaseViewController>& target);

    void loginViewControllerLoginResult(VXRLoginViewController& controller, bool success,
                                        const orv::Json& userInfo, const std::string& errorMessage) override;
    void didClickButtonRegister(VXRLoginViewController& controller) override;
    void registerViewControllerLoginResult(VXRRegisterViewController& controller, bool success,
                                           const orv::Json& userInfo, const std::string& errorMessage) override;

    const std::shared_ptr<VXRLoginViewController>& loginViewController() const { return login_; }
    const std::shared_ptr<VXRRegisterViewController>& registerViewController() const { return register_; }
    std::shared_ptr<VXRBaseViewController> currentChildViewController() const { return current_.lock(); }
    const std::shared_ptr<orv::UIButton>& backBtn() const { return backBtn_; }
    const std::shared_ptr<orv::UIButton>& actionBtn() const { return actionBtn_; }
    // The area the child screens are shown (and flipped) in.
    const std::shared_ptr<orv::UIView>& contentView() const { return contentView_; }

private:
    void setCurrentChildViewController(const std::shared_ptr<VXRBaseViewController>& child);
    void loginLogicSuccess();
    // Calls the result block at most once.
    void answer(bool signedIn);
    std::shared_ptr<VXRLoginRegisterViewController> self();

    LoginResultCallback loginResultCallback_;
    bool finished_ = false;  // answered: closed, or signed in
    std::shared_ptr<VXRLoginViewController> login_;
    std::shared_ptr<VXRRegisterViewController> register_;
    std::weak_ptr<VXRBaseViewController> current_;
    std::shared_ptr<orv::UIButton> backBtn_, actionBtn_;
    std::shared_ptr<orv::UIView> contentView_;
};

}  // namespace orv::account
