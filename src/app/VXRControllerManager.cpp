/*
 * Maps short names and class names to screen classes and builds screens from JSON parameters.
 * Registration derives an initialiser selector from the parameter names, checks that the class has
 * it, builds a table from lowercase keys and aliases to the real names, and hooks the initialiser.
 * Building runs the other way: dataItemWithName turns a name and values into a data item, and
 * controllerWithDataItem lays those values out in selector order and calls the hooked initialiser.
 * The hook attaches a data item to the screen it made, and items compare by class and required
 * values. Lookups find nothing until loadAll has filled the table.
 */
#include "app/VXRControllerManager.h"

#include "platform/foundation/JsonValue.h"

#include <sstream>
#include <stdexcept>

#include "app/VXRMethodReplacement.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"

namespace orv::app {

namespace {

const char kManagerTag[] = "VXRControllerManager";
// The private key of the attached data item (its address is the key).
const char kControllerDataItemKey = 0;

std::string joinedForDescription(const std::vector<std::string>& list) {
    return orv::Json(list).dump();
}

// A value as the data key shows it.
std::string valueText(const orv::Json* value) {
    // A missing key and an explicit JSON null give the same text, so a data key does not tell them
    // apart.
    if (!value || value->is_null()) return "(null)";
    // Strings go in without JSON quotes; a value with no string reading falls back to its JSON
    // text.
    if (value->is_string()) return value->get<std::string>();
    if (auto reading = orv::stringReading(*value)) return *reading;
    return value->dump();
}

// Zero, false and empty containers count as present; a missing value, null and the empty string do
// not.
bool isPresentValue(const orv::Json* value) {
    if (!value || value->is_null()) return false;
    if (value->is_string()) return !value->get_ref<const std::string&>().empty();
    return true;
}

const orv::Json& emptyObject() {
    static const orv::Json empty = orv::Json::object();
    return empty;
}

}  // namespace

std::optional<std::string> VXRInitArgumentText(const VXRInitArguments& args, size_t index) {
    // An index past the end reads like a null argument, so an initialiser may be called with fewer
    // arguments than it has parameters.
    if (index >= args.size() || args[index].is_null()) return std::nullopt;
    return orv::stringReading(args[index]);
}

// ---- VXRControllerRegistItem ----------------------------------------------------------------

VXRControllerRegistItem::VXRControllerRegistItem(std::string controllerClass, std::string initSel,
                                                 std::vector<std::string> requestList,
                                                 std::vector<std::string> optionList,
                                                 orv::Json paramDict,
                                                 std::string controllerDescription)
    : controllerClass_(std::move(controllerClass)),
      initSel_(std::move(initSel)),
      requestList_(std::move(requestList)),
      optionList_(std::move(optionList)),
      paramDict_(std::make_shared<const orv::Json>(std::move(paramDict))),
      controllerDescription_(std::move(controllerDescription)) {}

const orv::Json& VXRControllerRegistItem::paramDict() const {
    ORV_DCHECK_MAIN_THREAD();
    // A default Json is null, not an object, and registrations without parameters hold such a null
    // too, so callers test is_object before looking up keys.
    static const orv::Json none;
    return paramDict_ ? *paramDict_ : none;
}

std::string VXRControllerRegistItem::description() const {
    ORV_DCHECK_MAIN_THREAD();
    return joinedForDescription(requestList_) + " " + joinedForDescription(optionList_) + " " +
           paramDict().dump();
}

// ---- VXRControllerDataItem ------------------------------------------------------------------

VXRControllerDataItem::VXRControllerDataItem(orv::Json dict, const VXRControllerRegistItem* item)
    : dict_(std::make_shared<const orv::Json>(dict.is_object() ? std::move(dict)
                                                               : orv::Json::object())) {
    // Without a registration the name and data key stay empty, so such items compare equal to each
    // other whatever their dict holds.
    if (!item) return;
    name_ = item->controllerClass();
    dataKey_ = name_;
    // Only required parameters enter the key, in registration order, so optional ones never affect
    // equality. For VXRDestinationHotPoiViewController with MddID "5" and poiType "1" the key
    // becomes "VXRDestinationHotPoiViewController MddID:5, poiType:1,".
    for (const std::string& key : item->requestList()) {
        auto it = dict_->find(key);
        dataKey_ += " " + key + ":" + valueText(it == dict_->end() ? nullptr : &*it) + ",";
    }
}

const orv::Json& VXRControllerDataItem::dict() const {
    ORV_DCHECK_MAIN_THREAD();
    return dict_ ? *dict_ : emptyObject();
}

bool VXRControllerDataItem::isEqual(const orv::Object* other) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!other || !other->isKindOfClass(className())) return false;
    auto* item = dynamic_cast<const VXRControllerDataItem*>(other);
    // The key starts with the class name, so equal parameters on two different screen classes do
    // not match.
    return item && item->dataKey_ == dataKey_;
}

