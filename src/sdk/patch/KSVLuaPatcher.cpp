/*
 * Two paths end in runArchive: at launch the kept archive is copied, checked against the keychain
 * signature and run; after the service's reply a downloaded archive is checked against that
 * reply's "sign", stored and run in its place. startCheck drives both in that order, and the
 * request's callback leads on to onCheckResult, downloadAndPatch and, once the body has arrived,
 * onSuccDownloadPathZip. patchInfoJson_ carries the reply between these steps, while isChecking_
 * covers the service request but not the download. The callbacks hold the patcher weakly, so a
 * result that arrives after its destruction is dropped.
 */
#include "sdk/patch/KSVLuaPatcher.h"

#include <cctype>
#include <span>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "sdk/engine/KSVError.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/patch/PatchArchive.h"
#include "sdk/patch/ScriptBridge.h"
#include "sdk/patch/ZipUnpacker.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVVersionUtils.h"

namespace orv::sdk {

namespace {

constexpr const char* kPatcherTag = "KSVLuaPatcher";

// Takes digits of either case, which suits the signing constant; isArchiveName narrows this to
// lower case.
bool isHexDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The name of an accepted archive: the lower-case MD5 of its URL. Leftovers of an interrupted
// write (temporary names beside it) are not archives.
bool isArchiveName(const std::string& name) {
    if (!isHexDigest(name)) return false;
    for (char c : name)
        if (std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

// The settings' limits, with the shipped values when a setting is missing.
uint64_t archiveLimit() {
    // The fallback is 16 * 1,048,576 = 16,777,216 bytes.
    return static_cast<uint64_t>(orv::Bundle::mainBundle().positiveInteger(
        orv::info_keys::kPatchArchiveMaxBytes, 16 << 20));
}

UnpackLimits unpackLimits() {
    // The fallback, 67,108,864 bytes, is four times that of the packed archive.
    return {static_cast<uint64_t>(orv::Bundle::mainBundle().positiveInteger(
        orv::info_keys::kPatchUnpackedMaxBytes, 64 << 20))};
}

ScriptLimits scriptLimits() {
    const auto& bundle = orv::Bundle::mainBundle();
    // The values go by position, instructions first and memory second; the memory fallback is 32
    // << 20 = 33,554,432 bytes.
    return {static_cast<uint64_t>(
                bundle.positiveInteger(orv::info_keys::kPatchScriptMaxInstructions, 20000000)),
            static_cast<size_t>(
                bundle.positiveInteger(orv::info_keys::kPatchScriptMaxMemoryBytes, 32 << 20))};
}

// The suffix makes the name longer than 32 characters, so isArchiveName rejects it: patchLocalZip
// passes the file over, while offersSetAsidePatch can still find it from the URL's path.
std::string setAsidePath(const std::string& keptPath) { return keptPath + ".aside"; }

bool debugScriptsAllowed() {
    if (KSVSdkEnvironment::sharedInstance()->isDEBUG()) return true;
    orv::logWarning(kPatcherTag, "unsigned scripts run only with the debug configuration");
    return false;
}

}  // namespace

const std::shared_ptr<KSVLuaPatcher>& KSVLuaPatcher::sharedInstance() {
    // Owned by a shared_ptr because startCheck and downloadAndPatch call shared_from_this, which
    // needs a shared owner.
    static const std::shared_ptr<KSVLuaPatcher> instance = std::make_shared<KSVLuaPatcher>();
    return instance;
}

void KSVLuaPatcher::startCheckAndPatch() { sharedInstance()->startCheck(); }

void KSVLuaPatcher::end() { ScriptBridge::stop(); }

void KSVLuaPatcher::testReStart() {
    if (!debugScriptsAllowed()) return;
    runScriptsIn(orv::joinPath(orv::Sandbox::libraryDirectory(), "test_patch"));
}

bool KSVLuaPatcher::_patchLocalDebugLuas() {
    ORV_DCHECK_MAIN_THREAD();
    std::string folder = orv::joinPath(orv::Sandbox::documentsDirectory(), "src");
    // The folder is tested first, so a device without it does not log the warning about unsigned
    // scripts.
    if (!orv::isDirectory(folder) || !debugScriptsAllowed()) return false;
    return runScriptsIn(folder) == ScriptStart::Running;
}

std::string KSVLuaPatcher::patchCacheDirectory() {
    return orv::joinPath(orv::Sandbox::luaDirectory(), "patch_cache");
}

bool KSVLuaPatcher::isPatchArchiveName(const std::string& name) { return isArchiveName(name); }

std::string KSVLuaPatcher::scriptsDirectory() {
    return orv::joinPath(orv::Sandbox::luaDirectory(), ".tmp");
}

std::string KSVLuaPatcher::signingConstant() {
    std::string constant = orv::Bundle::mainBundle().infoString(orv::info_keys::kPatchSigningKey);
    return isHexDigest(constant) ? constant : std::string();
}

ScriptStart KSVLuaPatcher::runScriptsIn(const std::string& folder) {
    // The search path goes to the interpreter itself: the environment is the whole process's,
    // and the network thread reads it while we would be writing it.
    return ScriptBridge::start("main", folder, scriptLimits());
}

bool KSVLuaPatcher::runArchive(PatchArchive& archive, const std::string& keptPath) {
    // The old scripts stop before the folder they were started from is replaced. If unpacking then
    // fails, no patch is left running.
    ScriptBridge::stop();
    // Unpacked from the archive that was checked, never from a path that may have changed
    // since. Unpacking replaces the scripts folder only when the whole archive came out; a
    // refused or damaged archive runs nothing (not even what the folder held before).
    if (!unpackZipArchive(archive.fd(), scriptsDirectory(), unpackLimits())) {
        orv::logWarning(kPatcherTag, "patch archive not unpacked; no scripts run");
        return false;
    }
    ScriptStart started = runScriptsIn(scriptsDirectory());
    if (started == ScriptStart::OverBudget) {
        // Left in place it would stall every launch before the check could replace it.
        orv::logError(kPatcherTag, "patch set aside: its scripts passed their budget");
        // The rename takes the archive out of the launch path but keeps its bytes, which
        // offersSetAsidePatch needs to recognise the same offer. If the rename fails, the file
        // keeps its archive name and is tried again at the next launch.
        if (auto error = orv::moveItem(keptPath, setAsidePath(keptPath)))
            orv::logError(kPatcherTag, "cannot set the patch aside: " + error->description());
    }
    return started == ScriptStart::Running;
}

void KSVLuaPatcher::startCheck() {
    ORV_DCHECK_MAIN_THREAD();
    // This comes before patchLocalZip so that a repeated call cannot restart running scripts while
    // a request is outstanding.
    if (isChecking_) return;
    // The kept patch runs before the network is asked and even when no check URL is set, so it
    // does not depend on the service.
    patchLocalZip();
    if (checkApiUrl_.empty()) return;

    // Raised before the request is handed over: if a completion ran before a later assignment, the
    // flag would stay true and block further checks.
    isChecking_ = true;
    auto request = KSVHttpRequest::dataRequest();
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestUrl(checkApiUrl_);
    std::weak_ptr<KSVLuaPatcher> weak = std::static_pointer_cast<KSVLuaPatcher>(shared_from_this());
    request->setRequestCompleteCallback([weak](const std::string&,
                                               const std::shared_ptr<KSVJson>& json,
                                               const orv::ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        orv::ErrorPtr failure = error;
        if (!failure && json && json->intValueForKey("rc") != 0) {
            orv::Json info = orv::Json::object();
            info[kKSVErrorInfo_Str_Msg] = json->stringValueForKey("rm");
            failure = orv::makeError(kKSVErrorDomain, json->longlongValueForKey("rc"), info);
        }
        std::shared_ptr<KSVJson> data;
        if (json && json->hasValueForKey("data")) data = json->jsonForKey("data");
        self->onCheckResult(data, failure);
    });
    // When the engine does not take the request, the flag is lowered here; otherwise later calls
    // would return at the guard above.
    if (!KSVHttpEngine::sharedInstance()->addRequest(request)) isChecking_ = false;
}

bool KSVLuaPatcher::patchLocalZip() {
    ORV_DCHECK_MAIN_THREAD();
    auto names = orv::listDirectory(patchCacheDirectory());
    if (!names) return false;
    std::string archive;
    // An accepted download removes the other files of the folder, so usually one name matches. If
    // several do, the last one listed wins.
    for (const auto& name : *names)
        if (isArchiveName(name)) archive = name;
    if (archive.empty()) return false;
    std::string path = orv::joinPath(patchCacheDirectory(), archive);
    auto copy = PatchArchive::copyOf(path, archiveLimit());
    // The signature covers the app version, so a patch kept from before an app update fails here.
    // The file stays where it is, and downloadAndPatch may fetch it again.
    if (!copy || !validateZipFile(*copy, signingConstant(), signatureInKeychain())) {
        orv::logInfo(kPatcherTag, "kept patch is not valid for this version; not run");
        return false;
    }
    // The scripts come from the copy; the path is passed only so that the stored file can be
    // renamed if they exceed their budget.
    return runArchive(*copy, path);
}

void KSVLuaPatcher::onCheckResult(const std::shared_ptr<KSVJson>& data, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // Cleared on failure too, so the next startCheck can ask again. A reply without "data" arrives
    // as null, which makes downloadAndPatch return at once.
    isChecking_ = false;
    patchInfoJson_ = data;
    downloadAndPatch();
}

void KSVLuaPatcher::downloadAndPatch() {
    ORV_DCHECK_MAIN_THREAD();
    if (!patchInfoJson_) return;
    std::string url = patchInfoJson_->stringValueForKey("url");
    if (url.empty()) return;
    std::string target = cachePathForUrl(url);
    // A kept archive of the same URL has already run; one that no longer validates (signed
    // for an earlier version) is fetched again rather than blocking that URL for good.
    if (orv::fileExists(target) && validateZipFile(target)) return;
    // A renamed archive no longer counts as existing in the test above, so without this one the
    // over-budget patch would be downloaded and run again at each check.
    if (offersSetAsidePatch(target)) {
        orv::logInfo(kPatcherTag, "the patch on offer was set aside for passing its budget; not fetched");
        return;
    }
    std::weak_ptr<KSVLuaPatcher> weak = std::static_pointer_cast<KSVLuaPatcher>(shared_from_this());
    bool started = asynchronousDowloadPatch(
        url, [weak, target](const orv::HttpResponse& response,
                            const std::shared_ptr<PatchArchive>& archive) {
            auto self = weak.lock();
            if (!self) return;
            // Asked first because passing the limit also stops the transfer, which could otherwise
            // be logged as an ordinary failed download.
            if (archive->overLimit()) {
                orv::logWarning(kPatcherTag, "patch archive larger than " +
                                          std::to_string(archive->limit()) + " bytes; dropped");
                return;
            }
            if (response.error || response.status != 200 || archive->size() == 0) {
                orv::logInfo(kPatcherTag, "patch download failed");
                return;
            }
            self->onSuccDownloadPathZip(*archive, target);
        });
    if (!started) orv::logInfo(kPatcherTag, "patch download failed");
}

bool KSVLuaPatcher::offersSetAsidePatch(const std::string& targetPath) {
    std::string aside = setAsidePath(targetPath);
    if (!orv::fileExists(aside) || !patchInfoJson_) return false;
    auto copy = PatchArchive::copyOf(aside, archiveLimit());
    // Compared with the reply's "sign", not with the keychain: if the service now offers different
    // bytes at the same URL, the file set aside no longer matches and the download goes ahead.
    return copy && validateZipFile(*copy, signingConstant(), patchInfoJson_->stringValueForKey("sign"));
}

bool KSVLuaPatcher::asynchronousDowloadPatch(const std::string& url,
                                             DownloadHandler completionHandler) {
    ORV_DCHECK_MAIN_THREAD();
    if (url.empty()) return false;
    // Shared because the data callback and the completion callback both hold it, and the handler
    // receives it after the transfer.
    std::shared_ptr<PatchArchive> archive = PatchArchive::create(archiveLimit());
    if (!archive) return false;
    orv::HttpRequest request;
    request.method = orv::HttpMethod::Get;
    request.url = url;
    // The body goes to the archive as it arrives, hashed on the way; past the limit the
    // transfer stops.
    request.bufferBody = false;
    request.onData = [archive](const orv::HttpResponse& head, std::string_view chunk) {
        // The first chunk of a reply with another status is refused, so the text of an error page
        // is not taken for archive bytes.
        return head.status == 200 && archive->append(chunk);
    };
    orv::HttpClient::shared().send(
        std::move(request), [archive, handler = std::move(completionHandler)](
                                const orv::HttpResponse& response) {
            // Called for failed transfers as well, with whatever the archive holds by then, so the
            // handler itself has to test the limit, the error, the status and the size.
            if (handler) handler(response, archive);
        });
    return true;
}

bool KSVLuaPatcher::onSuccDownloadPathZip(PatchArchive& archive,
                                          const std::string& targetPath) {
    ORV_DCHECK_MAIN_THREAD();
    // Without a stored reply the expected code is empty, which signatureMatches refuses.
    std::string expected = patchInfoJson_ ? patchInfoJson_->stringValueForKey("sign") : "";
    if (!validateZipFile(archive, signingConstant(), expected)) {
        orv::logWarning(kPatcherTag, "patch signature does not match; archive dropped");
        return false;
    }
    std::string folder = orv::parentDirectory(targetPath);
    // The result is an error object, so a true value here means the folder could not be made.
    if (orv::makeDirectories(folder)) return false;
    // The new archive is written beside the old one and only then replaces it, so a failed
    // write keeps the old patch and its signature together.
    if (auto error = archive.copyTo(targetPath)) {
        orv::logWarning(kPatcherTag, "cannot keep the patch archive");
        return false;
    }
    // Skips the folder and one separator: for "/a/b" the folder "/a" has 2 characters, and
    // substr(3) leaves "b".
    std::string kept = targetPath.substr(folder.size() + 1);
    // Runs only once the new archive is in place. It also removes files set aside earlier, and
    // leaves patchLocalZip a single archive to choose.
    if (auto names = orv::listDirectory(folder))
        for (const auto& name : *names)
            if (name != kept)
                orv::logFailure(orv::removeItem(orv::joinPath(folder, name)), kPatcherTag, "cannot remove an older patch " + name);
    // One keychain item serves the whole folder, which fits because one archive is kept. It is
    // written before the run, so the next launch can validate the file however the scripts end.
    saveSignatureToKeychain(expected);
    return runArchive(archive, targetPath);
}

std::string KSVLuaPatcher::cachePathForUrl(const std::string& url) const {
    ORV_DCHECK_MAIN_THREAD();
    // The name depends on the whole URL text, query included, so the same URL leads to the same
    // file at every launch, and a changed query counts as a different patch.
    return orv::joinPath(patchCacheDirectory(), md5Encode(url));
}

namespace {

// The signature rule, on the lower-case hex MD5 of the archive's bytes.
bool signatureMatches(const std::string& bytesMd5, const std::string& secret,
                      const std::string& expectCode) {
    // An empty part means something is missing: a digest after a failed write, a malformed signing
    // constant, or no stored or offered signature. Each refuses the archive.
    if (bytesMd5.empty() || secret.empty() || expectCode.empty()) return false;
    // The parts are joined without separators: version "1.2", a 32-digit digest and the 32-digit
    // constant give 67 characters to hash. Under version "1.3" the same archive yields another
    // code. The comparison is exact, letter case included.
    return md5Encode(KSVVersionUtils::appVersion() + bytesMd5 + secret) == expectCode;
}

}  // namespace

bool KSVLuaPatcher::validateZipFile(const std::string& path) const {
    ORV_DCHECK_MAIN_THREAD();
    // This copy serves the check alone and is gone on return. Code that goes on to run the archive
    // makes its own copy and calls the archive overload, as patchLocalZip does.
    auto copy = PatchArchive::copyOf(path, archiveLimit());
    return copy && validateZipFile(*copy, signingConstant(), signatureInKeychain());
}

bool KSVLuaPatcher::validateZipFile(std::string_view bytes, const std::string& secret,
                                    const std::string& expectCode) {
    if (bytes.empty()) return false;
    std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return signatureMatches(md5Encode(raw), secret, expectCode);
}

bool KSVLuaPatcher::validateZipFile(PatchArchive& archive, const std::string& secret,
                                    const std::string& expectCode) {
    if (archive.size() == 0) return false;
    // Asking for the digest ends the archive's appending, so this must come after the last byte;
    // it is also why the parameter is not const.
    return signatureMatches(archive.md5(), secret, expectCode);
}

void KSVLuaPatcher::saveSignatureToKeychain(const std::string& signature) {
    ORV_DCHECK_MAIN_THREAD();
    // A failed write does not stop the patch from running now. At the next launch the archive may
    // then fail validation, and the check downloads it again.
    if (auto error = orv::Keychain::defaultKeychain().write(
            kKSVLuaPatchKeychainService, kKSVLuaPatchKeychainAccount, signature))
        orv::logWarning(kPatcherTag, "cannot keep the patch signature");
}

std::string KSVLuaPatcher::signatureInKeychain() const {
    ORV_DCHECK_MAIN_THREAD();
    auto result = orv::Keychain::defaultKeychain().read(kKSVLuaPatchKeychainService,
                                                        kKSVLuaPatchKeychainAccount);
    return result.value.value_or("");
}

void KSVLuaPatcher::exportScriptOperations() {
    using orv::Json;
    // Captured by value below, because the handlers are called after this function has returned.
    const auto text = ScriptBridge::textArgument;
    const std::string patcher = staticClassName();
    ScriptBridge::exportOperation(patcher, "log", [text](orv::Object&, const Json& args) {
        orv::logInfo("lua", text(args, 0));
        return Json();
    });
    ScriptBridge::exportOperation(patcher, "userDefault", [text](orv::Object&, const Json& args) {
        return orv::UserDefaults::standardUserDefaults().objectForKey(text(args, 0));
    });
    ScriptBridge::exportOperation(patcher, "setUserDefault",
                                  [text](orv::Object&, const Json& args) {
                                      auto& defaults = orv::UserDefaults::standardUserDefaults();
                                      std::string key = text(args, 0);
                                      // A script removes a key by passing it alone or with null.
                                      // The size is tested first, so args[1] is read only when it
                                      // exists.
                                      if (args.size() < 2 || args[1].is_null())
                                          defaults.removeObject(key);
                                      else
                                          defaults.setObject(args[1], key);
                                      return Json();
                                  });
}

}  // namespace orv::sdk
