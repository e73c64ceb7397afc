#pragma once
// The about screen: the application's version (the name and version pair centred on the view),
// buttons that follow the maker's accounts on two social services, a button that opens the
// maker's website, and the application icon, which replays the welcome tour.
//
// Usage event "ksvsdk_follow": public "type" and "uname": "1" and the Sina Weibo account for
// the first button, "22" and the link of the maker's WeChat account for the second (which
// follows the Tencent Weibo account).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"

namespace orv { class UIButton; class UILabel; }

namespace orv::account {

class VXRAboutViewController : public app::VXRBaseViewController {
    ORV_CLASS(VXRAboutViewController, app::VXRBaseViewController)
public:
    // The maker's accounts the two buttons follow, and the link reported for the second one.
    static constexpr const char* kSinaWeiboAccount = "Orvianta旅行";
    static constexpr const char* kTencentWeiboAccount = "orvianta";
    static constexpr const char* kWeChatAccountLink = "http://weixin.qq.com/r/orvianta";

    VXRAboutViewController();

    void viewDidLoad() override;
    // The version text, and the pair centred on the view.
    void updateversionName();

    void iconClick();
    void sina();
    void weixin();
    void openWebsite();
    // "http://" + the maker's main web host + "/".
    static std::string websiteUrl();

    const std::shared_ptr<orv::UILabel>& versionNamelabel() const { return versionNamelabel_; }
    const std::shared_ptr<orv::UILabel>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<orv::UIButton>& iconButton() const { return iconButton_; }
    const std::shared_ptr<orv::UIButton>& buttonWebSite() const { return buttonWebSite_; }
    const std::shared_ptr<orv::UIButton>& buttonFollowSinaWeibo() const { return buttonFollowSinaWeibo_; }
    const std::shared_ptr<orv::UIButton>& buttonFollowTencentWeibo() const { return buttonFollowTencentWeibo_; }

private:
    // Records the follow event with `eventType` and `eventName`, then follows `account` on the
    // service of `type` and says how it went in an alert.
    void follow(const std::string& eventType, const std::string& eventName, int32_t type, const std::string& account);
    std::shared_ptr<orv::UIButton> makeButton(const std::string& title, double y, void (VXRAboutViewController::*action)());

    std::shared_ptr<orv::UILabel> versionNamelabel_;
    std::shared_ptr<orv::UILabel> versionLabel_;
    std::shared_ptr<orv::UIButton> iconButton_;
    std::shared_ptr<orv::UIButton> buttonWebSite_;
    std::shared_ptr<orv::UIButton> buttonFollowSinaWeibo_;
    std::shared_ptr<orv::UIButton> buttonFollowTencentWeibo_;
};

}  // namespace orv::account
