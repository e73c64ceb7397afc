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
    // Where the service keeps what must outlive a restart (the registered accounts, in
    // "accounts.json"); empty: nothing is kept. Set before install().
    std::string dataFolder;
    // Last, so that it stops (and its handlers end) before the fixtures go.
    LocalService service;

    // Installs the sample content with the credentials of `bundle` (another one than the
    // application's lets a benchmark keep the application's untouched). False when the
    // content cannot be read. Missing credentials are installed as none: every signed request
    // is then refused. The guide packages are served on 127.0.0.1:filesPort (0, or that port
    // taken: a free one).
    bool install(const Bundle& bundle = Bundle::mainBundle(), int filesPort = 0);
    // install(), then listen on 127.0.0.1:port (0: a free port); false when either fails.
    bool start(const Bundle& bundle = Bundle::mainBundle(), int port = 0);
    std::string baseUrl() const { return service.baseUrl(); }
};

}  // namespace orv::test
