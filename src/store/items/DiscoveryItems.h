#pragma once
// Items of the discovery content that the store's lists and destination records hold: sales,
// recommendations, random travel tips and the modules of a destination page.
//
// Thread-safety: as BaseItem.
#include <optional>

#include "store/Namespace.h"
#include "store/items/BaseItem.h"

namespace orv::store {

// A travel sale offer; "favorite_status" is a truth value when not empty.
class SaleItem : public BaseItemWithId {
    ORV_CLASS(SaleItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        return {{"type"},          {"img"},      {"title"},      {"title_prefix"}, {"price_origin"},
                {"price_current"}, {"discount"}, {"num_follow"}, {"url"},          {"url_buy"},
                {"js_buy"},        {"favorite_status"},          {"favorite_time"}};
    }
    std::string type() const { return text("type"); }
    std::string img() const { return text("img"); }
    std::string title() const { return text("title"); }
    std::string title_prefix() const { return text("title_prefix"); }
    std::string price_origin() const { return text("price_origin"); }
    std::string price_current() const { return text("price_current"); }
    std::string discount() const { return text("discount"); }
    std::string num_follow() const { return text("num_follow"); }
    std::string url() const { return text("url"); }
    std::string url_buy() const { return text("url_buy"); }
    std::string js_buy() const { return text("js_buy"); }
    std::string favorite_status() const { return text("favorite_status"); }
    std::string favorite_time() const { return text("favorite_time"); }

    // The display name of a sale type; none for a type outside the table (keys compare exactly).
    static std::optional<std::string> typeName(const std::string& type);
    // The badge image of a sale type; "sale_type_default" for any other.
    static std::string typeImg(const std::string& type);
};

// One recommended entry of a discovery group.
class RecommendItem : public BaseItem {
    ORV_CLASS(RecommendItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        return {{"id"}, {"title"}, {"subtitle"}, {"img"}, {"url"}};
    }
    std::string id() const { return text("id"); }
    std::string title() const { return text("title"); }
    std::string subtitle() const { return text("subtitle"); }
    std::string img() const { return text("img"); }
    std::string url() const { return text("url"); }
};

// A random travel tip.
class RandomItem : public BaseItem {
    ORV_CLASS(RandomItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        return {{"title"}, {"description"}, {"img"}, {"url"}};
    }
    std::string title() const { return text("title"); }
    // The tip's text (the record's "description"; hides the item's own description).
    std::string description() const { return text("description"); }
    std::string img() const { return text("img"); }
    std::string url() const { return text("url"); }
};

// A module of a destination page (hot places, other modules, sub-destinations).
class MddModuleItem : public BaseItem {
    ORV_CLASS(MddModuleItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        return {{"title"}, {"subtitle_prefix"}, {"subtitle"}, {"url"}, {"img"}};
    }
    std::string title() const { return text("title"); }
    std::string subtitle_prefix() const { return text("subtitle_prefix"); }
    std::string subtitle() const { return text("subtitle"); }
    std::string url() const { return text("url"); }
    std::string img() const { return text("img"); }
};

}  // namespace orv::store
