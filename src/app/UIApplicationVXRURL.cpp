/*
 * Routes a URL to a handler class through a table from scheme to an item, which maps actions to
 * class names and holds one default. Registration fills the table; openUrl looks up the scheme,
 * then the action, and calls the chosen class by name, returning its answer.
 */
#include "app/UIApplicationVXRURL.h"

#include "platform/foundation/JsonValue.h"

#include <map>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::app {

namespace {

std::map<std::string, std::shared_ptr<UIApplicationURLSchemeItem>>& schemeTable() {
    static std::map<std::string, std::shared_ptr<UIApplicationURLSchemeItem>> table;
    return table;
}

}  // namespace

void UIApplicationURLSchemeItem::setClass(const std::string& className,
                                          const std::optional<std::string>& action) {
    ORV_DCHECK_MAIN_THREAD();
    if (!action) defaultClass_ = className;
    else actionClasses_[*action] = className;
}

std::string UIApplicationURLSchemeItem::getClassWithAction(const std::string& action) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!action.empty()) {
        auto it = actionClasses_.find(action);
        // An unregistered action, or one registered with an empty class name, falls through to the
        // default, itself empty if none was set.
        if (it != actionClasses_.end() && !it->second.empty()) return it->second;
    }
    return defaultClass_;
}

void UIApplicationVXRURL::registerClass(const std::string& className, const std::string& scheme,
                                        const std::vector<std::string>& actions) {
    // Repeated calls for a scheme extend the same item; a later class replaces an earlier one for
    // the same action.
    auto& entry = schemeTable()[scheme];
    if (!entry) entry = std::make_shared<UIApplicationURLSchemeItem>();
    if (actions.empty()) entry->setClass(className, std::nullopt);
    for (const std::string& action : actions) entry->setClass(className, action);
}

bool UIApplicationVXRURL::openUrl(const VXRUrl& url) {
    auto entry = itemForScheme(url.scheme());
    if (!entry) return false;
    const std::string className = entry->getClassWithAction(url.action());
    if (className.empty()) return false;
    return orv::callClassOperation<VXRHandleUrlOperation>(className, "handleUrl:", url);
}

std::shared_ptr<UIApplicationURLSchemeItem> UIApplicationVXRURL::itemForScheme(
    const std::string& scheme) {
    auto& table = schemeTable();
    // Using find rather than operator[] leaves no null entry behind for an unknown scheme.
    auto it = table.find(scheme);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace orv::app
