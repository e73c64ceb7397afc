#pragma once
// One step of the user's path through the application: the page on which the user acted, what
// was touched there, the business object acted upon, and the trigger that led to that page.
// Triggers point back to their previous trigger, so each forms a backward chain (the click
// path) that every usage event carries:
//
//   key     value                                        side
//   "_tid"  guid                                         private
//   "_tp"   page                                         public
//   "_tpt"  point                                        public
//   "_tl"   level as decimal text (always)               public
//   "_tot"  the object's registered class name           private
//   "_toid" the object's "id" (items with an id only)    private
//   "_tpre" the previous trigger's dictionary, nested;   private
//           the compact JSON text of it in eventDictPrivate()
//
// An absent property leaves its key out; an empty text counts as set. Nothing is cached: every
// call walks the chain again.
//
// Thread-safety: main thread only (screens make triggers and events read them there).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::app {

class VXRClickTrigger : public orv::Object {
    ORV_CLASS(VXRClickTrigger, orv::Object)

public:
    using Text = std::optional<std::string>;

    // A new trigger (with a new guid), then page, point, object and previous trigger set.
    static std::shared_ptr<VXRClickTrigger> triggerWithPage(
        const Text& page, const Text& point, std::shared_ptr<orv::Object> object,
        std::shared_ptr<VXRClickTrigger> prevTrigger);

    // Gives the trigger its guid: KSVClick::GetUUID(), 32 hexadecimal digits.
    VXRClickTrigger();
    VXRClickTrigger(const VXRClickTrigger&) = delete;
    VXRClickTrigger& operator=(const VXRClickTrigger&) = delete;

    const Text& page() const { return page_; }
    void setPage(Text page) { page_ = std::move(page); }
    const Text& point() const { return point_; }
    void setPoint(Text point) { point_ = std::move(point); }
    const std::shared_ptr<orv::Object>& object() const { return object_; }
    void setObject(std::shared_ptr<orv::Object> object) { object_ = std::move(object); }
    const Text& guid() const { return guid_; }
    void setGuid(Text guid) { guid_ = std::move(guid); }
    const std::shared_ptr<VXRClickTrigger>& preTrigger() const { return preTrigger_; }
    void setPreTrigger(std::shared_ptr<VXRClickTrigger> preTrigger) {
        preTrigger_ = std::move(preTrigger);
    }

    // How many triggers come before this one in its chain.
    int32_t level() const;
    // The click-path keys, with "_tpre" nested one level per step.
    orv::Json dictAll() const;
    // "_tl", "_tp", "_tpt" of dictAll().
    orv::Json eventDictPublic() const;
    // "_tid", "_toid", "_tot", and "_tpre" as compact JSON text.
    orv::Json eventDictPrivate() const;
    // The compact JSON text of dictAll(), "" when none can be made.
    std::string jsonStr() const;

private:
    Text page_, point_, guid_;
    std::shared_ptr<orv::Object> object_;
    std::shared_ptr<VXRClickTrigger> preTrigger_;
};

}  // namespace orv::app
