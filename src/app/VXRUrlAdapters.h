#pragma once
// The URL center's adapters (each offers the adapter protocol as static member functions):
//  - VXRWebUrlAdapter: pages of the service's web sites that have a native screen;
//  - VXRControllerUrlAdapter: the share-jump page, whose query names a registered screen;
//  - VXRControllerHoldUrlAdapter: URLs of the application's own scheme;
//  - VXRAppStoreUrlAdapter: answers nothing and registers no template.
// load() of each registers its templates with the default center; the frame's registration
// calls them once, in the order web, share jump, application scheme.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "app/Namespace.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrl.h"
#include "platform/foundation/Object.h"

namespace orv::app {

// The application's URL scheme.
inline constexpr const char* kVXRAppUrlScheme = "orvianta";
// The service's web sites.
inline constexpr const char* kVXRMainSiteHost = "www.orvianta.com";
inline constexpr const char* kVXRMobileSiteHost = "m.orvianta.com";
inline constexpr const char* kVXRTravelNoteMobileSiteHost = "n.orvianta.com";
// The share-jump page is also served under the service's second domain.
inline constexpr const char* kVXRMainSiteSecondDomainHost = "www.orvianta.cn";
inline constexpr const char* kVXRMobileSiteSecondDomainHost = "m.orvianta.cn";

// What a share-jump or application-scheme URL names: the registry name and the parameters.
class VXRControllerUrlAdapterItem : public orv::Object {
    ORV_CLASS(VXRControllerUrlAdapterItem, orv::Object)
public:
    VXRControllerUrlAdapterItem() = default;
    VXRControllerUrlAdapterItem(std::string name, orv::Json dict);
    const std::string& name() const { return name_; }
    // A JSON object (possibly empty).
    const orv::Json& dict() const;

private:
    std::string name_;
    std::shared_ptr<const orv::Json> dict_;
};

class VXRWebUrlAdapter : public orv::Object {
    ORV_CLASS(VXRWebUrlAdapter, orv::Object)
public:
    static void load();
    // Calls the template's mapping block (the user info) with the URL.
    static std::shared_ptr<VXRControllerDataItem> controllerDataForUrl(
        const VXRUrl& url, const std::shared_ptr<void>& userInfo);
    static bool canOpenUrl(const VXRUrl&, const std::shared_ptr<void>&) { return false; }
    static void openUrl(const VXRUrl&, const std::shared_ptr<void>&) {}
};

class VXRControllerUrlAdapter : public orv::Object {
    ORV_CLASS(VXRControllerUrlAdapter, orv::Object)
public:
    static void load();
    // The name from "type" (else "share_type"), the other query pairs as parameters; null
    // without a name.
    static std::shared_ptr<VXRControllerUrlAdapterItem> nameAndParamWithUrl(const VXRUrl& url);
    static std::shared_ptr<VXRControllerDataItem> controllerDataForUrl(
        const VXRUrl& url, const std::shared_ptr<void>& userInfo);
    static bool canOpenUrl(const VXRUrl&, const std::shared_ptr<void>&) { return false; }
    static void openUrl(const VXRUrl&, const std::shared_ptr<void>&) {}
};

class VXRControllerHoldUrlAdapter : public orv::Object {
    ORV_CLASS(VXRControllerHoldUrlAdapter, orv::Object)
public:
    static void load();
    // The name from the last path component (the host when the path is empty), the query as
    // parameters; null without a name.
    static std::shared_ptr<VXRControllerUrlAdapterItem> nameAndParamWithUrl(const VXRUrl& url);
    static std::shared_ptr<VXRControllerDataItem> controllerDataForUrl(
        const VXRUrl& url, const std::shared_ptr<void>& userInfo);
    static bool canOpenUrl(const VXRUrl&, const std::shared_ptr<void>&) { return false; }
    static void openUrl(const VXRUrl&, const std::shared_ptr<void>&) {}
};

class VXRAppStoreUrlAdapter : public orv::Object {
    ORV_CLASS(VXRAppStoreUrlAdapter, orv::Object)
public:
    static std::shared_ptr<VXRControllerDataItem> controllerDataForUrl(
        const VXRUrl&, const std::shared_ptr<void>&) {
        return nullptr;
    }
    static bool canOpenUrl(const VXRUrl&, const std::shared_ptr<void>&) { return false; }
    static void openUrl(const VXRUrl&, const std::shared_ptr<void>&) {}
};

}  // namespace orv::app
