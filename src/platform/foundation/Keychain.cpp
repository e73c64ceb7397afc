#include "platform/foundation/Keychain.h"

#include <cerrno>
#include <cstdlib>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"

namespace orv {

namespace {

// File form: {"items": [{"service": s, "account": a, "value": v}, ...]} in order of creation.
struct Items {
    Json list = Json::array();
    ErrorPtr error;     // the items could not be read
    ErrorPtr readOnly;  // they were read, but the file may not be written over
};

[[nodiscard]] ErrorPtr damaged(const std::string& path, const std::string& why) {
    return makeError(kKeychainErrorDomain, kKeychainDamaged, Json{{"path", path}, {"message", why}});
}

// A keychain that cannot be read back is set aside (logged) and read as empty, so that the
// next write makes a sound one: left in place it would refuse every write for ever, the
// default token fetched at each launch included. Only one that cannot be set aside stays an
// error, and is then never written over.
Items load(const std::string& path) {
    Items items;
    ErrorPtr why;
    StoreFileState state = readStoreFile(
        path,
        [&](const std::string& text) -> ErrorPtr {
            std::shared_ptr<Json> parsed = parseJsonContainer(text);
            if (!parsed || !parsed->is_object() || !parsed->contains("items") || !(*parsed)["items"].is_array())
                return damaged(path, "not a keychain file");
            for (const Json& item : (*parsed)["items"]) {
                if (!item.is_object() || !item.value("service", Json()).is_string() ||
                    !item.value("account", Json()).is_string() || !item.value("value", Json()).is_string())
                    return damaged(path, "malformed item");
            }
            items.list = (*parsed)["items"];
            return nullptr;
        },
        &why, DeniedStoreFile::Keep);
    // A file this user may not read (left by a run under another user) is no damage: it stays
    // where it is, and this run goes without its items (signed out) and never writes over it.
    if (state == StoreFileState::Denied)
        items.error = makeError(kKeychainErrorDomain, why ? why->code : EACCES,
                                Json{{"path", path}, {"message", reasonOf(why)}});
    // One of another user (a run under another user, root, left it readable): its items are
    // used, but a rewrite would make it this user's and private, lost to its owner.
    if (state == StoreFileState::OthersFile)
        items.readOnly = makeError(kKeychainErrorDomain, why ? why->code : EPERM,
                                   Json{{"path", path}, {"message", reasonOf(why)}});
    if (state == StoreFileState::Unreadable)
        items.error = makeError(kKeychainErrorDomain, kKeychainDamaged,
                                Json{{"path", path}, {"message", reasonOf(why)}});
    return items;
}

[[nodiscard]] ErrorPtr save(const std::string& path, const Json& list) {
    if (ErrorPtr error = makeDirectories(parentDirectory(path), 0700)) return storeWriteFailed(path, error);
    Json doc = Json::object();
    doc["items"] = list;
    std::string text;
    try {
        text = doc.dump(2) + "\n";
    } catch (const Json::exception&) {
        // JSON holds UTF-8 text only; such a value cannot be kept (and is not silently altered).
        return makeError(kKeychainErrorDomain, EINVAL, Json{{"path", path}, {"message", "value is not UTF-8 text"}});
    }
    if (ErrorPtr error = writeFileAtomically(path, text, 0600))
        return storeWriteFailed(path, makeError(kKeychainErrorDomain, error->code, *error->userInfo));
    storeWritten(path);
    return nullptr;
}

Json::iterator findItem(Json& list, const std::string& service, const std::string& account) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)["service"] == service && (*it)["account"] == account) return it;
    }
    return list.end();
}

}  // namespace

std::string Keychain::defaultPath() {
    if (const char* path = std::getenv("ORVIANTA_KEYCHAIN"); path && *path) return path;
    // A home given by name is a device of its own: a keychain shared with the user's other
    // homes would be cleared of its signed-in user by the first launch of each of them.
    if (const char* home = std::getenv("ORVIANTA_HOME"); home && *home)
        return joinPath(Sandbox::homeDirectory(), "keychain");
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else config = joinPath(Sandbox::userHomeDirectory(), ".config");
    return joinPath(joinPath(config, "orvianta"), "keychain");
}

Keychain& Keychain::defaultKeychain() {
    static Keychain* keychain = new Keychain(defaultPath());  // never destroyed
    return *keychain;
}

Keychain::Keychain(std::string path) : path_(std::move(path)) {}

KeychainReadResult Keychain::read(const std::string& service, const std::string& account) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Items items = load(path_);
    KeychainReadResult result;
    if (items.error) {
        result.error = items.error;
        return result;
    }
    auto it = findItem(items.list, service, account);
    if (it != items.list.end()) result.value = (*it)["value"].get<std::string>();
    return result;
}

ErrorPtr Keychain::write(const std::string& service, const std::string& account, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Items items = load(path_);
    if (items.error) return items.error;  // never overwrite what we cannot read
    if (items.readOnly) return items.readOnly;
    auto it = findItem(items.list, service, account);
    if (it != items.list.end()) {
        (*it)["value"] = value;
    } else {
        Json item = Json::object();
        item["service"] = service;
        item["account"] = account;
        item["value"] = value;
        items.list.push_back(std::move(item));
    }
    return save(path_, items.list);
}

ErrorPtr Keychain::deleteItem(const std::string& service, const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    Items items = load(path_);
    if (items.error) return items.error;
    if (items.readOnly) return items.readOnly;
    auto it = findItem(items.list, service, account);
    if (it == items.list.end())
        return makeError(kKeychainErrorDomain, kKeychainItemNotFound,
                         Json{{"service", service}, {"account", account}});
    items.list.erase(it);
    return save(path_, items.list);
}

}  // namespace orv
