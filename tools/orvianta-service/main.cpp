// orvianta-service: the local service as a program, for the application and for people.
// Listens on 127.0.0.1, prints its URL, and serves the sample content until it is stopped
// (SIGINT or SIGTERM). Requests are checked against the client credentials and the default
// token of the bundle settings, so the application as configured is accepted. Accounts
// registered with it, and the users' favourites and wish lists, are kept in its data
// folder and known again after a restart.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>

#include "platform/foundation/Bundle.h"
#include "support/service/GuidePackages.h"
#include "support/service/SampleService.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: orvianta-service [--port N] [--no-verify] [--data DIR]\n"
                 "  --port N      listen on 127.0.0.1:N (default: a free port); the guide\n"
                 "                packages on N+1, so that they keep their addresses when\n"
                 "                the service is started again\n"
                 "  --no-verify   accept requests without checking their signature\n"
                 "  --data DIR    keep registered accounts, favourites and wish lists in DIR\n"
                 "                (default:\n"
                 "                $XDG_DATA_HOME/orvianta-service, else\n"
                 "                ~/.local/share/orvianta-service)\n");
}

// $XDG_DATA_HOME/orvianta-service, else ~/.local/share/orvianta-service; "" without either.
std::string defaultDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/orvianta-service";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/orvianta-service";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool verify = true;
    std::string dataFolder = defaultDataFolder();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 0 || value > 65535) {
                usage(stderr);
                return 2;
            }
            port = static_cast<int>(value);
        } else if (arg == "--no-verify") {
            verify = false;
        } else if (arg == "--data" && i + 1 < argc && *argv[i + 1]) {
            dataFolder = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait() sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    orv::test::SampleService sample;
    sample.service.setVerifySignatures(verify);
    sample.dataFolder = dataFolder;
    const orv::Bundle& bundle = orv::Bundle::mainBundle();
    orv::test::LocalService& service = sample.service;
    // The port is reserved first: the guide packages are built once, and their pages name the
    // service's address. It opens once every route is in place (below), so that whoever
    // connects at once is answered from the whole content, the accounts' favourites among it.
    if (!service.reservePort(port)) {
        std::fprintf(stderr, "orvianta-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // With a port given, the packages keep theirs across restarts too: a download that a
    // stopped service broke off resumes from the address its guide list gave it.
    if (!sample.install(bundle, port > 0 && port < 65535 ? port + 1 : 0))
        std::fprintf(stderr, "orvianta-service: the sample content cannot be read\n");
    if (verify && bundle.infoString(orv::info_keys::kConsumerKey).empty())
        std::fprintf(stderr, "orvianta-service: no client credentials in the bundle settings; "
                             "every signed request will be refused\n");
    // The two extra guides of 北京 come slowly (about ten seconds each over the downloader's
    // parallel ranges), so that a person (and the demo) can watch their downloads move.
    if (sample.guidePackages)
        for (const auto& package : sample.guidePackages->packages())
            if (package.bookId == "107" || package.bookId == "108")
                sample.guidePackages->files().setPace(package.fileName, std::max<size_t>(package.bytes.size() / 40, 1));
    if (!service.start()) {
        std::fprintf(stderr, "orvianta-service: cannot listen on 127.0.0.1:%d\n", service.port());
        return 1;
    }
    // The URL once everything is served: whoever reads it may start at once.
    std::printf("%s\n", service.baseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
