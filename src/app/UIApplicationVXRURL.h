#pragma once
// UIApplication(VXRURL): a small per-scheme action table on the application. A scheme maps to
// an entry naming the class that handles its URLs by action (the URL's host), with a default
// class for actions without their own. openUrl() hands the URL to that class's class
// operation "handleUrl:" (signature VXRHandleUrlOperation).
//
// Thread-safety: main thread only (the table is not locked).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/VXRUrl.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::app {

using VXRHandleUrlOperation = bool(VXRUrl);

class UIApplicationURLSchemeItem : public orv::Object {
    ORV_CLASS(UIApplicationURLSchemeItem, orv::Object)
public:
    const std::string& defaultClass() const { return defaultClass_; }
    // Action -> class name.
    const std::map<std::string, std::string>& actionClasses() const { return actionClasses_; }
    // A missing action sets the default class.
    void setClass(const std::string& className, const std::optional<std::string>& action);
    // The class of a non-empty registered action, else the default class.
    std::string getClassWithAction(const std::string& action) const;

private:
    std::string defaultClass_;
    std::map<std::string, std::string> actionClasses_;
};

class UIApplicationVXRURL {
public:
    // No action: the class becomes the scheme's default; otherwise each action maps to it.
    static void registerClass(const std::string& className, const std::string& scheme,
                              const std::vector<std::string>& actions);
    // The handling class's answer, or NO when the scheme or action has no class.
    static bool openUrl(const VXRUrl& url);
    // The scheme's entry, or null.
    static std::shared_ptr<UIApplicationURLSchemeItem> itemForScheme(const std::string& scheme);
};

}  // namespace orv::app
