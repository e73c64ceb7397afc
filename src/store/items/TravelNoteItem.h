/*
 * Gives access to a travel note and builds the texts for sharing it. Picture, date and favorite
 * values mostly come through declared fields, while the title, addresses and counts are read by
 * record key on each call. The share texts are built from title() and contentUrl(), so a change to
 * either getter also changes what users share.
 */
#pragma once
// A travel note.
//
// Thread-safety: as BaseItem.
#include "store/Namespace.h"
#include "store/items/UserItem.h"

namespace orv::store {

class TravelNoteItem : public BaseItemWithId {
    ORV_CLASS(TravelNoteItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() {
        // Only these seven values are read with text(); the getters further down use record keys
        // and need no entry here.
        return {{"favorite_status"}, {"favorite_time"}, {"p_mddid"}, {"p_mddname"},
                {"img_big"},         {"img_banner"},    {"using_date"}};
    }
    std::string favorite_status() const { return text("favorite_status"); }
    std::string favorite_time() const { return text("favorite_time"); }
    // Distinct from mddid() below, which reads another key.
    std::string p_mddid() const { return text("p_mddid"); }
    std::string p_mddname() const { return text("p_mddname"); }
    std::string img_big() const { return text("img_big"); }
    std::string img_banner() const { return text("img_banner"); }
    std::string using_date() const { return text("using_date"); }

    // Written by the class.
    std::string cover() const { return stringForKey("cover").value_or(""); }
    std::string ctime() const { return stringForKey("ctime").value_or(""); }
    std::string title() const { return stringForKey("title").value_or(""); }
    std::string mddid() const { return stringForKey("mddid").value_or(""); }
    std::string mddname() const { return stringForKey("mddname").value_or(""); }
    // The key is plain "url"; shareText() puts this value into its message.
    std::string contentUrl() const { return stringForKey("url").value_or(""); }
    std::string commentUrl() const { return stringForKey("url_comment").value_or(""); }
    // The counts are converted to 32-bit integers here, unlike the text counts of the other items.
    int32_t commentNum() const { return intForKey("num_comment"); }
    int32_t visitNum() const { return intForKey("num_visit"); }
    // The key is "vote", without the "num_" that the other counts have.
    int32_t voteNum() const { return intForKey("vote"); }
    int32_t photoNum() const { return intForKey("num_photo"); }
    // True exactly when the integer value under "treasure" is 1.
    bool isTreasure() const { return intForKey("treasure") == 1; }
    // A new user over the "user" record; an empty user (no JSON) when there is none.
    std::shared_ptr<UserItem> author() const;
    // The prefix is added even when the title is empty.
    std::string shareTitle() const;
    // Wraps the title in book-title marks where they are lacking and adds the note's address; an
    // empty address leaves a gap in the message, not an error.
    std::string shareText() const;
};

}  // namespace orv::store
