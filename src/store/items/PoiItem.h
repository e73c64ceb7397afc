/*
 * Turns place records into typed items whose getters read through the declared field tables, or
 * straight from the record where no field is declared. PoiItem is the centre: it reaches its
 * phones, tags, facilities, badge and first comment as child items, and the list and product
 * classes borrow its List type. The order of the classes matters, since each child type is
 * declared before the class that returns it. Numbers such as prices, ranks and coordinates are
 * handed out as text.
 */
#pragma once
// A place (sight, hotel, restaurant, shop, entertainment) and the small records around it:
// comments, photos, phones, tags, badges, hotel facilities and prices, products and sellers.
//
// Thread-safety: as BaseItem.
#include "store/Namespace.h"
#include "store/items/UserItem.h"

namespace orv::store {

// A phone number kept in parts. Nothing here joins them, so a caller that shows or dials the
// number puts it together and copes with empty parts.
class PhoneItem : public BaseItem {
    ORV_CLASS(PhoneItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        using K = ItemFieldKind;
        // Three parts have a second, camel-case name; "ext" has only one. text() is called with
        // the first name of each entry.
        return {{"a_code", K::Text, nullptr, "aCode"},
                {"c_code", K::Text, nullptr, "cCode"},
                {"num", K::Text, nullptr, "number"},
                {"ext"}};
    }
    std::string a_code() const { return text("a_code"); }
    std::string c_code() const { return text("c_code"); }
    std::string num() const { return text("num"); }
    std::string ext() const { return text("ext"); }
    // These three forward to the getters above, so either spelling gives the same value.
    std::string aCode() const { return a_code(); }
    std::string cCode() const { return c_code(); }
    std::string number() const { return num(); }
};

// PoiItem::tags() returns items of this type; the id comes from the base, so only the name is
// declared.
class TagItem : public BaseItemWithId {
    ORV_CLASS(TagItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() { return {{"name"}}; }
    std::string name() const { return text("name"); }
};

// A single child of PoiItem, reached through badge(). It has no id of its own, unlike a tag.
class PoiBadgeItem : public BaseItem {
    ORV_CLASS(PoiBadgeItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() { return {{"title"}, {"img"}, {"color"}}; }
    std::string title() const { return text("title"); }
    std::string img() const { return text("img"); }
    // Handed out as the raw text, with no parsing; the caller must interpret it and handle an
    // empty value.
    std::string color() const { return text("color"); }
};

// The class name, spelled as it is, also ends PoiItem's field name
// "hotel_facilities_HotelFacilitieItem", so a rename has to cover the strings too.
class HotelFacilitieItem : public BaseItemWithId {
    ORV_CLASS(HotelFacilitieItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() { return {{"icon"}, {"name"}}; }
    std::string icon() const { return text("icon"); }
    std::string name() const { return text("name"); }
};

// One price from one channel. PoiItem has no field of this type.
class HotelPriceItem : public BaseItem {
    ORV_CLASS(HotelPriceItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() { return {{"price"}, {"channel"}, {"url"}}; }
    // Text, not a number: "90" sorts after "100" unless it is converted first.
    std::string price() const { return text("price"); }
    std::string channel() const { return text("channel"); }
    std::string url() const { return text("url"); }
};

// A comment on a place, also used as PoiItem's first comment. The user is a typed child item, the
// pictures are plain JSON lists, and the note it belongs to is given by name and id.
class PoiCommentItem : public BaseItemWithId {
    ORV_CLASS(PoiCommentItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        using K = ItemFieldKind;
        // The user entry names its class as a string, which must agree with the type used in
        // user(). The two image lists name no element class because plainList() hands them out as
        // JSON instead of items.
        return {{"user", K::Item, "UserItem"},
                {"images", K::ItemList},
                {"images_origin", K::ItemList},
                {"travelnote_name", K::Text, nullptr, "noteName"},
                {"travelnote_id", K::Text, nullptr, "noteID"}};
    }
    // Test the pointer before use. This reads a declared field, whereas PoiImageItem::user()
    // builds a new user on each call.
    std::shared_ptr<UserItem> user() const { return item<UserItem>("user"); }
    // Thumbnail and full-size addresses: the JSON lists as they are (null when missing).
    std::shared_ptr<const orv::Json> images() const { return plainList("images"); }
    // A separate list from images(). Nothing here ties the two together, so check the length of
    // both before pairing entries by index.
    std::shared_ptr<const orv::Json> images_origin() const { return plainList("images_origin"); }
    std::string travelnote_name() const { return text("travelnote_name"); }
    std::string travelnote_id() const { return text("travelnote_id"); }
    // The second names only forward to the travelnote getters.
    std::string noteName() const { return travelnote_name(); }
    std::string noteID() const { return travelnote_id(); }

