#pragma once
// The screen registry. Every screen that can be opened from outside the screen code (web links,
// application-scheme URLs, push messages, the in-app browser) is registered under a short
// name, a share-jump type number and its class name, with the initialiser that makes it, its
// required and optional parameter keys and aliases for those keys.
//
// A request for a screen is a VXRControllerDataItem (class name, parameters under canonical
// keys, and a data key made of the class name and the required parameters); the registry turns
// a name plus parameters into one, and one into a new screen.
//
// Initialisers. A registered initialiser is an instance operation of the class registry whose
// name is the initialiser's selector text ("initWithBookID:title:") and whose signature is
// VXRInitOperation: the freshly made instance receives its object arguments (null for nil) and
// answers itself, or null when it cannot be made. Screens route their typed C++ initialisers
// through that operation (VXRCallInitialiser), so the registry's hook sees every call: each
// instance made through its registered initialiser, by the registry or by any other code,
// carries the data item that describes it (controllerDataItem()).
//
// Thread-safety: main thread only; shareManager() may be first called from any thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Json.h"

namespace orv::app {

// The object arguments of an initialiser; a null value stands for nil.
using VXRInitArguments = std::vector<orv::Json>;
using VXRInitOperation = std::shared_ptr<orv::Object>(VXRInitArguments);
// The most arguments an initialiser is called with.
inline constexpr size_t kVXRMaxInitArguments = 16;
// Argument `index` as a text (numbers as their text); nothing for nil or a missing argument.
std::optional<std::string> VXRInitArgumentText(const VXRInitArguments& args, size_t index);

// One registration.
class VXRControllerRegistItem : public orv::Object {
    ORV_CLASS(VXRControllerRegistItem, orv::Object)
public:
    VXRControllerRegistItem() = default;
    VXRControllerRegistItem(std::string controllerClass, std::string initSel,
                            std::vector<std::string> requestList,
                            std::vector<std::string> optionList, orv::Json paramDict,
                            std::string controllerDescription);

    const std::string& controllerClass() const { return controllerClass_; }
    const std::string& initSel() const { return initSel_; }
    const std::vector<std::string>& requestList() const { return requestList_; }
    const std::vector<std::string>& optionList() const { return optionList_; }
    // Lower-case key or alias -> canonical key; null when the screen has no keys.
    const orv::Json& paramDict() const;
    const std::string& controllerDescription() const { return controllerDescription_; }
    // The three collections joined by single blanks.
    std::string description() const;

private:
    std::string controllerClass_;
    std::string initSel_;
    std::vector<std::string> requestList_;
    std::vector<std::string> optionList_;
    std::shared_ptr<const orv::Json> paramDict_;
    std::string controllerDescription_;
};

// A request for one screen; immutable.
class VXRControllerDataItem : public orv::Object {
    ORV_CLASS(VXRControllerDataItem, orv::Object)
public:
    VXRControllerDataItem() = default;
    // initWithDict:item: — a null registration gives an item without name and parameters.
    VXRControllerDataItem(orv::Json dict, const VXRControllerRegistItem* item);

