#pragma once
// An application's store page. There is no store on this platform: the page is a screen of our
// own, presented in a navigation bar of its own over the top-most screen, that shows the
// application's identifier and its store link; where nothing is on screen to present it from,
// the link is opened instead.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"

namespace orv { class UILabel; class UIButton; }

namespace orv::account {

// The store page: title "App Store", the identifier (as the integer the store would load; a
// text that is no number gives 0) and the link, with a "完成" button and a back arrow in the
// navigation bar that close it.
class VXRAppStorePageViewController : public app::VXRBaseViewController {
    ORV_CLASS(VXRAppStorePageViewController, app::VXRBaseViewController)
public:
    std::shared_ptr<VXRAppStorePageViewController> initWithAppId(const std::string& appId);
    void viewDidLoad() override;

    int64_t productId() const { return productId_; }
    const std::string& link() const { return link_; }
    const std::shared_ptr<orv::UILabel>& idLabel() const { return idLabel_; }
    const std::shared_ptr<orv::UILabel>& linkLabel() const { return linkLabel_; }
    const std::shared_ptr<orv::UIButton>& doneButton() const { return doneButton_; }

private:
    int64_t productId_ = 0;
    std::string link_;
    std::shared_ptr<orv::UILabel> idLabel_;
    std::shared_ptr<orv::UILabel> linkLabel_;
    std::shared_ptr<orv::UIButton> doneButton_;
};

class AppStoreHelper : public orv::Object {
    ORV_CLASS(AppStoreHelper, orv::Object)
public:
    static const std::shared_ptr<AppStoreHelper>& sharedInstance();
    // YES when the page was presented; NO when the link was opened instead.
    static bool openAppInfoPage(const std::string& appId);
    // "http://itunes.apple.com/cn/app/id<appId>?mt=8".
    static std::string appInfoUrlOfAppId(const std::string& appId);
    // Closes the page (the top-most presented screen of the key window) and restores the
    // status-bar style saved when it was presented.
    static void closeModal();
    void productViewControllerDidFinish(VXRAppStorePageViewController& page);

    // The screen a presentation starts from: the key window's root and its presented screens
    // to the last; null without a key window.
    static std::shared_ptr<orv::UIViewController> topMostViewController();
};

}  // namespace orv::account
