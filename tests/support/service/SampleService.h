#pragma once
// The local service with all of its sample content: sign-in, content lists and pages, guide
// packages, messages, script patches and the click collector. One place for orvianta-service,
// the program's tests and the launch benchmark, so they all serve the same thing.
//
// Thread-safety: start and stop from one thread; the handlers run on the server's threads.
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"
#include "support/service/LocalService.h"

namespace orv::test {

class GuidePackages;
class MessageFixtures;
class PatchFixtures;
class ClickCollector;

struct SampleService {
    std::shared_ptr<GuidePackages> guidePackages;
    std::shared_ptr<MessageFixtures> messages;
    std::shared_ptr<PatchFixtures> patches;
    std::shared_ptr<ClickCollector> clicks;
    // Where the service keeps what must outlive a restart: the registered accounts and the
    // social accounts' bindings ("accounts.json"), the favourite places ("favorites.json"),
    // the wish lists ("wish_lists.json"), the favourite travel notes ("favorite_notes.json")
    // and sales ("favorite_sales.json"); empty: nothing is kept. Set before start().
    std::string dataFolder;
    // Last, so that it stops (and its handlers end) before the fixtures go.
    LocalService service;

    // Reserves 127.0.0.1:port (0: a free port), installs the sample content with the
    // credentials of `bundle` (another one than the application's lets a benchmark keep the
    // application's untouched), then listens: the guide packages' pages name the service's
    // address, known once the port is reserved, and whoever connects the moment the port opens
    // is answered by every route, the accounts' favourites among them. Missing credentials are
    // installed as none: every signed request is then refused. The guide packages are served
    // on 127.0.0.1:filesPort (0, or that port taken: a free one). False when the port is
    // another process's, the content cannot be read or the service cannot listen.
    bool start(const Bundle& bundle = Bundle::mainBundle(), int port = 0, int filesPort = 0);
    // The content part of start(), for a caller that tells its failures apart: false when the
    // service has no port yet (LocalService::reservePort) or the content cannot be read.
    bool install(const Bundle& bundle = Bundle::mainBundle(), int filesPort = 0);
    std::string baseUrl() const { return service.baseUrl(); }
};

}  // namespace orv::test
