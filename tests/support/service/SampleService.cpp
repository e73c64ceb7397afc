/*
 * Assembles the sample service: start reserves the port, install registers credentials and
 * fixtures on it, and only then does the service begin to listen. Fixtures whose objects are
 * needed later are kept in the struct's shared pointers, and the favourites and accounts get file
 * paths under the data folder.
 */
#include "support/service/SampleService.h"
#include "support/service/WebPages.h"

#include "support/service/AccountFixtures.h"
#include "support/service/ClickCollector.h"
#include "support/service/CommentFixtures.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/DiscoveryFixtures.h"
#include "support/service/FavoriteFixtures.h"
#include "support/service/GuidePackages.h"
#include "support/service/LoginFixtures.h"
#include "support/service/MapFixtures.h"
#include "support/service/MessageFixtures.h"
#include "support/service/NotePages.h"
#include "support/service/PatchFixtures.h"
#include "support/service/PlaceListFixtures.h"

namespace orv::test {

bool SampleService::install(const Bundle& bundle, int filesPort) {
    if (service.port() == 0) return false;
    namespace keys = info_keys;
    const std::string consumerKey = bundle.infoString(keys::kConsumerKey);
    const std::string defaultToken = bundle.infoString(keys::kDefaultToken);
    // An empty key is skipped, so that no consumer is registered under an empty name; the token
    // below follows the same rule.
    if (!consumerKey.empty()) service.addConsumer(consumerKey, bundle.infoString(keys::kConsumerSecret));
    if (!defaultToken.empty()) service.addToken(defaultToken, bundle.infoString(keys::kDefaultTokenSecret));
    // With the folder "/tmp/orv" this gives "/tmp/orv/accounts.json"; with no folder it gives an
    // empty path, not "/accounts.json" at the root.
    auto kept = [this](const char* file) { return dataFolder.empty() ? std::string() : dataFolder + "/" + file; };
    installLoginFixtures(service, kept("accounts.json"));
    installWebPages(service);
    if (!installContentFixtures(service)) return false;
    installCommentFixtures(service);
    installPlaceVisitors(service);
    installNotePages(service);
    installNotesOfTheDay(service);
    installDiscoveryFixtures(service);
    installDestinationFixtures(service);
    installDestinationWeather(service);
    installMapFixtures(service);
    installPlaceListFixtures(service, kept("favorites.json"));
    // Every favourite flag the service answers is the asking account's own; only the sample
    // account starts with the sample content's favourites.
    installAccountFavorites(service, kWishListKind, kept("wish_lists.json"));
    installAccountFavorites(service, kNoteFavoritesKind, kept("favorite_notes.json"));
    installAccountFavorites(service, kSaleFavoritesKind, kept("favorite_sales.json"));
    guidePackages = GuidePackages::install(service, filesPort);
    // A failure here or in the content fixtures returns at once, leaving what was registered
    // before it in place and the later fixtures uninstalled.
    if (!guidePackages) return false;
    messages = MessageFixtures::install(service);
    // Takes the message fixtures made just above, so the two calls must keep this order.
    installAccountFixtures(service, messages);
    // The patch check answers "no patch" until someone offers an archive.
    patches = PatchFixtures::install(service, bundle.infoString(keys::kPatchSigningKey),
                                     bundle.infoString(keys::kShortVersion));
    clicks = ClickCollector::install(service, bundle.infoString(keys::kClickSigningKey));
    return true;
}

bool SampleService::start(const Bundle& bundle, int port, int filesPort) {
    // The chain stops at the first failure, so nothing is installed without a port and nothing
    // listens with incomplete content.
    return service.reservePort(port) && install(bundle, filesPort) && service.start();
}

}  // namespace orv::test
