#include "sdk/patch/KSVLuaPatcher.h"

#include <cctype>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UIApplication.h"
#include "sdk/engine/KSVError.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/patch/ScriptBridge.h"
#include "sdk/patch/ZipUnpacker.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVVersionUtils.h"

namespace {

constexpr const char* kTag = "KSVLuaPatcher";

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

bool debugScriptsAllowed() {
    if (KSVSdkEnvironment::sharedInstance()->isDEBUG()) return true;
    orv::logWarning(kTag, "unsigned scripts run only with the debug configuration");
    return false;
}

}  // namespace

const std::shared_ptr<KSVLuaPatcher>& KSVLuaPatcher::sharedInstance() {
    static const std::shared_ptr<KSVLuaPatcher> instance = std::make_shared<KSVLuaPatcher>();
    return instance;
}

void KSVLuaPatcher::startCheckAndPatch() { sharedInstance()->startCheck(); }

void KSVLuaPatcher::end() { orv::ScriptBridge::stop(); }

void KSVLuaPatcher::testReStart() {
    if (!debugScriptsAllowed()) return;
    runScriptsIn(orv::joinPath(orv::Sandbox::libraryDirectory(), "test_patch"));
}

bool KSVLuaPatcher::_patchLocalDebugLuas() {
    std::string folder = orv::joinPath(orv::Sandbox::documentsDirectory(), "src");
    if (!orv::isDirectory(folder) || !debugScriptsAllowed()) return false;
    return runScriptsIn(folder);
}

std::string KSVLuaPatcher::patchCacheDirectory() {
    return orv::joinPath(orv::Sandbox::luaDirectory(), "patch_cache");
}

std::string KSVLuaPatcher::scriptsDirectory() {
    return orv::joinPath(orv::Sandbox::luaDirectory(), ".tmp");
}

std::string KSVLuaPatcher::signingConstant() {
    std::string constant = orv::Bundle::mainBundle().infoString(orv::info_keys::kPatchSigningKey);
    return isHexDigest(constant) ? constant : std::string();
}

bool KSVLuaPatcher::runScriptsIn(const std::string& folder) {
    std::string path = folder + "/?.lua;" + folder + "/?/init.lua;";
    setenv("LUA_PATH", path.c_str(), 1);
    return orv::ScriptBridge::start("main");
}

bool KSVLuaPatcher::runArchive(const std::string& archivePath) {
    orv::ScriptBridge::stop();
    // Unpacking replaces the scripts folder only when the whole archive came out; a refused
    // or damaged archive runs nothing (not even what the folder held before).
    if (!orv::unpackZipArchive(archivePath, scriptsDirectory())) {
        orv::logWarning(kTag, "patch archive not unpacked; no scripts run");
        return false;
    }
    return runScriptsIn(scriptsDirectory());
}

void KSVLuaPatcher::startCheck() {
    if (isChecking_) return;
    patchLocalZip();
    if (checkApiUrl_.empty()) return;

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
    if (!KSVHttpEngine::sharedInstance()->addRequest(request)) isChecking_ = false;
}

bool KSVLuaPatcher::patchLocalZip() {
    auto names = orv::listDirectory(patchCacheDirectory());
    if (!names) return false;
    std::string archive;
    for (const auto& name : *names)
        if (isArchiveName(name)) archive = name;
    if (archive.empty()) return false;
    std::string path = orv::joinPath(patchCacheDirectory(), archive);
    if (!validateZipFile(path)) {
        orv::logInfo(kTag, "kept patch is not valid for this version; not run");
        return false;
    }
    return runArchive(path);
}

void KSVLuaPatcher::onCheckResult(const std::shared_ptr<KSVJson>& data, const orv::ErrorPtr&) {
    isChecking_ = false;
    patchInfoJson_ = data;
    downloadAndPatch();
}

void KSVLuaPatcher::downloadAndPatch() {
    if (!patchInfoJson_) return;
    std::string url = patchInfoJson_->stringValueForKey("url");
    if (url.empty()) return;
    std::string target = cachePathForUrl(url);
    // A kept archive of the same URL has already run; one that no longer validates (signed
    // for an earlier version) is fetched again rather than blocking that URL for good.
    if (orv::fileExists(target) && validateZipFile(target)) return;
    std::weak_ptr<KSVLuaPatcher> weak = std::static_pointer_cast<KSVLuaPatcher>(shared_from_this());
    asynchronousDowloadPatch(url, [weak, target](const orv::HttpResponse& response) {
        auto self = weak.lock();
        if (!self) return;
        if (response.error || response.status != 200 || response.body.empty()) {
            orv::logInfo(kTag, "patch download failed");
            return;
        }
        self->onSuccDownloadPathZip(response.body, target);
    });
}