std::string VXRControllerDataItem::description() const {
    ORV_DCHECK_MAIN_THREAD();
    return "name:" + name_ + " dict:" + dict().dump() + " dataKey:" + dataKey_ + " ";
}

bool operator==(const VXRControllerDataItem& a, const VXRControllerDataItem& b) {
    return a.isEqual(&b);
}

std::ostream& operator<<(std::ostream& os, const VXRControllerDataItem& item) {
    return os << item.description();
}

std::shared_ptr<VXRControllerDataItem> attachedControllerDataItem(const orv::Object& object) {
    return object.getAssociativeValue<VXRControllerDataItem>(&kControllerDataItemKey);
}

std::shared_ptr<VXRControllerDataItem> controllerDataItem(const orv::Object& object) {
    // A class that registers its own controllerDataItem method takes precedence over the item the
    // initialiser hook attached.
    auto own = orv::ClassRegistry::instanceImplementation(object.className(), "controllerDataItem");
    if (own)
        return own.callInstance<VXRControllerDataItemOperation>(const_cast<orv::Object&>(object));
    return attachedControllerDataItem(object);
}

// ---- VXRControllerManager -------------------------------------------------------------------

std::shared_ptr<VXRControllerManager> VXRControllerManager::shareManager() {
    return orv::sharedSingleton<VXRControllerManager>([] {
        // The manager must be owned by a shared_ptr before loadAll runs: createFunction takes
        // weak_from_this, which would be empty if the loading happened in the constructor.
        auto manager = std::make_shared<VXRControllerManager>();
        manager->loadAll();
        return manager;
    });
}

void VXRControllerManager::loadAll() {
    ORV_DCHECK_MAIN_THREAD();
    // The order inside the required and optional lists is part of the contract: it forms the
    // selector and the argument positions, so it has to match the initialiser the class offers.
    regShareJump("VXRCityChapterViewController", {"read", "1"}, {"BookID"}, {"title"},
                 {{"id", "BookID"}, {"name", "title"}, {"bookname", "title"}}, "攻略阅读页");
    // Alias targets are matched without regard to ASCII case: topicID finds the parameter TopicId,
    // so an incoming id of 7 is passed on as TopicId 7.
    regShareJump("VXRTopicDetailViewController", {"topic", "2"}, {"TopicId"}, {"title", "topicImg"},
                 {{"id", "topicID"}, {"img", "topicImg"}}, "专题详细页");
    regShareJump("VXRPOIDetailViewController", {"poi", "3"}, {"POIID"}, {"BookID", "FromPage"},
                 {{"id", "POIID"}}, "poi详情");
    regShareJump("VXRBookListForMDDViewController", {"mddbooks", "5"}, {"MddId"}, {"title"},
                 {{"id", "mddid"}, {"mddName", "title"}}, "目的地攻略列表");
    regShareJump("VXRMessageCenterViewController", {"msgcenter", "6"}, {}, {}, {}, "消息中心");
    regShareJump("VXRTravelNoteBrowserController", {"travelnote", "7"}, {"Id"}, {}, {}, "游记终页");
    regShareJump("VXRSaleBrowserController", {"sale", "9"}, {"Id"}, {}, {}, "特价详情页");
    regShareJump("VXRDestinationViewController", {"mdd", "10"}, {"Id"}, {"title"}, {}, "目的地首页");
    regShareJump("VXRDestinationNotesViewController", {"notes", "11"}, {"MddID"}, {"MddName"},
                 {{"id", "MddID"}, {"title", "MddName"}}, "目的地游记");
    regShareJump("VXRDestinationHotPoiViewController", {"pois", "12"}, {"MddID", "poiType"},
                 {"MddName"},
                 {{"type_id", "poiType"}, {"id", "MddID"}, {"title", "MddName"}, {"name", "MddName"}},
                 "目的地poi列表");
}

