#include "support/service/SampleService.h"
#include "support/service/WebPages.h"

#include "support/service/AccountFixtures.h"
#include "support/service/ClickCollector.h"
#include "support/service/CommentFixtures.h"
#include "support/service/ContentFixtures.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/DiscoveryFixtures.h"
#include "support/service/GuidePackages.h"
#include "support/service/LoginFixtures.h"
#include "support/service/MapFixtures.h"
#include "support/service/MessageFixtures.h"
#include "support/service/NotePages.h"
#include "support/service/PatchFixtures.h"
#include "support/service/PlaceListFixtures.h"
#include "support/service/WishListFixtures.h"

namespace orv::test {

namespace {

// The sample content's favourite travel notes and sales are the sample account's: any other
// account, and a request without one, has none.
void sampleFavouritesOfTheSampleAccountOnly(LocalService& service, const std::string& path) {
    ServiceHandler before = service.handlerFor("", path);
    service.on("", path, [before](const ServiceRequest& request, ServiceReply& reply) {
        if (contentParam(request, "type") == "0" && signedInUidOf(request) != kFixtureUid) {
            reply.body = R"({"rc":0,"rm":"","data":{"list":[],"has_more":0}})";
            return;
        }
        if (before) before(request, reply);
    });
}

}  // namespace

bool SampleService::install(const Bundle& bundle, int filesPort) {
    if (service.port() == 0) return false;
    namespace keys = info_keys;
    const std::string consumerKey = bundle.infoString(keys::kConsumerKey);
    const std::string defaultToken = bundle.infoString(keys::kDefaultToken);
    if (!consumerKey.empty()) service.addConsumer(consumerKey, bundle.infoString(keys::kConsumerSecret));
    if (!defaultToken.empty()) service.addToken(defaultToken, bundle.infoString(keys::kDefaultTokenSecret));
    auto kept = [this](const char* file) { return dataFolder.empty() ? std::string() : dataFolder + "/" + file; };
    installLoginFixtures(service, kept("accounts.json"));
    installWebPages(service);
    if (!installContentFixtures(service)) return false;
    installCommentFixtures(service);
    installNotePages(service);
    installDiscoveryFixtures(service);
    installDestinationFixtures(service);
    installMapFixtures(service);
    installPlaceListFixtures(service, kept("favorites.json"));
    installWishListFixtures(service, kept("wish_lists.json"));
    sampleFavouritesOfTheSampleAccountOnly(service, "/nb/orvianta/travelnote.php");
    sampleFavouritesOfTheSampleAccountOnly(service, "/nb/orvianta/sale.php");
    guidePackages = GuidePackages::install(service, filesPort);
    if (!guidePackages) return false;
    messages = MessageFixtures::install(service);
    installAccountFixtures(service, messages);
    // The patch check answers "no patch" until someone offers an archive.
    patches = PatchFixtures::install(service, bundle.infoString(keys::kPatchSigningKey),
                                     bundle.infoString(keys::kShortVersion));
    clicks = ClickCollector::install(service, bundle.infoString(keys::kClickSigningKey));
    return true;
}

bool SampleService::start(const Bundle& bundle, int port, int filesPort) {
    return service.start(port) && install(bundle, filesPort);
}

}  // namespace orv::test
