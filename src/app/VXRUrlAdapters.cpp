/*
 * Turns URLs into screen requests in two ways. Web pages are matched by mapping blocks, built once
 * in load() and handed to the URL center as user info, which the center passes back with a
 * matching URL. Share-jump and application-scheme URLs need no block, because the URL itself names
 * the screen; it is first read into a name and parameters and then put to the registry. A null
 * result at any step means that the URL has no native screen.
 */
#include "app/VXRUrlAdapters.h"

#include "platform/foundation/JsonValue.h"

#include <functional>
#include <vector>

#include "app/VXRUrlCenter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"

namespace orv::app {

namespace {

using MappingBlock = std::function<std::shared_ptr<VXRControllerDataItem>(const VXRUrl&)>;

// A missing query and a bare "?" both count as no parameters, since neither yields a non-empty
// object.
bool hasQueryParameters(const VXRUrl& url) {
    orv::Json query = url.queryDict();
    return query.is_object() && !query.empty();
}

// The last path component without its extension, when it reads as a number of at least 1.
std::optional<std::string> identifierFromLastComponent(const VXRUrl& url) {
    // "10186.html" gives "10186". Only the last extension is cut, and a leading dot is not taken
    // for one, so ".html" stays whole and is left to the number test.
    std::string last = url.lastPathComponent();
    if (auto dot = last.rfind('.'); dot != std::string::npos && dot > 0) last.erase(dot);
    // The number is used only for the test; the identifier goes on as text. "/" is what a bare
    // root path has as its last component.
    if (last.empty() || last == "/" || orv::intValue(last) < 1) return std::nullopt;
    return last;
}

std::optional<std::string> identifierFromQuery(const VXRUrl& url) {
    orv::Json query = url.queryDict();
    if (!query.is_object()) return std::nullopt;
    auto it = query.find("id");
    // The type is checked first because get<std::string>() throws on a JSON value that is not a
    // string.
    if (it == query.end() || !it->is_string()) return std::nullopt;
    const std::string id = it->get<std::string>();
    if (id.empty() || orv::intValue(id) < 1) return std::nullopt;
    return id;
}

enum class IdSource { LastComponent, Query };

// One mapping block per row shape of the web templates.
std::shared_ptr<void> mapping(size_t components, bool noQuery, IdSource source,
                              std::string screenClass) {
    // The lambda copies all it uses, including this shared pointer, so the block stays valid after
    // load() returns and keeps the registry alive.
    auto registry = VXRControllerManager::shareManager();
    auto block = std::make_shared<MappingBlock>(
        [=](const VXRUrl& url) -> std::shared_ptr<VXRControllerDataItem> {
            // The count includes the root "/": "/i/10186.html" has three components, "/", "i" and
            // "10186.html". The center matches by prefix only, so this test is what turns away
            // deeper or shorter paths.
            if (url.pathComponents().size() != components) return nullptr;
            if (noQuery && hasQueryParameters(url)) return nullptr;
            auto id = source == IdSource::Query ? identifierFromQuery(url)
                                                : identifierFromLastComponent(url);
            if (!id) return nullptr;
            return registry->dataItemWithName(screenClass, std::vector<orv::Json>{*id});
        });
    // The block's type is erased here, and VXRWebUrlAdapter::controllerDataForUrl casts it back to
    // MappingBlock. The two must name the same type, as nothing checks the cast.
    return block;
}

// The registry's request for what a share-jump or application-scheme URL names.
std::shared_ptr<VXRControllerDataItem> registryRequest(
    const std::shared_ptr<VXRControllerUrlAdapterItem>& named) {
    if (!named) return nullptr;
    return VXRControllerManager::shareManager()->dataItemWithName(named->name(), named->dict());
}

std::string http(const char* host, const char* path) {
    return std::string("http://") + host + path;
}

}  // namespace

// Anything but a JSON object is replaced by an empty one, so readers of dict() can rely on an
// object.
VXRControllerUrlAdapterItem::VXRControllerUrlAdapterItem(std::string name, orv::Json dict)
    : name_(std::move(name)),
      dict_(std::make_shared<const orv::Json>(dict.is_object() ? std::move(dict)
                                                               : orv::Json::object())) {}

// A default-constructed item has no dictionary, so a static empty object stands in; being static,
// it can be returned by reference.
const orv::Json& VXRControllerUrlAdapterItem::dict() const {
    ORV_DCHECK_MAIN_THREAD();
    static const orv::Json empty = orv::Json::object();
    return dict_ ? *dict_ : empty;
}

void VXRWebUrlAdapter::load() {
    auto center = VXRUrlCenter::defaultCenter();
    auto adapter = VXRUrlAdapterClass::of<VXRWebUrlAdapter>();
    const char* main = kVXRMainSiteHost;
    const char* mobile = kVXRMobileSiteHost;
    const char* notes = kVXRTravelNoteMobileSiteHost;

    // The two destination blocks differ only in depth: "/mdd/10186.html" has three components,
    // "/travel-scenic-spot/kestrova/10186.html" has four. Both, like the travel note block, refuse
    // URLs with query parameters; the POI and sale blocks accept them.
    auto destination3 = mapping(3, true, IdSource::LastComponent, "VXRDestinationViewController");
    auto destination4 = mapping(4, true, IdSource::LastComponent, "VXRDestinationViewController");
    auto travelNote = mapping(3, true, IdSource::LastComponent, "VXRTravelNoteBrowserController");
    auto poiByPath = mapping(3, false, IdSource::LastComponent, "VXRPOIDetailViewController");
    auto poiByQuery = mapping(3, false, IdSource::Query, "VXRPOIDetailViewController");
    auto saleByPath = mapping(3, false, IdSource::LastComponent, "VXRSaleBrowserController");
    auto saleByQuery = mapping(3, false, IdSource::Query, "VXRSaleBrowserController");

    // A node keeps the user info of the template that created it, so where one template is a
    // prefix of another on the same host, the shorter must be registered first to get its own
    // block.
    center->regUrlTemplate(http(mobile, "/mdd"), adapter, destination3);
    center->regUrlTemplate(http(notes, "/mdd"), adapter, destination3);
    for (const char* host : {mobile, notes, main})
        center->regUrlTemplate(http(host, "/travel-scenic-spot/kestrova"), adapter, destination4);
    // The trailing slash has no effect, because the center drops empty parts: "/i/" and "/i" are
    // the same template.
    for (const char* host : {mobile, notes, main})
        center->regUrlTemplate(http(host, "/i/"), adapter, travelNote);
    center->regUrlTemplate(http(notes, "/hotel"), adapter, poiByPath);
    center->regUrlTemplate(http(mobile, "/hotel"), adapter, poiByPath);
    center->regUrlTemplate(http(notes, "/gl/poi.php"), adapter, poiByQuery);
    center->regUrlTemplate(http(mobile, "/gl/poi.php"), adapter, poiByQuery);
    center->regUrlTemplate(http(main, "/hotel"), adapter, poiByPath);
    center->regUrlTemplate(http(main, "/poi"), adapter, poiByPath);
    center->regUrlTemplate(http(main, "/sales/"), adapter, saleByPath);
    center->regUrlTemplate(http(mobile, "/sales/info.php"), adapter, saleByQuery);
    center->regUrlTemplate(http(notes, "/sales/info.php"), adapter, saleByQuery);
}

std::shared_ptr<VXRControllerDataItem> VXRWebUrlAdapter::controllerDataForUrl(
    const VXRUrl& url, const std::shared_ptr<void>& userInfo) {
    if (!userInfo) return nullptr;
    // The cast yields a temporary pointer, but the reference outlives it safely because userInfo
    // still owns the block during the call.
    const auto& block = *std::static_pointer_cast<MappingBlock>(userInfo);
    return block ? block(url) : nullptr;
}

void VXRControllerUrlAdapter::load() {
    auto center = VXRUrlCenter::defaultCenter();
    auto adapter = VXRUrlAdapterClass::of<VXRControllerUrlAdapter>();
    center->regUrlTemplate(http(kVXRMainSiteHost, "/mobile/public/sharejump.php"), adapter);
    center->regUrlTemplate(http(kVXRMainSiteSecondDomainHost, "/mobile/public/sharejump.php"), adapter);
    center->regUrlTemplate(http(kVXRMobileSiteHost, "/nb/public/sharejump.php"), adapter);
    center->regUrlTemplate(http(kVXRMobileSiteSecondDomainHost, "/nb/public/sharejump.php"), adapter);
}

// "type=a&share_type=b" gives the name "a" and leaves share_type among the parameters, because
// only the key that supplied the name is removed. An empty or non-text "type" falls through to
// "share_type".
std::shared_ptr<VXRControllerUrlAdapterItem> VXRControllerUrlAdapter::nameAndParamWithUrl(
    const VXRUrl& url) {
    orv::Json params = url.queryDict();
    if (!params.is_object()) params = orv::Json::object();
    std::string name;
    for (const char* key : {"type", "share_type"}) {
        auto it = params.find(key);
        if (it != params.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            name = it->get<std::string>();
            params.erase(key);
            // Leaving the loop here keeps the second key from replacing the name already found.
            break;
        }
    }
    if (name.empty()) return nullptr;
    return std::make_shared<VXRControllerUrlAdapterItem>(std::move(name), std::move(params));
}

std::shared_ptr<VXRControllerDataItem> VXRControllerUrlAdapter::controllerDataForUrl(
    const VXRUrl& url, const std::shared_ptr<void>&) {
    return registryRequest(nameAndParamWithUrl(url));
}

// The template is the scheme alone, a single part, so a URL of this scheme matches whatever its
// host and path are.
void VXRControllerHoldUrlAdapter::load() {
    VXRUrlCenter::defaultCenter()->regUrlTemplate(kVXRAppUrlScheme,
                                                  VXRUrlAdapterClass::of<VXRControllerHoldUrlAdapter>());
}

std::shared_ptr<VXRControllerUrlAdapterItem> VXRControllerHoldUrlAdapter::nameAndParamWithUrl(
    const VXRUrl& url) {
    std::string name = url.path().empty() ? url.host() : url.lastPathComponent();
    if (name.empty()) return nullptr;
    orv::Json params = url.queryDict();
    if (!params.is_object()) params = orv::Json::object();
    return std::make_shared<VXRControllerUrlAdapterItem>(std::move(name), std::move(params));
}

std::shared_ptr<VXRControllerDataItem> VXRControllerHoldUrlAdapter::controllerDataForUrl(
    const VXRUrl& url, const std::shared_ptr<void>&) {
    return registryRequest(nameAndParamWithUrl(url));
}

}  // namespace orv::app
