/*
 * Plays the server side of a patch download. The constructor registers a check handler that
 * reports whatever offer is current, and both offer paths end in serve, which registers the
 * archive's own handler and then makes it the current offer. The offer, the application version
 * and the signing key sit in one Impl under a mutex, because tests change them while handlers read
 * them.
 */
#include "support/service/PatchFixtures.h"

#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "support/service/Deflate.h"
#include "support/service/Digest.h"
#include "support/service/LocalService.h"

namespace orv::test {

struct PatchFixtures::Impl {
    // A plain reference: the service has to outlive the calls that offer archives.
    LocalService& service;
    std::mutex mutex;
    std::string signingKey;
    std::string appVersion;
    Json data = Json::object();  // the check's "data"

    Impl(LocalService& s, std::string key, std::string version)
        : service(s), signingKey(std::move(key)), appVersion(std::move(version)) {}
};

std::shared_ptr<PatchFixtures> PatchFixtures::install(LocalService& service,
                                                      std::string signingKey,
                                                      std::string appVersion) {
    return std::make_shared<PatchFixtures>(service, std::move(signingKey), std::move(appVersion));
}

PatchFixtures::PatchFixtures(LocalService& service, std::string signingKey, std::string appVersion)
    : impl_(std::make_shared<Impl>(service, std::move(signingKey), std::move(appVersion))) {
    // The handler holds the state weakly, so it does not keep the fixtures alive. Once they are
    // gone, the check still answers, with an empty "data".
    std::weak_ptr<Impl> weak = impl_;
    service.on("", kCheckPath, [weak](const ServiceRequest&, ServiceReply& reply) {
        Json envelope = {{"rc", 0}, {"rm", ""}, {"data", Json::object()}};
        if (auto impl = weak.lock()) {
            std::lock_guard lock(impl->mutex);
            envelope["data"] = impl->data;
        }
        reply.body = envelope.dump();
    });
}

std::string PatchFixtures::sign(const std::string& bytes, const std::string& appVersion,
                                const std::string& signingKey) {
    return md5Hex(appVersion + md5Hex(bytes) + signingKey);
}

std::string PatchFixtures::offer(const std::string& path, const std::string& bytes) {
    std::string signature;
    {
        // The lock ends with this block because serve takes the same mutex again, and std::mutex
        // is not recursive.
        std::lock_guard lock(impl_->mutex);
        signature = sign(bytes, impl_->appVersion, impl_->signingKey);
    }
    return offer(path, bytes, signature);
}

std::string PatchFixtures::offer(const std::string& path, const std::string& bytes,
                                 const std::string& signature) {
    return serve(path, bytes, false, signature);
}

std::string PatchFixtures::offerCompressed(const std::string& path, const std::string& bytes) {
    std::string signature;
    {
        std::lock_guard lock(impl_->mutex);
        signature = sign(bytes, impl_->appVersion, impl_->signingKey);
    }
    // The signature was taken over the plain bytes, before compression, so it matches what a
    // client holds after undoing the gzip encoding.
    return serve(path, gzipBytes(bytes), true, signature);
}

std::string PatchFixtures::serve(const std::string& path, std::string body, bool gzipped,
                                 const std::string& signature) {
    // Archives are fetched with a plain GET, as from any file server.
    impl_->service.setVerifySignature(path, false);
    // The handler shares ownership of the bytes, so a later offer at another path leaves this
    // archive intact.
    auto shared = std::make_shared<const std::string>(std::move(body));
    impl_->service.on("GET", path, [shared, gzipped](const ServiceRequest&, ServiceReply& reply) {
        reply.body = *shared;
        reply.contentType = "application/zip";
        if (gzipped) reply.headers.emplace_back("Content-Encoding", "gzip");
    });
    std::string url = impl_->service.url(path);
    std::lock_guard lock(impl_->mutex);
    // The check names the archive only now, after its handler is registered, so a client that
    // reads the URL finds something to fetch. Each offer replaces the one before.
    impl_->data = {{"url", url}, {"sign", signature}};
    return url;
}

void PatchFixtures::offerNothing() {
    std::lock_guard lock(impl_->mutex);
    impl_->data = Json::object();
}

void PatchFixtures::setAppVersion(std::string appVersion) {
    std::lock_guard lock(impl_->mutex);
    impl_->appVersion = std::move(appVersion);
}

}  // namespace orv::test
