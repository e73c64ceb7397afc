/*
 * Presents a destination record through getters that look values up on each call. Most go through
 * the declared field table by field name, while the name and the book count are read straight from
 * the record. The three module lists share one element type and differ only in the field they
 * read.
 */
#pragma once
// A destination (country, region or city).
//
// Thread-safety: as BaseItem.
#include "store/Namespace.h"
#include "store/items/DiscoveryItems.h"

namespace orv::store {

class MddItem : public BaseItemWithId {
    ORV_CLASS(MddItem, BaseItemWithId)

public:
    using Modules = std::optional<std::vector<std::shared_ptr<MddModuleItem>>>;
    static std::vector<ItemField> itemFields() {
        using K = ItemFieldKind;
        // Each string in the first position is repeated in a getter below; a spelling that differs
        // in one place still compiles, so change both together. The module entries also carry a
        // short name, matched by the short getters.
        return {{"p_mddid"},
                {"p_mddname"},
                {"icon"},
                {"img"},
                {"num_want_go"},
                {"num_mdd"},
                {"modules_poi_MddModuleItem", K::ItemList, nullptr, "modules_poi"},
                {"modules_else_MddModuleItem", K::ItemList, nullptr, "modules_else"},
                {"modules_mdd_MddModuleItem", K::ItemList, nullptr, "modules_mdd"},
                {"favorite_status"},
                {"favorite_time"}};
    }
    // The p_ pair is separate from this destination's own id and name().
    std::string p_mddid() const { return text("p_mddid"); }
    std::string p_mddname() const { return text("p_mddname"); }
    std::string icon() const { return text("icon"); }
    std::string img() const { return text("img"); }
    // The counts are text, so convert them before doing arithmetic or sorting.
    std::string num_want_go() const { return text("num_want_go"); }
    std::string num_mdd() const { return text("num_mdd"); }
    // Test the optional before use: no value and an empty vector are different results.
    Modules modules_poi_MddModuleItem() const { return items<MddModuleItem>("modules_poi_MddModuleItem"); }
    Modules modules_else_MddModuleItem() const { return items<MddModuleItem>("modules_else_MddModuleItem"); }
    Modules modules_mdd_MddModuleItem() const { return items<MddModuleItem>("modules_mdd_MddModuleItem"); }
    // The short getters only forward, so a change to how a list is read belongs in the long ones.
    Modules modules_poi() const { return modules_poi_MddModuleItem(); }
    Modules modules_else() const { return modules_else_MddModuleItem(); }
    Modules modules_mdd() const { return modules_mdd_MddModuleItem(); }
    std::string favorite_status() const { return text("favorite_status"); }
    std::string favorite_time() const { return text("favorite_time"); }

    // Written by the class.
    std::string name() const { return stringForKey("name").value_or(""); }
    // Read by record key with an empty string as the fallback; it has no entry in itemFields().
    std::string num_book() const { return stringForKey("num_book").value_or(""); }
};

}  // namespace orv::store
