#pragma once
// The place lists of the local service, on "/nb/orvianta/poi.php" and "/nb/orvianta/favorite.php":
//   - type "2": the places of one destination ("mddid") and one place type ("type_id"), in pages
//     of 10 by "start" with "has_more"; 北京 (10065) has 13 sights, 2 foods, 2 hotels (one with
//     a star and a grade), 1 shop and no entertainment; 上海 and 西安 have a few of each, 东京
//     (10198) six sights;
//   - type "0": the favourite places of the user the request's token names, all in one page;
//     the signed-in sample user (uid 1234) starts with places of 北京 (two sights, a food and a
//     hotel) and one of 上海; a request without a user's token gets an empty list;
//   - favorite.php type "3": act "1" adds and act "0" removes the places of "ids" for the
//     token's user (anonymous requests are refused with rc 1).
// Every place of a by-kind page carries the user's "favorite_status" ("1" or "0"; "" when
// anonymous), so that the client's favourite list follows the service.
//   - type "1": the places of "ids", in the order asked: the sample content's detailed copy of
//     a place when it has one, else the place as the by-kind lists give it, so that every place
//     a list names opens.
//   - "/nb/orvianta/poi_list.php" (places by ids in groups by destination): each place's flag
//     is the asking account's too.
// Other favourite types keep the sample content's answers.
//
// With `favoritesFile`, the users' favourite places are kept in that file (written whole at
// each change) and read back here, so that they outlive a restart of the service.
//
// Install after installContentFixtures: it takes the three paths over.
//
// Thread-safety: install on any thread; the handlers run on the service's threads and share
// the favourites under a lock.
#include <cstddef>
#include <string>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

inline constexpr const char* kPlaceListMdd = "10065";
inline constexpr int kPlaceListSights = 13;
inline constexpr int kPlaceListPageSize = 10;
inline constexpr const char* kPlaceListUser = "1234";

void installPlaceListFixtures(LocalService& service, const std::string& favoritesFile = "");

// How many places the by-kind list of a destination ("mddid") and place type ("type_id") holds.
size_t samplePlaceCount(const std::string& mddid, const std::string& typeId);
// The place of `id` as the service gives it by ids (type "1": the sample content's detailed
// copy, else the by-kind lists' place), pictures on the sample picture host; null when the
// service has none.
Json samplePlace(const std::string& id);

}  // namespace orv::test