    // Written by the class.
    std::string comment() const { return stringForKey("comment").value_or(""); }
    // From here the getters read the record key directly, and a missing key gives an empty string.
    std::string ctime() const { return stringForKey("ctime").value_or(""); }
    std::string rank() const { return stringForKey("rank").value_or(""); }
    std::string poi_id() const { return stringForKey("poi_id").value_or(""); }
    std::string price() const { return stringForKey("price").value_or(""); }
};

// Each value is read from the record by key, so there is no field table.
class PoiImageItem : public BaseItem {
    ORV_CLASS(PoiImageItem, BaseItem)

public:
    std::string url_preview() const { return stringForKey("url_preview").value_or(""); }
    // Independent of the preview address: when it is missing the result is empty, and there is no
    // fallback to url_preview().
    std::string url_origin() const { return stringForKey("url_origin").value_or(""); }
    std::string comment() const { return stringForKey("comment").value_or(""); }
    // A new user over the "user" dictionary; an empty user when there is none.
    std::shared_ptr<UserItem> user() const;
};

// Mostly a table and its getters: itemFields() lists the names, and each getter passes one of them
// to the base reader for its kind, text(), items(), item() or flag(). Adding a field takes both an
// entry and a getter.
class PoiItem : public BaseItemWithId {
    ORV_CLASS(PoiItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        using K = ItemFieldKind;
        // An entry with only a name is read with text(). The others state a kind that must fit the
        // getter: ItemList with items(), Flag with flag(), Item with item(). List names end in the
        // element class and carry the short name as the fourth value, while Item entries give the
        // class in the third.
        return {{"name"},
                {"rank"},
                {"price"},
                {"price_type"},
                {"description"},
                {"address"},
                {"img"},
                {"img_thumbnail"},
                {"type_id"},
                {"phones_PhoneItem", K::ItemList, nullptr, "phones"},
                {"lat"},
                {"lng"},
                {"num_comment"},
                {"num_photo"},
                {"mddid"},
                {"mddname"},
                {"advantage"},
                {"foreign_name"},
                {"hotel_facilities_HotelFacilitieItem", K::ItemList, nullptr, "hotel_facilities"},
                {"hotel_star"},
                {"hotel_grade"},
                {"tags_TagItem", K::ItemList, nullptr, "tags"},
                {"price_low"},
                {"area_id"},
                {"area_name"},
                {"region_id"},
                {"region_name"},
                {"reservation", K::Flag},
                {"reservation_title"},
                {"reservation_url"},
                {"fee"},
                {"num_travelnote"},
                {"favorite_status"},
                {"favorite_time"},
                {"has_product"},
                {"badge", K::Item, "PoiBadgeItem"},
                {"comment_first", K::Item, "PoiCommentItem"}};
    }
    // The vector comes back by value inside an optional, its elements being shared pointers. Test
    // for a value first, and keep the result in a local before looping: before C++23, a range-for
    // directly over *phones() would walk a vector that is already destroyed.
    template <class T>
    using List = std::optional<std::vector<std::shared_ptr<T>>>;

