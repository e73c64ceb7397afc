// The getters that item classes write themselves (beyond reading one key).
#include <cstdio>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Value.h"
#include "sdk/utils/KSVJson.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/items/UserItem.h"

namespace orv::store {

// Drops the last two decimal digits of the address and maps the rest to 1 to 4: 1234 gives 12, 12
// % 4 is 0, so the name ends in "01". The object is never read, so null is accepted and gives "01"
// too. The choice follows the address and can differ between runs.
std::string UserItem::randomDefaultLogo(const void* object) {
    auto n = reinterpret_cast<uintptr_t>(object);
    char name[32];
    std::snprintf(name, sizeof name, "default_user_icon_%02d", static_cast<int>((n / 100) % 4 + 1));
    return name;
}

std::string UserItem::defaultLogoForKey(std::string_view key) {
    // FNV-1a: the same text gives the same number in every run.
    uint32_t n = 2166136261u;
    // The bytes are taken as unsigned so that non-ASCII text hashes alike whether or not plain
    // char is signed; the multiplication wraps at 32 bits by design. For "a" the remainder n % 4
    // is 0, giving "01"; for "b" it is 1, giving "02".
    for (unsigned char c : key) n = (n ^ c) * 16777619u;
    char name[32];
    std::snprintf(name, sizeof name, "default_user_icon_%02d", static_cast<int>(n % 4 + 1));
    return name;
}

// The first non-empty of id, logo and name decides. Only the id gets a prefix, so id "42" gives
// "id:42" and does not collide with a user named "42". With all three empty the key is empty.
std::string UserItem::userKey() const {
    if (!id().empty()) return "id:" + id();
    if (!logo().empty()) return logo();
    return name();
}

// Each call builds another object, so two results for the same note are never the same pointer.
std::shared_ptr<UserItem> TravelNoteItem::author() const {
    auto user = std::make_shared<UserItem>();
    user->initWithJson(jsonForKey("user"));
    return user;
}

std::string TravelNoteItem::shareTitle() const { return "［Orvianta］" + title(); }

std::string TravelNoteItem::shareText() const {
    static const std::string open = "《";
    static const std::string close = "》";
    // Each mark is added only where it is lacking: "A" and "《A" both become "《A》", and "《A》" stays
    // as it is. An empty title gives "《》".
    std::string wrapped = title();
    if (wrapped.compare(0, open.size(), open) != 0) wrapped = open + wrapped;
    // The length test comes first because the sizes are unsigned: subtracting from a shorter text
    // would wrap to a huge position.
    if (wrapped.size() < close.size() ||
        wrapped.compare(wrapped.size() - close.size(), close.size(), close) != 0)
        wrapped += close;
    return "我刚在＃OrviantaApp＃发现了精彩游记" + wrapped +
           "，照片漂亮，介绍详尽，我果断收藏啦，小伙伴快来围观！ " + contentUrl() +
           " （分享自 @OrviantaApp家族）";
}

// Unlike TravelNoteItem::author(), this looks up the raw value and passes a default Json when the
// record or its "user" key is missing.
std::shared_ptr<UserItem> PoiImageItem::user() const {
    auto user = std::make_shared<UserItem>();
    const orv::Json* dict = json() ? json()->valueForKey("user") : nullptr;
    user->initWithDictionary(dict ? *dict : orv::Json());
    return user;
}

// No range check is made, so a caller must expect numbers outside the known types.
int32_t PoiItem::poiType() const { return orv::intValue(type_id()); }

// Only a real list is held. If "books" is missing or not a list, nothing is stored and the next
// call looks again; an empty list gives a held, non-null empty vector. Callers share that vector,
// so a change to it shows in later reads.
std::shared_ptr<std::vector<std::shared_ptr<BookItem>>> BookGroupItem::books() {
    if (books_) return books_;
    const orv::Json* list = json() ? json()->valueForKey("books") : nullptr;
    if (list && list->is_array())
        books_ = std::make_shared<std::vector<std::shared_ptr<BookItem>>>(
            arrayWithArrayDictionary<BookItem>(*list));
    return books_;
}

// A list set before the first read keeps the record's "books" from being read. Setting null drops
// the held list, and the next books() builds it again from the record.
void BookGroupItem::setBooks(std::shared_ptr<std::vector<std::shared_ptr<BookItem>>> books) {
    books_ = std::move(books);
}

namespace {

struct SaleType {
    const char* type;
    const char* name;
    const char* image;
};

// Several types share a name or an image, so neither leads back to one type: "visa" and "active"
// both show "其他", and "local" has its own name but the default image.
constexpr SaleType kSaleTypes[] = {
    {"hotel", "酒店", "sale_type_hotel"},       {"plane_hotel", "机+酒", "sale_type_plane_hotel"},
    {"plane", "机票", "sale_type_plane"},       {"ticket", "门票", "sale_type_ticket"},
    {"rent", "租车", "sale_type_rent"},         {"ship", "邮轮", "sale_type_ship"},
    {"active", "其他", "sale_type_default"},    {"visa", "其他", "sale_type_default"},
    {"local", "当地游", "sale_type_default"},   {"other", "其他", "sale_type_default"},
};

// The row returned lives in a static table, so the pointer stays valid; null means no row matched.
const SaleType* saleType(const std::string& type) {
    for (const auto& row : kSaleTypes)
        if (type == row.type) return &row;
    return nullptr;
}

}  // namespace

// "other" gives "其他" because it has a row, while a type such as "bus" gives no value, which leaves
// the fallback text to the caller.
std::optional<std::string> SaleItem::typeName(const std::string& type) {
    const SaleType* row = saleType(type);
    return row ? std::optional<std::string>(row->name) : std::nullopt;
}

// Always gives an image name: "rent" gives "sale_type_rent", and "bus" falls back to the default.
std::string SaleItem::typeImg(const std::string& type) {
    const SaleType* row = saleType(type);
    return row ? row->image : "sale_type_default";
}

}  // namespace orv::store
