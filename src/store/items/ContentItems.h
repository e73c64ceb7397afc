/*
 * Read-only views over small JSON records, each getter looking its value up when it is called. Two
 * styles are mixed: the plain classes read a record key directly and turn a missing one into an
 * empty string, while those with itemFields() declare their fields and read them by field name
 * through the base. Groups and top lists go one level deeper and return typed child items.
 */
#pragma once
// Small content records: weather days, topics, banners, recommended applications,
// recommendation groups and top lists.
//
// Thread-safety: as BaseItem.
#include "store/Namespace.h"
#include "store/items/DiscoveryItems.h"

namespace orv::store {

// It derives from BaseItem, not BaseItemWithId, and declares no id of its own. Temperatures and
// the status code stay text, so a caller must convert them before comparing: as text, "9" sorts
// after "10".
class WeatherItem : public BaseItem {
    ORV_CLASS(WeatherItem, BaseItem)

public:
    std::string date() const { return stringForKey("date").value_or(""); }
    std::string week() const { return stringForKey("week").value_or(""); }
    std::string low() const { return stringForKey("low").value_or(""); }
    std::string high() const { return stringForKey("high").value_or(""); }
    // The key here is "desc", unlike ThemeItem::desc(), which reads "description".
    std::string desc() const { return stringForKey("desc").value_or(""); }
    std::string img() const { return stringForKey("img").value_or(""); }
    std::string status_code() const { return stringForKey("status_code").value_or(""); }
};

class ThemeItem : public BaseItemWithId {
    ORV_CLASS(ThemeItem, BaseItemWithId)

public:
    std::string title() const { return stringForKey("title").value_or(""); }
    std::string subtitle() const { return stringForKey("subtitle").value_or(""); }
    std::string img() const { return stringForKey("img").value_or(""); }
    std::string num_visit() const { return stringForKey("num_visit").value_or(""); }
    std::string url() const { return stringForKey("url").value_or(""); }
    std::string publish_time() const { return stringForKey("publish_time").value_or(""); }
    // The accessor and the key differ: a record that carries only "desc" gives an empty string
    // here.
    std::string desc() const { return stringForKey("description").value_or(""); }
};

class AdsItem : public BaseItemWithId {
    ORV_CLASS(AdsItem, BaseItemWithId)

public:
    std::string img() const { return stringForKey("img").value_or(""); }
    std::string title() const { return stringForKey("title").value_or(""); }
    std::string url() const { return stringForKey("url").value_or(""); }
};

class AppWallItem : public BaseItemWithId {
    ORV_CLASS(AppWallItem, BaseItemWithId)

public:
    std::string icon() const { return stringForKey("icon").value_or(""); }
    std::string name() const { return stringForKey("name").value_or(""); }
    // The application's text (the record's "description"; hides the item's own description).
    std::string description() const { return stringForKey("description").value_or(""); }
    // An empty result means the record gives no address or an empty one; the two cannot be told
    // apart here.
    std::string download_address() const { return stringForKey("download_address").value_or(""); }
};

// The base is BaseItem, so the id is declared as an ordinary field beside the title.
class RecommendGroupItem : public BaseItem {
    ORV_CLASS(RecommendGroupItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        // The name in the first position is what text() and items() are called with, so the two
        // must be changed together; the compiler does not check the strings. The fourth value
        // matches the name of the short accessor, here items().
        return {{"id"}, {"title"}, {"subtitle"},
                {"items_RecommendItem", ItemFieldKind::ItemList, nullptr, "items"}};
    }
    using Items = std::optional<std::vector<std::shared_ptr<RecommendItem>>>;
    std::string id() const { return text("id"); }
    std::string title() const { return text("title"); }
    std::string subtitle() const { return text("subtitle"); }
    // The BaseItem:: qualifier is needed: this class declares its own items(), which hides the
    // base's template of that name.
    Items items_RecommendItem() const { return BaseItem::items<RecommendItem>("items_RecommendItem"); }
    Items items() const { return items_RecommendItem(); }
};

// It stands before TopListItem because that class names it in its Nodes type and reads its
// children as this type.
class TopListChildItem : public BaseItemWithId {
    ORV_CLASS(TopListChildItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        // The picture field has two names, "img" and "image"; text() is called with the first.
        return {{"img", ItemFieldKind::Text, nullptr, "image"}, {"title"}, {"subtitle"}, {"url"}};
    }
    std::string img() const { return text("img"); }
    // Forwards to img(), so both names give the same value.
    std::string image() const { return img(); }
    std::string title() const { return text("title"); }
    std::string subtitle() const { return text("subtitle"); }
    std::string url() const { return text("url"); }
};

class TopListItem : public BaseItemWithId {
    ORV_CLASS(TopListItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        // The picture is named "icon" here, where the child class uses "img"; "image" is the
        // second name in both.
        return {{"icon", ItemFieldKind::Text, nullptr, "image"}, {"title"}, {"subtitle"}, {"url"},
                {"nodes_TopListChildItem", ItemFieldKind::ItemList, nullptr, "nodes"}};
    }
    using Nodes = std::optional<std::vector<std::shared_ptr<TopListChildItem>>>;
    std::string icon() const { return text("icon"); }
    std::string image() const { return icon(); }
    std::string title() const { return text("title"); }
    std::string subtitle() const { return text("subtitle"); }
    std::string url() const { return text("url"); }
    // The optional may hold no vector, so test it before use. The template argument must agree
    // with the class at the end of the field name.
    Nodes nodes_TopListChildItem() const { return items<TopListChildItem>("nodes_TopListChildItem"); }
    Nodes nodes() const { return nodes_TopListChildItem(); }
};

}  // namespace orv::store
