#pragma once
// The patch check of the local service: "/nb/public/patch_check.php" answers the envelope
// {"rc": 0, "data": {"url", "sign"}} naming the archive on offer, and the archive itself is
// served by a plain GET (no request signature) at the path it was offered under.
//
// Archives are signed as the application checks them: the lower-case MD5 of the application
// version, the lower-case MD5 of the archive bytes and the signing constant (the setting
// "KSVPatchSigningKey"), one directly after the other.
//
// Thread-safety: any thread (handlers run on the server's threads).
#include <memory>
#include <string>

namespace orv::test {

class LocalService;

class PatchFixtures {
public:
    static constexpr const char* kCheckPath = "/nb/public/patch_check.php";

    // Installs the check on the service; archives are signed with `signingKey` for
    // `appVersion` unless offered with a signature of their own.
    static std::shared_ptr<PatchFixtures> install(LocalService& service, std::string signingKey,
                                                  std::string appVersion);

    PatchFixtures(LocalService& service, std::string signingKey, std::string appVersion);

    static std::string sign(const std::string& bytes, const std::string& appVersion,
                            const std::string& signingKey);

    // Serves `bytes` at `path` and makes the check name it, signed by the rule. Answers the
    // archive's URL.
    std::string offer(const std::string& path, const std::string& bytes);
    // The same with the given signature text (right or wrong).
    std::string offer(const std::string& path, const std::string& bytes, const std::string& sign);
    // Serves `bytes` gzip-compressed ("Content-Encoding: gzip") at `path`, signed by the rule
    // over the bytes as they decode, and makes the check name it. Answers the archive's URL.
    std::string offerCompressed(const std::string& path, const std::string& bytes);
    // The check answers an empty "data" object.
    void offerNothing();
    void setAppVersion(std::string appVersion);

    struct Impl;

private:
    std::string serve(const std::string& path, std::string body, bool gzipped,
                      const std::string& signature);

    std::shared_ptr<Impl> impl_;
};

}  // namespace orv::test
