/*
 * Stores URL templates as a tree with one node per part and answers lookups by walking it.
 * Registration creates the missing nodes and puts the adapter on the last one; a lookup descends
 * as far as the parts match, then climbs to the nearest node with an adapter. That adapter, given
 * the URL and the node's user info, supplies the screen request, from which the registry makes the
 * screen. Templates must therefore be registered before URLs are looked up.
 */
#include "app/VXRUrlCenter.h"

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::app {

std::shared_ptr<VXRUrlCenter> VXRUrlCenter::defaultCenter() {
    return orv::sharedSingleton<VXRUrlCenter>();
}

VXRUrlCenter::VXRUrlCenter() : rootItem_(std::make_shared<VXRUrlCenterItem>()) {}

std::vector<std::string> VXRUrlCenter::subUrl(const std::string& text) const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::string> parts;
    const std::string head = text.substr(0, text.find('?'));
    std::string piece;
    for (char c : head) {
        if (c == ':' || c == '/' || c == '?') {
            if (!piece.empty()) parts.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is collected.
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) parts.push_back(std::move(piece));
    return parts;
}

void VXRUrlCenter::regUrlTemplate(const std::string& urlTemplate,
                                  std::shared_ptr<const VXRUrlAdapterClass> adapterClass,
                                  std::shared_ptr<void> userInfo) {
    ORV_DCHECK_MAIN_THREAD();
    VXRUrlCenterItem* node = rootItem_.get();
    for (const std::string& part : subUrl(urlTemplate)) {
        auto& children = node->childItem();
        auto it = children.find(part);
        if (it == children.end()) {
            auto child = std::make_shared<VXRUrlCenterItem>();
            child->setKey(part);
            child->setParent(node);
            // A node keeps the user info of the template that created it.
            child->setUserInfo(userInfo);
            it = children.emplace(part, std::move(child)).first;
        }
        node = it->second.get();
    }
    // Only the last node gets the adapter; nodes made on the way stay without one unless a
    // template ends there.
    node->setAdapterClass(std::move(adapterClass));
}

std::shared_ptr<VXRUrlCenterItem> VXRUrlCenter::classForUrl(const VXRUrl& url) const {
    ORV_DCHECK_MAIN_THREAD();
    std::shared_ptr<VXRUrlCenterItem> node = rootItem_;
    for (const std::string& part : subUrl(url.URLWithLowercaseScheme().absoluteString())) {
        auto& children = node->childItem();
        auto it = children.find(part);
        if (it == children.end()) break;
        node = it->second;
    }
    for (VXRUrlCenterItem* at = node.get(); at; at = at->parent()) {
        if (at->adapterClass())
            return std::static_pointer_cast<VXRUrlCenterItem>(at->shared_from_this());
    }
    return nullptr;
}

std::shared_ptr<VXRControllerDataItem> VXRUrlCenter::controllerDataForUrl(const VXRUrl& url) const {
    ORV_DCHECK_MAIN_THREAD();
    // The completed text is parsed again so that the host leaves the path; adapters get this full
    // URL, as they count path components.
    VXRUrl full = url.scheme().empty() ? VXRUrl::URLWithString("http://" + url.absoluteString())
                                       : url.URLWithLowercaseScheme();
    auto node = classForUrl(full);
    if (!node || !node->adapterClass() || !node->adapterClass()->controllerDataForUrl) return nullptr;
    return node->adapterClass()->controllerDataForUrl(full, node->userInfo());
}

std::shared_ptr<orv::Object> VXRUrlCenter::controllerForDataItem(
    const std::shared_ptr<VXRControllerDataItem>& item) const {
    ORV_DCHECK_MAIN_THREAD();
    return VXRControllerManager::shareManager()->controllerWithDataItem(item);
}

std::shared_ptr<orv::Object> VXRUrlCenter::controllerForUrl(const VXRUrl& url) const {
    ORV_DCHECK_MAIN_THREAD();
    return controllerForDataItem(controllerDataForUrl(url));
}

bool VXRUrlCenter::canOpenUrl(const VXRUrl& url) const {
    ORV_DCHECK_MAIN_THREAD();
    // A request is enough for a yes, and no screen is made for it. The adapter's own answer is
    // asked only when there is none.
    if (controllerDataForUrl(url)) return true;
    auto node = classForUrl(url);
    if (!node || !node->adapterClass()->canOpenUrl) return false;
    return node->adapterClass()->canOpenUrl(url, node->userInfo());
}

void VXRUrlCenter::openUrlWithoutController(const VXRUrl& url) const {
    ORV_DCHECK_MAIN_THREAD();
    auto node = classForUrl(url);
    if (node && node->adapterClass()->openUrl) node->adapterClass()->openUrl(url, node->userInfo());
}

}  // namespace orv::app