void VXRControllerManager::regShareJump(const std::string& controllerClass,
                                        const std::vector<std::string>& names,
                                        const std::vector<std::string>& requestParams,
                                        const std::vector<std::string>& optionParams,
                                        const Aliases& paramONameDictionary,
                                        const std::string& description) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string selector = getSELByFunction(requestParams, optionParams);
    // Checked before the table or the class is touched, so a failed registration leaves neither
    // half done. The exception passes through loadAll, which stops the remaining registrations.
    if (!orv::ClassRegistry::classExists(controllerClass) ||
        !orv::ClassRegistry::instanceImplementation(controllerClass, selector)) {
        orv::logError(kManagerTag, "shareJump注册失败  没有找到 类" + controllerClass + " 方法" + selector);
        throw std::logic_error(
            "-[VXRControllerManager "
            "regShareJump:forShortNames:requestParams:optionParams:paramONameDictionary:"
            "description:] VXRControllerManager:324 0");
    }
    auto item = std::make_shared<VXRControllerRegistItem>(
        controllerClass, selector, requestParams, optionParams,
        dictFromReqArr(requestParams, optionParams, paramONameDictionary), description);
    // All names share one registration object; a name used again by a later registration points to
    // the later one.
    for (const std::string& name : names) controllerDict_[name] = item;
    // The class name has to be a key as well: the initialiser hook looks up by className() and
    // controllerWithDataItem by the item's name, which is the class name.
    controllerDict_[controllerClass] = item;
    createFunction(selector, controllerClass);
}

std::string VXRControllerManager::getSELByFunction(const std::vector<std::string>& requestKeys,
                                                   const std::vector<std::string>& optionKeys) const {
    ORV_DCHECK_MAIN_THREAD();
    if (requestKeys.empty() && optionKeys.empty()) return "init";
    // Required keys come first, then optional ones, each followed by a colon: {MddID, poiType} and
    // {MddName} give "initWithMddID:poiType:MddName:". The spelling of the keys goes in unchanged,
    // so it must match the method name exactly.
    std::string selector = "initWith";
    for (const std::string& key : requestKeys) selector += key + ":";
    for (const std::string& key : optionKeys) selector += key + ":";
    return selector;
}

void VXRControllerManager::arr(const std::vector<std::string>& keys, orv::Json& dict) const {
    ORV_DCHECK_MAIN_THREAD();
    for (const std::string& key : keys) {
        // The lowercase form is the lookup key and the registered spelling the value, so callers
        // may write parameter names in any ASCII case. Of two keys that differ only in case, the
        // later one wins after the warning.
        const std::string lower = orv::asciiLowercase(key);
        if (dict.contains(lower)) orv::logWarning(kManagerTag, "key：" + key + " 重复");
        dict[lower] = key;
    }
}