bool KSVLuaPatcher::asynchronousDowloadPatch(const std::string& url,
                                             DownloadHandler completionHandler) {
    if (url.empty()) return false;
    orv::HttpRequest request;
    request.method = orv::HttpMethod::Get;
    request.url = url;
    orv::HttpClient::shared().send(std::move(request),
                                   [handler = std::move(completionHandler)](
                                       const orv::HttpResponse& response) {
                                       if (handler) handler(response);
                                   });
    return true;
}

bool KSVLuaPatcher::onSuccDownloadPathZip(const std::string& bytes, const std::string& targetPath) {
    std::string expected = patchInfoJson_ ? patchInfoJson_->stringValueForKey("sign") : "";
    if (!validateZipFile(bytes, signingConstant(), expected)) {
        orv::logWarning(kTag, "patch signature does not match; archive dropped");
        return false;
    }
    std::string folder = orv::parentDirectory(targetPath);
    if (orv::makeDirectories(folder)) return false;
    // The new archive is written beside the old one and only then replaces it, so a failed
    // write keeps the old patch and its signature together.
    if (auto error = orv::writeFileAtomically(targetPath, bytes)) {
        orv::logWarning(kTag, "cannot keep the patch archive");
        return false;
    }
    std::string kept = targetPath.substr(folder.size() + 1);
    if (auto names = orv::listDirectory(folder))
        for (const auto& name : *names)
            if (name != kept) orv::removeItem(orv::joinPath(folder, name));
    saveSignatureToKeychain(expected);
    return runArchive(targetPath);
}

std::string KSVLuaPatcher::cachePathForUrl(const std::string& url) const {
    return orv::joinPath(patchCacheDirectory(), md5Encode(url));
}

bool KSVLuaPatcher::validateZipFile(const std::string& path) const {
    auto bytes = orv::readFile(path);
    if (!bytes) return false;
    return validateZipFile(*bytes, signingConstant(), signatureInKeychain());
}

bool KSVLuaPatcher::validateZipFile(std::string_view bytes, const std::string& secret,
                                    const std::string& expectCode) {
    if (bytes.empty() || secret.empty() || expectCode.empty()) return false;
    std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string text = KSVVersionUtils::appVersion() + md5Encode(raw) + secret;
    return md5Encode(text) == expectCode;
}

void KSVLuaPatcher::saveSignatureToKeychain(const std::string& signature) {
    if (auto error = orv::Keychain::defaultKeychain().write(
            kKSVLuaPatchKeychainService, kKSVLuaPatchKeychainAccount, signature))
        orv::logWarning(kTag, "cannot keep the patch signature");
}

std::string KSVLuaPatcher::signatureInKeychain() const {
    auto result = orv::Keychain::defaultKeychain().read(kKSVLuaPatchKeychainService,
                                                        kKSVLuaPatchKeychainAccount);
    return result.value.value_or("");
}

void KSVLuaPatcher::exportScriptOperations() {
    using orv::Json;
    using orv::ScriptBridge;
    auto text = [](const Json& args, size_t i) -> std::string {
        if (args.size() <= i || !args[i].is_string())
            throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a text");
        return args[i].get<std::string>();
    };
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
                                      if (args.size() < 2 || args[1].is_null())
                                          defaults.removeObject(key);
                                      else
                                          defaults.setObject(args[1], key);
                                      return Json();
                                  });
    const std::string application = orv::UIApplication::staticClassName();
    ScriptBridge::exportOperation(application, "openURL", [text](orv::Object& self, const Json& args) {
        return Json(static_cast<orv::UIApplication&>(self).openURL(text(args, 0)));
    });
    ScriptBridge::exportOperation(application, "canOpenURL",
                                  [text](orv::Object& self, const Json& args) {
                                      return Json(static_cast<orv::UIApplication&>(self).canOpenURL(
                                          text(args, 0)));
                                  });
}
