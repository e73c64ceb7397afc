#pragma once
// The URL center: which native screen, if any, a URL stands for. It keeps a tree of URL
// templates split into parts (scheme, host, port, path segments); each template belongs to an
// adapter class, which turns a matching URL into a screen request of the registry
// (VXRControllerDataItem). The longest registered template that is a prefix of the URL by
// whole parts wins.
//
// Adapters offer the protocol `VXRUrlCenter` (three class operations); a node keeps the
// adapter as a VXRUrlAdapterClass, a table of those operations made from the adapter's static
// member functions.
//
// Schemes are matched in lower case: "ORVIANTA://msgcenter" is the application's own URL as
// much as "orvianta://msgcenter" (the launch and the open-URL handler accept both).
//
// Thread-safety: main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrl.h"
#include "platform/foundation/Object.h"

namespace orv::app {

// The adapter protocol's class operations, bound to one adapter class.
struct VXRUrlAdapterClass {
    using UserInfo = std::shared_ptr<void>;
    std::string name;
    std::function<std::shared_ptr<VXRControllerDataItem>(const VXRUrl&, const UserInfo&)>
        controllerDataForUrl;
    std::function<bool(const VXRUrl&, const UserInfo&)> canOpenUrl;
    std::function<void(const VXRUrl&, const UserInfo&)> openUrl;

    // The table of adapter class T (its static controllerDataForUrl, canOpenUrl and openUrl),
    // one per class.
    template <class T>
    static std::shared_ptr<const VXRUrlAdapterClass> of() {
        static const std::shared_ptr<const VXRUrlAdapterClass> table =
            std::make_shared<const VXRUrlAdapterClass>(VXRUrlAdapterClass{
                T::staticClassName(), &T::controllerDataForUrl, &T::canOpenUrl, &T::openUrl});
        return table;
    }
};

// One node of the template tree.
class VXRUrlCenterItem : public orv::Object {
    ORV_CLASS(VXRUrlCenterItem, orv::Object)
public:
    // The property `class`: the adapter class of the template ending here; null elsewhere.
    const std::shared_ptr<const VXRUrlAdapterClass>& adapterClass() const { return class_; }
    void setAdapterClass(std::shared_ptr<const VXRUrlAdapterClass> c) { class_ = std::move(c); }
    const std::shared_ptr<void>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<void> info) { userInfo_ = std::move(info); }
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    // Not owned: the parent owns its children.
    VXRUrlCenterItem* parent() const { return parent_; }
    void setParent(VXRUrlCenterItem* parent) { parent_ = parent; }
    // Part -> child; empty until the first child.
    std::map<std::string, std::shared_ptr<VXRUrlCenterItem>>& childItem() { return childItem_; }

private:
    std::shared_ptr<const VXRUrlAdapterClass> class_;
    std::shared_ptr<void> userInfo_;
    std::string key_;
    VXRUrlCenterItem* parent_ = nullptr;
    std::map<std::string, std::shared_ptr<VXRUrlCenterItem>> childItem_;
};

class VXRUrlCenter : public orv::Object {
    ORV_CLASS(VXRUrlCenter, orv::Object)
public:
    // The process's center (empty until the adapters register; the frame's registration does
    // that at start-up, see AppFrameRegistration.h).
    static std::shared_ptr<VXRUrlCenter> defaultCenter();

    VXRUrlCenter();

    // The parts of a URL text: the query cut off, split at ":", "/" and "?", empty pieces
    // dropped.
    std::vector<std::string> subUrl(const std::string& text) const;
    void regUrlTemplate(const std::string& urlTemplate,
                        std::shared_ptr<const VXRUrlAdapterClass> adapterClass,
                        std::shared_ptr<void> userInfo = nullptr);
    // The node of the longest matching template (one with an adapter), or null.
    std::shared_ptr<VXRUrlCenterItem> classForUrl(const VXRUrl& url) const;
    // The screen request for the URL; a URL without scheme is read as "http://" + URL.
    std::shared_ptr<VXRControllerDataItem> controllerDataForUrl(const VXRUrl& url) const;
    // A new screen from the registry, or null.
    std::shared_ptr<orv::Object> controllerForDataItem(
        const std::shared_ptr<VXRControllerDataItem>& item) const;
    std::shared_ptr<orv::Object> controllerForUrl(const VXRUrl& url) const;
    bool canOpenUrl(const VXRUrl& url) const;
    void openUrlWithoutController(const VXRUrl& url) const;

    const std::shared_ptr<VXRUrlCenterItem>& rootItem() const { return rootItem_; }

private:
    std::shared_ptr<VXRUrlCenterItem> rootItem_;
};

}  // namespace orv::app
