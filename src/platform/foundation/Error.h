#pragma once
// Errors are values: a domain, a code and a user-info dictionary. Held by shared pointer to
// const; "no error" is a null pointer, never an Error object.
//
// Thread-safety: any thread: an Error is immutable once made (ErrorPtr points to const).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

namespace orv {

struct Error {
    std::string domain;
    int64_t code = 0;
    std::shared_ptr<const Json> userInfo;  // a JSON object (never null when made by make())

    // Reads a text value of userInfo ("" when missing or not a text).
    std::string infoString(const std::string& key) const;
    // Reads an integer value of userInfo (0 when missing).
    int64_t infoInt(const std::string& key) const;
    // "domain(code) userInfo" for logs and test failures.
    std::string description() const;
};

using ErrorPtr = std::shared_ptr<const Error>;

[[nodiscard]] ErrorPtr makeError(std::string domain, int64_t code);
[[nodiscard]] ErrorPtr makeError(std::string domain, int64_t code, const Json& userInfo);

// The human reason of an error: its "message" when it has one, else its description.
std::string reasonOf(const ErrorPtr& error);
// For a failure the caller goes on past: logs "<what>: <reason>" in one line under `tag`
// (nothing for no error). True when there was a failure.
bool logFailure(const ErrorPtr& error, const std::string& tag, const std::string& what);

}  // namespace orv