orv::Json VXRControllerManager::dictFromReqArr(const std::vector<std::string>& requestKeys,
                                               const std::vector<std::string>& optionKeys,
                                               const Aliases& transDict) const {
    ORV_DCHECK_MAIN_THREAD();
    // Without parameters the result is null and aliases are dropped, as they would have nothing to
    // point to.
    if (requestKeys.empty() && optionKeys.empty()) return orv::Json();
    orv::Json dict = orv::Json::object();
    arr(requestKeys, dict);
    arr(optionKeys, dict);
    for (const auto& [alias, target] : transDict) {
        // An alias is stored with the registered spelling, not with the target as written in the
        // alias list. One whose target is no known key is skipped silently.
        auto canonical = dict.find(orv::asciiLowercase(target));
        if (canonical == dict.end() || !canonical->is_string() ||
            canonical->get_ref<const std::string&>().empty())
            continue;
        const std::string key = canonical->get<std::string>();
        const std::string lowerAlias = orv::asciiLowercase(alias);
        auto existing = dict.find(lowerAlias);
        // Repeating the same mapping is harmless and not reported; a different one is reported and
        // then replaced.
        if (existing != dict.end() && *existing != key)
            orv::logWarning(kManagerTag, "key:" + lowerAlias + " 重复");
        dict[lowerAlias] = key;
    }
    return dict;
}

void VXRControllerManager::createFunction(const std::string& selector,
                                          const std::string& controllerClass) {
    ORV_DCHECK_MAIN_THREAD();
    // The hook lives in the class registry, so it holds the manager weakly. With the manager gone,
    // the initialiser still runs but no data item is attached.
    std::weak_ptr<orv::Object> weakManager = weak_from_this();
    // The original initialiser is known only once the replacement below returns it, yet the hook
    // has to exist before that. Both therefore share this holder, which is filled right after the
    // replacement.
    auto previous = std::make_shared<orv::Implementation>();
    auto hook = orv::Implementation::forInstance<VXRInitOperation>(
        [weakManager, previous](orv::Object& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            auto manager = std::static_pointer_cast<VXRControllerManager>(weakManager.lock());
            // Looked up by the object's own class, not by the hooked one, so a subclass that
            // inherits the initialiser finds a registration only under its own name.
            auto registration = manager ? manager->registItemForName(self.className()) : nullptr;
            if (args.size() > kVXRMaxInitArguments) args.resize(kVXRMaxInitArguments);
            // Every argument goes on to the initialiser, also for a class that is not
            // registered itself (a subclass made through its parent's initialiser), so that
            // such a screen is not made from missing values; only the data item needs the
            // registration.
            const VXRInitArguments required =
                registration
                    ? VXRInitArguments(args.begin(),
                                       args.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                          args.size(), registration->requestList().size())))
                    : VXRInitArguments();
            // The arguments are moved away here, which is why the required ones were copied out
            // before. The copy is limited by std::min, so a call with too few arguments does not
            // read past the end.
            std::shared_ptr<orv::Object> result = previous->callInstance<VXRInitOperation>(self, std::move(args));
            const size_t keyCount = registration ? registration->requestList().size() +
                                                       registration->optionList().size()
                                                 : 0;
            // Nothing is attached when the initialiser returned null or the class is registered
            // without parameters, such as VXRMessageCenterViewController.
            if (result && keyCount != 0) {
                orv::Json dict = orv::Json::object();
                // Optional arguments are not recorded in the attached item. Null ones are left
                // out, and the data key then shows them as "(null)".
                for (size_t i = 0; i < required.size(); ++i)
                    if (!required[i].is_null()) dict[registration->requestList()[i]] = required[i];
                // Attached to the object the initialiser returned, which need not be the one it
                // was called on.
                result->setRetainNonatomicProperty(
                    std::make_shared<VXRControllerDataItem>(std::move(dict), registration.get()),
                    &kControllerDataItemKey);
            }
            return result;
        });
    *previous = VXRReplaceInstanceMethod(controllerClass, selector, hook);
    // Keeps the original initialiser reachable on the class under the prefixed selector.
    orv::ClassRegistry::addInstanceImplementation(controllerClass,
                                                  "ControllerManagerHooked_" + selector, *previous);
}

std::shared_ptr<VXRControllerRegistItem> VXRControllerManager::registItemForName(
    const std::string& name) const {
    ORV_DCHECK_MAIN_THREAD();
    auto it = controllerDict_.find(name);
    return it == controllerDict_.end() ? nullptr : it->second;
}