    std::string name() const { return text("name"); }
    // Rank, price and the counts below are text; convert them before comparing or adding.
    std::string rank() const { return text("rank"); }
    std::string price() const { return text("price"); }
    std::string price_type() const { return text("price_type"); }
    // The place's text (the record's "description"; hides the item's own description).
    std::string description() const { return text("description"); }
    std::string address() const { return text("address"); }
    std::string img() const { return text("img"); }
    std::string img_thumbnail() const { return text("img_thumbnail"); }
    // The raw text behind poiType(), which converts it to an integer.
    std::string type_id() const { return text("type_id"); }
    List<PhoneItem> phones_PhoneItem() const { return items<PhoneItem>("phones_PhoneItem"); }
    // Forwards to the long name; the short list getters below do the same.
    List<PhoneItem> phones() const { return phones_PhoneItem(); }
    // Latitude and longitude are separate texts, and either can be empty by itself. Check both
    // before converting, or a missing one may pass for a coordinate of 0.
    std::string lat() const { return text("lat"); }
    std::string lng() const { return text("lng"); }
    std::string num_comment() const { return text("num_comment"); }
    std::string num_photo() const { return text("num_photo"); }
    std::string mddid() const { return text("mddid"); }
    std::string mddname() const { return text("mddname"); }
    std::string advantage() const { return text("advantage"); }
    std::string foreign_name() const { return text("foreign_name"); }
    List<HotelFacilitieItem> hotel_facilities_HotelFacilitieItem() const {
        return items<HotelFacilitieItem>("hotel_facilities_HotelFacilitieItem");
    }
    List<HotelFacilitieItem> hotel_facilities() const { return hotel_facilities_HotelFacilitieItem(); }
    std::string hotel_star() const { return text("hotel_star"); }
    std::string hotel_grade() const { return text("hotel_grade"); }
    List<TagItem> tags_TagItem() const { return items<TagItem>("tags_TagItem"); }
    List<TagItem> tags() const { return tags_TagItem(); }
    // A field of its own, not worked out from price() or from any list.
    std::string price_low() const { return text("price_low"); }
    std::string area_id() const { return text("area_id"); }
    std::string area_name() const { return text("area_name"); }
    std::string region_id() const { return text("region_id"); }
    std::string region_name() const { return text("region_name"); }
    // The one field here read as a flag. The type is a small integer, not bool, and a C++ stream
    // prints int8_t as a character, so convert it before logging.
    int8_t reservation() const { return flag("reservation"); }
    std::string reservation_title() const { return text("reservation_title"); }
    std::string reservation_url() const { return text("reservation_url"); }
    std::string fee() const { return text("fee"); }
    std::string num_travelnote() const { return text("num_travelnote"); }
    std::string favorite_status() const { return text("favorite_status"); }
    std::string favorite_time() const { return text("favorite_time"); }
    // Text although the name sounds like a yes or no: testing it for emptiness is not the same as
    // testing its value, since "0" is not empty.
    std::string has_product() const { return text("has_product"); }
    // One child object, not a list; test the pointer before use.
    std::shared_ptr<PoiBadgeItem> badge() const { return item<PoiBadgeItem>("badge"); }
    // The type here must stay in step with the class name string in the "comment_first" entry.
    std::shared_ptr<PoiCommentItem> comment_first() const {
        return item<PoiCommentItem>("comment_first");
    }

    // The integer value of type_id: 1 food, 2 lodging, 3 sights, 4 shopping, 5 entertainment.
    int32_t poiType() const;
};

// A titled group of places. It comes after PoiItem because it uses both that class and its List
// type.
class PoiListItem : public BaseItemWithId {
    ORV_CLASS(PoiListItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        // The list entry follows the same pattern as in PoiItem: the long name is the one passed
        // to items(), and the short one matches list().
        return {{"icon"}, {"title"}, {"subtitle"}, {"url"},
                {"list_PoiItem", ItemFieldKind::ItemList, nullptr, "list"}};
    }
    std::string icon() const { return text("icon"); }
    std::string title() const { return text("title"); }
    std::string subtitle() const { return text("subtitle"); }
    std::string url() const { return text("url"); }
    // The element type is PoiItem itself, so each place in the group has the full set of getters.
    PoiItem::List<PoiItem> list_PoiItem() const { return items<PoiItem>("list_PoiItem"); }
    PoiItem::List<PoiItem> list() const { return list_PoiItem(); }
};

// One seller's offer within a product, with its own prices and link. It is declared first because
// PoiProductItem returns a list of these.
class PoiProductSupplierItem : public BaseItem {
    ORV_CLASS(PoiProductSupplierItem, BaseItem)

public:
    static std::vector<ItemField> itemFields() {
        return {{"name"}, {"from_name"}, {"from_icon"}, {"price_current"}, {"price_origin"}, {"url"}};
    }
    std::string name() const { return text("name"); }
    std::string from_name() const { return text("from_name"); }
    std::string from_icon() const { return text("from_icon"); }
    // Current and original price are independent texts; convert both and check that neither is
    // empty before working out a discount.
    std::string price_current() const { return text("price_current"); }
    std::string price_origin() const { return text("price_origin"); }
    std::string url() const { return text("url"); }
};

// A product with the offers of its sellers. The starting price is a field of the product itself
// and is not computed from the supplier list, so the two can disagree.
class PoiProductItem : public BaseItemWithId {
    ORV_CLASS(PoiProductItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        // Only the supplier entry has a kind and a second name; the other three are read with
        // text().
        return {{"name"}, {"price_start"}, {"product_type"},
                {"suppliers_PoiProductSupplierItem", ItemFieldKind::ItemList, nullptr, "suppliers"}};
    }
    std::string name() const { return text("name"); }
    std::string price_start() const { return text("price_start"); }
    std::string product_type() const { return text("product_type"); }
    // The optional and the copied vector follow the rules given at PoiItem::List.
    PoiItem::List<PoiProductSupplierItem> suppliers_PoiProductSupplierItem() const {
        return items<PoiProductSupplierItem>("suppliers_PoiProductSupplierItem");
    }
    // Forwards to the long name, so both return the same offers.
    PoiItem::List<PoiProductSupplierItem> suppliers() const {
        return suppliers_PoiProductSupplierItem();
    }
};

}  // namespace orv::store
