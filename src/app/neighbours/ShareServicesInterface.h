#pragma once
// The share wrapper as the launch, the open-URL handler and the screens below the account
// layer see it: registering the sharing kit, connecting each sharing service with the
// application's credentials, the styling block for the kit's own screens, the call-back URLs
// of the services, and the share sheet. The wrapper itself
// (KSVShare) lives in the account layer, which installs it here at start-up; the SDK gets the
// same object as its IKSVShare through ksvShare().
//
// Until then a stand-in records what it was asked (the operation's name, no credentials: they
// are secrets), takes no URL and hands the SDK no share object.
//
// Thread-safety: sharedServices()/setSharedServices() any thread; the rest main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Json.h"

namespace orv {
class Object;
class UIImage;
class UIViewController;
}  // namespace orv
namespace orv::sdk { class IKSVShare; }

namespace orv::app {

class ShareServicesInterface {
public:
    // Called with each of the sharing kit's own screens just before it shows.
    using ViewControllerWillShowBlock =
        std::function<void(const std::shared_ptr<orv::UIViewController>& controller)>;

    // (share type, state 1 success / 2 failure / 3 cancelled, the kit's error description)
    using ShareResult = std::function<void(int32_t type, int32_t state, const std::optional<std::string>& error)>;

    virtual ~ShareServicesInterface() = default;

    virtual void registerAppWithKeyOfSharingKit(const std::string& appKey) = 0;
    virtual void connectWeChatWithAppId(const std::string& appId) = 0;
    virtual void connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                            const std::string& redirectUri) = 0;
    virtual void connectQQWithQZoneAppKey(const std::string& appKey) = 0;
    virtual void connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) = 0;
    virtual void connectMail() = 0;
    virtual void connectSMS() = 0;
    virtual void connectTencentWeiboWithAppKey(const std::string& appKey,
                                               const std::string& appSecret,
                                               const std::string& redirectUri) = 0;
    virtual void connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                        const std::string& appSecret) = 0;
    virtual void connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                                  const std::string& consumerSecret) = 0;
    virtual void setBlockViewControllerWillShow(ViewControllerWillShowBlock block) = 0;
    // True when the URL was a call-back of a connected sharing service and has been handled.
    // wxDelegate receives the WeChat call-backs.
    virtual bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                               const orv::Json& annotation,
                               const std::shared_ptr<orv::Object>& wxDelegate) = 0;
    // The object the SDK's client configuration keeps (null for none).
    virtual std::shared_ptr<IKSVShare> ksvShare() = 0;
    // The share sheet of the connected services for the content (an image URL wins over an
    // image); `result` (may be empty) hears each finished attempt.
    virtual void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                           const std::optional<std::string>& imageUrl, const std::string& url,
                           const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                           ShareResult result) = 0;

    // The installed share wrapper, else the stand-in.
    static std::shared_ptr<ShareServicesInterface> sharedServices();
    // Null goes back to a new stand-in.
    static void setSharedServices(std::shared_ptr<ShareServicesInterface> services);
};

class ShareServicesStandIn : public ShareServicesInterface {
public:
    void registerAppWithKeyOfSharingKit(const std::string&) override {
        calls_.push_back("registerAppWithKeyOfSharingKit");
    }
    void connectWeChatWithAppId(const std::string&) override {
        calls_.push_back("connectWeChatWithAppId");
    }
    void connectSinaWeiboWithAppKey(const std::string&, const std::string&,
                                    const std::string&) override {
        calls_.push_back("connectSinaWeiboWithAppKey");
    }
    void connectQQWithQZoneAppKey(const std::string&) override {
        calls_.push_back("connectQQWithQZoneAppKey");
    }
    void connectQZoneWithAppKey(const std::string&, const std::string&) override {
        calls_.push_back("connectQZoneWithAppKey");
    }
    void connectMail() override { calls_.push_back("connectMail"); }
    void connectSMS() override { calls_.push_back("connectSMS"); }
    void connectTencentWeiboWithAppKey(const std::string&, const std::string&,
                                       const std::string&) override {
        calls_.push_back("connectTencentWeiboWithAppKey");
    }
    void connectRenRenWithAppId(const std::string&, const std::string&, const std::string&) override {
        calls_.push_back("connectRenRenWithAppId");
    }
    void connectEvernoteCNWithConsumerKey(const std::string&, const std::string&) override {
        calls_.push_back("connectEvernoteCNWithConsumerKey");
    }
    void setBlockViewControllerWillShow(ViewControllerWillShowBlock block) override {
        calls_.push_back("setBlockViewControllerWillShow");
        willShow_ = std::move(block);
    }
    bool handleOpenURL(const std::string&, const std::string&, const orv::Json&,
                       const std::shared_ptr<orv::Object>&) override {
        calls_.push_back("handleOpenURL");
        return false;
    }
    std::shared_ptr<IKSVShare> ksvShare() override { return nullptr; }
    // No sheet to show: nothing was shared, so no result follows.
    void shareText(const std::string&, const std::shared_ptr<orv::UIImage>&, const std::optional<std::string>&,
                   const std::string&, const std::string&, const std::shared_ptr<orv::UIViewController>&,
                   ShareResult) override {
        calls_.push_back("shareText");
    }

    const std::vector<std::string>& calls() const { return calls_; }
    const ViewControllerWillShowBlock& blockViewControllerWillShow() const { return willShow_; }

private:
    std::vector<std::string> calls_;
    ViewControllerWillShowBlock willShow_;
};

}  // namespace orv::app
