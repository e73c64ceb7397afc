/*
 * Builds click triggers and turns each backward chain of them into the JSON that usage events
 * carry. dictAll() gathers the whole chain by recursion, and the public, private and text forms
 * are cut from its result, so a key added there reaches an event dictionary only when one of the
 * two key lists names it. Each trigger owns its predecessor, so a chain must never loop back:
 * neither level() nor dictAll() would end.
 */
#include "app/click/VXRClickTrigger.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ThreadCheck.h"
#include "sdk/click/KSVClick.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/BaseItem.h"

namespace orv::app {

std::shared_ptr<VXRClickTrigger> VXRClickTrigger::triggerWithPage(
    const Text& page, const Text& point, std::shared_ptr<orv::Object> object,
    std::shared_ptr<VXRClickTrigger> prevTrigger) {
    auto trigger = std::make_shared<VXRClickTrigger>();
    trigger->setPage(page);
    trigger->setPoint(point);
    trigger->setObject(std::move(object));
    trigger->setPreTrigger(std::move(prevTrigger));
    return trigger;
}

VXRClickTrigger::VXRClickTrigger() : guid_(KSVClick::GetUUID()) {}

int32_t VXRClickTrigger::level() const {
    ORV_DCHECK_MAIN_THREAD();
    int32_t level = 0;
    // Counts the links behind this trigger, not the triggers: the first step gives 0, the third
    // gives 2.
    for (const VXRClickTrigger* t = preTrigger_.get(); t; t = t->preTrigger_.get()) ++level;
    return level;
}

orv::Json VXRClickTrigger::dictAll() const {
    ORV_DCHECK_MAIN_THREAD();
    orv::Json dict = orv::Json::object();
    if (guid_) dict["_tid"] = *guid_;
    if (page_) dict["_tp"] = *page_;
    if (point_) dict["_tpt"] = *point_;
    dict["_tl"] = std::to_string(level());
    if (object_) {
        dict["_tot"] = object_->className();
        // An id that is present, even empty, is reported; one that is missing is not.
        if (auto item = std::dynamic_pointer_cast<BaseItemWithId>(object_); item && item->json())
            if (auto id = item->json()->stringValueForKey(BaseItemWithId::idKey(), std::nullopt))
                dict["_toid"] = *id;
    }
    // Each nested dictionary computes its own level, so a third step holds "2", then "1" and "0"
    // going inwards.
    if (preTrigger_) dict["_tpre"] = preTrigger_->dictAll();
    return dict;
}

orv::Json VXRClickTrigger::eventDictPublic() const {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Json all = dictAll();
    orv::Json out = orv::Json::object();
    for (const char* key : {"_tl", "_tp", "_tpt"})
        if (all.contains(key)) out[key] = all[key];
    return out;
}

orv::Json VXRClickTrigger::eventDictPrivate() const {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Json all = dictAll();
    orv::Json out = orv::Json::object();
    for (const char* key : {"_tid", "_toid", "_tot"})
        if (all.contains(key)) out[key] = all[key];
    // Only the outermost "_tpre" becomes text; earlier steps stay nested objects inside that text,
    // with their public keys included. If no text can be made, the key stays with "".
    if (all.contains("_tpre"))
        out["_tpre"] = KSVJson::jsonWithObject(all["_tpre"])->stringJson().value_or("");
    return out;
}

std::string VXRClickTrigger::jsonStr() const {
    ORV_DCHECK_MAIN_THREAD();
    return KSVJson::jsonWithObject(dictAll())->stringJson().value_or("");
}

}  // namespace orv::app
