#pragma once
// Each account's own favourites of one kind of item on the local service: the destinations a
// user wants to go to (the wish list), travel notes and sales. For a list path and its kind:
//   - type "0" of the path: the favourites of the user the request's token names, latest
//     first, each with "favorite_status" "1", in one page; the sample account (kFixtureUid)
//     starts with the sample content's own list, any other account with an empty one; a
//     request without a user's token gets an empty list;
//   - "/nb/orvianta/favorite.php" with the kind's type: act "1" adds and act "0" removes the
//     items of "ids" for the token's user (an id the path cannot find is not added; anonymous
//     requests are refused with rc 1);
//   - every other reply of the path says the asking account's own state in each listed item's
//     "favorite_status" ("1" or "0"), and none when no account asks: the sample content's
//     flags are nobody's.
// The items of a favourite list are those the path answers when asked for by ids. A kind
// with a count of the people who hold an item ("num_want_go") counts the accounts here too:
// every reply's count is the content's, less the sample account's start and plus every account
// that holds the item now, so that an add or a removal moves it by one.
//
// With `keptFile`, the users' favourites of the kind are kept in that file (written whole at
// each change) and read back here, so that they outlive a restart of the service.
//
// Install after the fixtures that answer the path and favorite.php: it takes both over and
// hands them the requests it does not answer.
//
// Thread-safety: install on any thread; the handlers run on the service's threads and share
// the favourites under a lock.
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

struct FavoriteKind {
    const char* path;          // the list path, "/nb/orvianta/travelnote.php"
    const char* idsType;       // the path's type that answers items by "ids"
    const char* favoriteType;  // favorite.php's type that adds and removes this kind
    const char* what;          // the kind's name in a message about its kept file
    const char* countKey;      // an item's count of the people who hold it, or ""
};

inline constexpr FavoriteKind kWishListKind = {"/nb/orvianta/mdd.php", "7", "10", "wish lists", "num_want_go"};
inline constexpr FavoriteKind kNoteFavoritesKind = {"/nb/orvianta/travelnote.php", "2", "7", "favourite notes", ""};
inline constexpr FavoriteKind kSaleFavoritesKind = {"/nb/orvianta/sale.php", "2", "9", "favourite sales", ""};

void installAccountFavorites(LocalService& service, const FavoriteKind& kind, const std::string& keptFile = "");

// Sets "favorite_status" of each item of `items` (an array) from `favorites`, the asking
// account's ids: "1" or "0"; without an account (null) the flag is removed.
void flagFavorites(Json& items, const std::vector<std::string>* favorites);

}  // namespace orv::test
