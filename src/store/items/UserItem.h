#pragma once
// The author of a comment, photo or travel note.
//
// Thread-safety: as BaseItem.
#include <string>
#include <string_view>

#include "store/Namespace.h"
#include "store/items/BaseItem.h"

namespace orv::store {

class UserItem : public BaseItemWithId {
    ORV_CLASS(UserItem, BaseItemWithId)

public:
    std::string name() const { return stringForKey("name").value_or(""); }
    std::string province() const { return stringForKey("province").value_or(""); }
    std::string logo() const { return stringForKey("logo").value_or(""); }
    // True when the item has JSON and a "logo" text: "null object" texts of an item without
    // JSON read as nothing here.
    std::optional<std::string> logoOrNull() const { return stringForKey("logo"); }

    // The name of one of the four default avatar images, "default_user_icon_%02d" with
    // (n / 100) mod 4 + 1, n the identity (address) of the object passed.
    static std::string randomDefaultLogo(const void* object);
    // The default avatar of a user named by a text (its id, else its avatar address, else its
    // name: userKey()): the same user gets the same image on every screen and after every
    // refresh, and different users spread over the four.
    static std::string defaultLogoForKey(std::string_view key);
    std::string userKey() const;
    std::string defaultLogo() const { return defaultLogoForKey(userKey()); }
};

}  // namespace orv::store