    // The class name of the registered screen.
    const std::string& name() const { return name_; }
    // Canonical key -> value (a JSON object).
    const orv::Json& dict() const;
    // The class name, then " key:value," for each required key in registration order.
    const std::string& dataKey() const { return dataKey_; }
    // Equal when `other` is of this item's class (or a subclass) and the data keys are equal;
    // optional parameters take no part.
    bool isEqual(const orv::Object* other) const;
    // "name:%@ dict:%@ dataKey:%@ ".
    std::string description() const;

private:
    std::string name_;
    std::shared_ptr<const orv::Json> dict_;
    std::string dataKey_;
};

bool operator==(const VXRControllerDataItem& a, const VXRControllerDataItem& b);
std::ostream& operator<<(std::ostream& os, const VXRControllerDataItem& item);

// NSObject(VXRControllerManagerRegistered): the data item attached to an object by the
// initialiser hook, or what the object's class answers for the operation "controllerDataItem"
// when it overrides it (screens that describe themselves). Null for none.
std::shared_ptr<VXRControllerDataItem> controllerDataItem(const orv::Object& object);
// The operation's signature, for screens that override it.
using VXRControllerDataItemOperation = std::shared_ptr<VXRControllerDataItem>();
// The attached item only (what the root's operation answers).
std::shared_ptr<VXRControllerDataItem> attachedControllerDataItem(const orv::Object& object);

// Calls the class's current implementation of a registered initialiser on `self` (the hook
// when the class is registered). The typed initialisers of screens end here.
template <class T>
std::shared_ptr<T> VXRCallInitialiser(T& self, const std::string& selector, VXRInitArguments args) {
    auto made = orv::ClassRegistry::instanceImplementation(self.className(), selector)
                    .template callInstance<VXRInitOperation>(self, std::move(args));
    return std::dynamic_pointer_cast<T>(made);
}

// Screens that open with an item in hand answer "initWithItem:" with this signature.
using VXRItemInitOperation = std::shared_ptr<orv::Object>(std::shared_ptr<orv::Object>);
// A new screen of the class made with its "initWithItem:"; null when the class or the
// operation is unknown, or the screen refuses the item.
template <class T>
std::shared_ptr<T> VXRMakeWithItem(const std::string& className, const std::shared_ptr<orv::Object>& item) {
    auto screen = orv::ClassRegistry::create(className);
    if (!screen || !item) return nullptr;
    return std::dynamic_pointer_cast<T>(orv::callOperation<VXRItemInitOperation>(*screen, "initWithItem:", item));
}

class VXRControllerManager : public orv::Object {
    ORV_CLASS(VXRControllerManager, orv::Object)
public:
    // An alias dictionary in its own order: alias -> key.
    using Aliases = std::vector<std::pair<std::string, std::string>>;

    // The registry, made (init, then loadAll) by the first call.
    static std::shared_ptr<VXRControllerManager> shareManager();

    // An empty registry. Make it with std::make_shared: its hooks find it through a weak
    // reference.
    VXRControllerManager() = default;
    // The ten registrations of the application, in order. Every class must be registered with
    // the class registry, with its initialiser, before.
    void loadAll();

    // Registers one screen under each name and under its class name. A class that is missing
    // or lacks the initialiser is a programming error: logged, then std::logic_error with the
    // fixed assertion text.
    void regShareJump(const std::string& controllerClass, const std::vector<std::string>& names,
                      const std::vector<std::string>& requestParams,
                      const std::vector<std::string>& optionParams, const Aliases& paramONameDictionary,
                      const std::string& description);

    // "init", or "initWith" and every required then optional key followed by ":".
    std::string getSELByFunction(const std::vector<std::string>& requestKeys,
                                 const std::vector<std::string>& optionKeys) const;
    // Adds lower-case key -> key for each key (arr:toDict:).
    void arr(const std::vector<std::string>& keys, orv::Json& dict) const;
    // The key dictionary; null without keys.
    orv::Json dictFromReqArr(const std::vector<std::string>& requestKeys,
                             const std::vector<std::string>& optionKeys,
                             const Aliases& transDict) const;
    // Installs the initialiser hook on the class.
    void createFunction(const std::string& selector, const std::string& controllerClass);

    // By positional values: the required keys then the optional keys take the values in turn.
    // Null for too few values.
    std::shared_ptr<VXRControllerDataItem> dataItemWithName(const std::string& name,
                                                            const std::vector<orv::Json>& values) const;
    // By a parameter dictionary (a JSON object): keys are matched without case through the key
    // dictionary. Null for an unknown name or a missing, null or empty required value.
    std::shared_ptr<VXRControllerDataItem> dataItemWithName(const std::string& name,
                                                            const orv::Json& dict) const;
    bool canHandleDataItem(const std::shared_ptr<VXRControllerDataItem>& item) const {
        return item != nullptr;
    }
    // A new screen for the item, or null.
    std::shared_ptr<orv::Object> controllerWithDataItem(
        const std::shared_ptr<VXRControllerDataItem>& item) const;

    // Name (short name, type number, class name) -> registration.
    const std::map<std::string, std::shared_ptr<VXRControllerRegistItem>>& controllerDict() const {
        return controllerDict_;
    }
    std::shared_ptr<VXRControllerRegistItem> registItemForName(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<VXRControllerRegistItem>> controllerDict_;
};

}  // namespace orv::app