std::shared_ptr<VXRControllerDataItem> VXRControllerManager::dataItemWithName(
    const std::string& name, const std::vector<orv::Json>& values) const {
    ORV_DCHECK_MAIN_THREAD();
    auto registration = registItemForName(name);
    // An unknown name requires nothing, so this overload returns an item with an empty name,
    // whereas the overload taking a dict returns null. controllerWithDataItem finds no
    // registration for such an item and returns null.
    const size_t required = registration ? registration->requestList().size() : 0;
    if (values.size() < required) return nullptr;
    orv::Json dict = orv::Json::object();
    if (registration) {
        std::vector<std::string> keys = registration->requestList();
        keys.insert(keys.end(), registration->optionList().begin(), registration->optionList().end());
        // Values are matched by position, required keys before optional ones. Missing optional
        // values are simply left out and surplus values are ignored.
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i) dict[keys[i]] = values[i];
    }
    return std::make_shared<VXRControllerDataItem>(std::move(dict), registration.get());
}

std::shared_ptr<VXRControllerDataItem> VXRControllerManager::dataItemWithName(
    const std::string& name, const orv::Json& dict) const {
    ORV_DCHECK_MAIN_THREAD();
    auto registration = registItemForName(name);
    if (!registration) return nullptr;
    orv::Json translated = orv::Json::object();
    if (dict.is_object()) {
        const orv::Json& keys = registration->paramDict();
        for (const auto& [key, value] : dict.items()) {
            const std::string lower = orv::asciiLowercase(key);
            // The paramDict of a screen without parameters is null, so its keys stay in lowercase.
            auto canonical = keys.is_object() ? keys.find(lower) : keys.end();
            // Known keys and aliases become the registered spelling, unknown keys are kept in
            // lowercase. For "poi", {"ID": "7"} is looked up as id and becomes {"POIID": "7"}. If
            // two incoming keys lead to the same name, the one visited later wins.
            translated[canonical != keys.end() ? canonical->get<std::string>() : lower] = value;
        }
    }
    // Checked after translation, so a required parameter may arrive under an alias. One that is
    // missing, null or empty rejects the whole request.
    for (const std::string& key : registration->requestList()) {
        auto it = translated.find(key);
        if (!isPresentValue(it == translated.end() ? nullptr : &*it)) return nullptr;
    }
    return std::make_shared<VXRControllerDataItem>(std::move(translated), registration.get());
}

std::shared_ptr<orv::Object> VXRControllerManager::controllerWithDataItem(
    const std::shared_ptr<VXRControllerDataItem>& item) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return nullptr;
    auto registration = registItemForName(item->name());
    if (!registration) return nullptr;
    const auto& required = registration->requestList();
    const auto& optional = registration->optionList();
    const size_t count = required.size() + optional.size();
    // The hook cuts longer argument lists to this limit, so a screen needing more is refused here
    // instead of being made with values missing.
    if (count > kVXRMaxInitArguments) return nullptr;
    VXRInitArguments args(count);
    const orv::Json& dict = item->dict();
    for (size_t i = 0; i < count; ++i) {
        const std::string& key = i < required.size() ? required[i] : optional[i - required.size()];
        auto it = dict.find(key);
        // A parameter absent from the dict stays a null argument, which keeps the later ones at
        // their positions.
        if (it != dict.end()) args[i] = *it;
    }
    auto instance = orv::ClassRegistry::create(registration->controllerClass());
    if (!instance) return nullptr;
    // Looking the selector up by class finds the hooked initialiser, so the new screen gets its
    // own data item built from the same required values. No check for a missing method is needed,
    // since regShareJump refuses classes without it.
    return orv::ClassRegistry::instanceImplementation(registration->controllerClass(),
                                                      registration->initSel())
        .callInstance<VXRInitOperation>(*instance, std::move(args));
}

}  // namespace orv::app
