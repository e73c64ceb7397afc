#pragma once
// The keychain stand-in: generic password items, (service, account) -> text, kept in one
// file readable by the owner only (mode 0600, folder 0700). The file lives outside the default
// home folder, so removing the application's data leaves the items behind, as on the phone:
// $ORVIANTA_KEYCHAIN, else "keychain" in the home when $ORVIANTA_HOME names one (each home
// is a device of its own, whose first launch clears its signed-in user), else
// $XDG_CONFIG_HOME/orvianta/keychain, else ~/.config/orvianta/keychain.
// Every change rewrites the file atomically. The values are not encrypted: the file's
// permissions are their protection, as for other per-user credential files. A file that
// cannot be read back as a keychain is set aside as "<path>.damaged" (logged) and the
// keychain starts empty, so the next write makes a sound one. A file this user may not read
// (permission denied: left by a run under another user) is no damage: it is logged once and
// left where it is, reads and writes answer the errno value, and nothing writes over it. A
// file of another user that this one may read is used read-only: logged once, its items are
// read, and writes and deletions answer EPERM (a rewrite would make it this user's, private).
//
// Thread-safety: any thread (one lock per keychain object). Two processes that change the
// same file at the same moment may lose one of the changes.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace orv {

// Errors: domain "orv.keychain"; code kKeychainItemNotFound for a delete of a missing item,
// kKeychainDamaged for a damaged file that could not be set aside (it is then left untouched
// and never written over), and the errno value for a file that cannot be written, that this
// user may not read, or (EPERM) that belongs to another user.
inline constexpr const char* kKeychainErrorDomain = "orv.keychain";
inline constexpr int64_t kKeychainItemNotFound = -25300;
inline constexpr int64_t kKeychainDamaged = -25318;

struct KeychainReadResult {
    std::optional<std::string> value;  // nullopt: missing item, or an error
    ErrorPtr error;                    // nullptr unless the keychain could not be read
    bool found() const { return value.has_value(); }
};

class Keychain {
public:
    // The keychain of the process (path from the environment, read once).
    static Keychain& defaultKeychain();
    static std::string defaultPath();

    explicit Keychain(std::string path);
    const std::string& path() const { return path_; }

    // A missing item (or a missing or damaged file) is not an error.
    KeychainReadResult read(const std::string& service, const std::string& account) const;
    // Adds the item or replaces its value. nullptr on success.
    [[nodiscard]] ErrorPtr write(const std::string& service, const std::string& account, const std::string& value);
    // nullptr when the item was there and is gone; kKeychainItemNotFound when there was none.
    [[nodiscard]] ErrorPtr deleteItem(const std::string& service, const std::string& account);

private:
    std::string path_;
    mutable std::mutex mutex_;
};

}  // namespace orv
