/*
 * Sorts a failed write's error into a full disk, a read-only disk or neither, and keeps that
 * answer when the error is wrapped in another. storageFaultOf looks at the error's own code first,
 * then at the text withStorageCause left in its userInfo, so a fault survives repeated wrapping.
 * writeRefusalAt asks the file system instead, and its errno can be sorted the same way.
 */
#include "platform/foundation/StorageFault.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sqlite.h"

namespace orv {

namespace {

// The key under which an error made of its own carries its cause's fault.
constexpr const char* kStorageFaultKey = "storageFault";
constexpr const char* kFullText = "full";
constexpr const char* kReadOnlyText = "readOnly";

StorageFault faultOfErrno(int64_t code) {
    if (code == ENOSPC || code == EDQUOT) return StorageFault::Full;
    if (code == EROFS) return StorageFault::ReadOnly;
    return StorageFault::None;
}

}  // namespace

StorageFault storageFaultOf(const ErrorPtr& error) {
    if (!error) return StorageFault::None;
    if (error->domain == kFileErrorDomain || error->domain == kKeychainErrorDomain) {
        if (StorageFault fault = faultOfErrno(error->code); fault != StorageFault::None) return fault;
    } else if (error->domain == kSqliteErrorDomain) {
        // The primary code, whether or not the connection gave extended ones.
        const int64_t primary = error->code & 0xff;
        // Extended codes hold the primary one in their low byte: 1032 & 0xff is 8,
        // SQLITE_READONLY.
        if (primary == SQLITE_FULL) return StorageFault::Full;
        if (primary == SQLITE_READONLY) return StorageFault::ReadOnly;
    }
    // Reached also when a known domain's code named no fault, so an EIO wrapper still yields its
    // cause's fault.
    const std::string carried = error->infoString(kStorageFaultKey);
    if (carried == kFullText) return StorageFault::Full;
    if (carried == kReadOnlyText) return StorageFault::ReadOnly;
    return StorageFault::None;
}

ErrorPtr withStorageCause(const ErrorPtr& error, const ErrorPtr& cause) {
    const StorageFault fault = storageFaultOf(cause);
    if (!error || fault == StorageFault::None) return error;
    // Works on a copy, leaving the userInfo of the error passed in unchanged.
    Json info = error->userInfo ? *error->userInfo : Json::object();
    info[kStorageFaultKey] = fault == StorageFault::Full ? kFullText : kReadOnlyText;
    return makeError(error->domain, error->code, info);
}

ErrorPtr writeRefusalAt(const std::string& path) {
    std::string folder = path;
    // The nearest folder that is there: what is below it would be made in it.
    while (!isDirectory(folder)) {
        const std::string parent = parentDirectory(folder);
        // No higher folder is left to try; without this exit the loop would never end.
        if (parent == folder) return nullptr;
        folder = parent;
    }
    if (::access(folder.c_str(), W_OK) == 0) return nullptr;
    // Saved first, because building the error below may change errno.
    const int code = errno;
    return makeError(kFileErrorDomain, code, Json{{"path", folder}, {"message", std::strerror(code)}});
}

}  // namespace orv
