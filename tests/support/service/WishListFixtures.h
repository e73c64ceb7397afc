#pragma once
// The wish lists (the destinations a user wants to go to) of the local service:
//   - "/nb/orvianta/mdd.php" type "0": the wish list of the user the request's token names,
//     latest first, every entry with "favorite_status" "1", in one page; the sample account
//     (kFixtureUid) starts with the sample content's list (北京, 东京), any other account with
//     an empty one; a request without a user's token gets an empty list;
//   - "/nb/orvianta/favorite.php" type "10": act "1" adds and act "0" removes the destinations
//     of "ids" for the token's user (anonymous requests are refused with rc 1).
// Other requests of both paths go to the handlers installed before.
//
// With `wishListsFile`, the users' wish lists are kept in that file (written whole at each
// change) and read back here, so that they outlive a restart of the service.
//
// Install after installContentFixtures, installDestinationFixtures and
// installPlaceListFixtures: it takes both paths over.
//
// Thread-safety: install on any thread; the handlers run on the service's threads and share
// the wish lists under a lock.
#include <string>

namespace orv::test {

class LocalService;

void installWishListFixtures(LocalService& service, const std::string& wishListsFile = "");

}  // namespace orv::test
