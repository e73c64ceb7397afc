#pragma once
// KSVLuaPatcher: runs the last accepted script patch at launch, asks the service for a newer
// one, downloads it, accepts it only when its signature matches, keeps it and restarts the
// scripts with it.
//
// Files (under Library/.lua): "patch_cache/<md5 of the archive URL>" the accepted archive,
// ".tmp" the unpacked scripts of the running patch. The accepted archive's signature is the
// keychain item (service "lua_signature", account "kestrova_lua").
//
// The SDK start calls startCheckAndPatch() (after setCheckApiUrl() with the configuration's
// patch check URL) when the configuration enables patches.
//
// Signature of archive bytes A: md5Encode(appVersion + md5(A) + constant) with the constant
// from the setting "KSVPatchSigningKey" (32 hexadecimal characters; anything else accepts no
// archive). A patch is therefore valid only for the version it was signed for.
//
// The archive's bytes are checked and used through one private copy (PatchArchive): a download
// streams into it (at most the setting "KSVPatchArchiveMaxBytes", compressed bodies counted
// decoded), and at every launch the kept archive is copied into one again; the digest of the
// copy is what the signature is checked against, and the copy is what is unpacked and kept.
//
// Every script run has the budget of the settings "KSVPatchScriptMaxInstructions" and
// "KSVPatchScriptMaxMemoryBytes". A kept patch whose scripts pass it is set aside (renamed
// "<name>.aside" in the cache folder): it no longer runs at launch, the check can replace it,
// and the same signed archive offered again is not fetched again.
//
// Unsigned scripts ("test_patch" and Documents/src) run only when the SDK environment's debug
// flag is on.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVJson; }
namespace orv {
struct HttpResponse;
}
namespace orv::sdk { class PatchArchive; }
namespace orv::sdk { enum class ScriptStart; }

namespace orv::sdk {

inline constexpr const char* kKSVLuaPatchKeychainService = "lua_signature";
inline constexpr const char* kKSVLuaPatchKeychainAccount = "kestrova_lua";

class KSVLuaPatcher : public orv::Object {
    ORV_CLASS(KSVLuaPatcher, orv::Object)

public:
    // The reply (its body is in the archive, not in the response) and the archive the body
    // was streamed into.
    using DownloadHandler = std::function<void(const orv::HttpResponse& response,
                                               const std::shared_ptr<PatchArchive>& archive)>;

    static const std::shared_ptr<KSVLuaPatcher>& sharedInstance();
    // The shared instance's startCheck().
    static void startCheckAndPatch();
    // Stops the scripting bridge.
    static void end();
    // Runs "main" from Library/test_patch without a signature (debug builds of the
    // configuration only).
    static void testReStart();

    // Runs the kept patch, then asks the service for a new one. Nothing while a check is
    // outstanding.
    void startCheck();
    // Runs the kept archive when it is valid against the keychain signature; true when it ran.
    bool patchLocalZip();
    // Runs "main" from Documents/src when that folder exists (debug flag only).
    bool _patchLocalDebugLuas();

    void onCheckResult(const std::shared_ptr<KSVJson>& data, const orv::ErrorPtr& error);
    void downloadAndPatch();
    // False for an empty URL (or when no archive file can be made); otherwise starts a plain
    // GET that streams the body into a new archive, whose handler hears the reply on the main
    // thread, and answers true. A body past the size limit stops the transfer.
    bool asynchronousDowloadPatch(const std::string& url, DownloadHandler completionHandler);
    // Validates the archive against the last reply's "sign", keeps a copy at `targetPath`,
    // stores the signature and runs the patch from the archive itself. False when the archive
    // was not accepted.
    bool onSuccDownloadPathZip(PatchArchive& archive, const std::string& targetPath);

    std::string cachePathForUrl(const std::string& url) const;
    // The file's bytes (through a private copy) against the keychain signature.
    bool validateZipFile(const std::string& path) const;
    // The signature rule for bytes, and for an archive by the digest of its bytes.
    static bool validateZipFile(std::string_view bytes, const std::string& secret,
                                const std::string& expectCode);
    static bool validateZipFile(PatchArchive& archive, const std::string& secret,
                                const std::string& expectCode);
    void saveSignatureToKeychain(const std::string& signature);
    std::string signatureInKeychain() const;

    bool isChecking() const { return isChecking_; }
    const std::string& checkApiUrl() const { return checkApiUrl_; }
    void setCheckApiUrl(std::string url) { checkApiUrl_ = std::move(url); }
    const std::shared_ptr<KSVJson>& patchInfoJson() const { return patchInfoJson_; }
    void setPatchInfoJson(std::shared_ptr<KSVJson> json) { patchInfoJson_ = std::move(json); }

    // Folders of the patches (Library/.lua/patch_cache, Library/.lua/.tmp).
    static std::string patchCacheDirectory();
    // Whether a file name there is that of a kept archive (the lower-case MD5 of its URL).
    static bool isPatchArchiveName(const std::string& name);
    static std::string scriptsDirectory();
    // The signing constant from the settings; "" when missing or not 32 hexadecimal digits.
    static std::string signingConstant();
    // The patcher's operations for scripts (logging, user defaults); called by the SDK's
    // registration. The application exports its own classes' (app/AppScriptOperations.h).
    static void exportScriptOperations();

private:
    // Unpacks the archive into the scripts folder and starts "main" from it; runs nothing
    // unless the whole archive unpacked. Scripts that pass their budget set the kept copy at
    // `keptPath` aside.
    bool runArchive(PatchArchive& archive, const std::string& keptPath);
    static ScriptStart runScriptsIn(const std::string& folder);
    // True when an archive set aside under `targetPath` is the one the last reply offers.
    bool offersSetAsidePatch(const std::string& targetPath);

    bool isChecking_ = false;
    std::string checkApiUrl_;
    std::shared_ptr<KSVJson> patchInfoJson_;
};

}  // namespace orv::sdk
