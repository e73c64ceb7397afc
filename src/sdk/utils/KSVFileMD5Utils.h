#pragma once
// KSVFileMD5Utils: the MD5 of a whole file, read in pieces so that a guide package of many
// megabytes never sits in memory at once.
//
// Thread-safety: any thread.
#include <optional>
#include <string>
#include <string_view>

namespace orv::sdk {

class KSVFileMD5Utils {
public:
    // Lower-case hex digits of the file's MD5; nothing when the file cannot be read.
    static std::optional<std::string> md5ForFilePath(const std::string& path);
    // The same for a "file:" URL ("file:///a/b%20c" or "file://localhost/a/b"); nothing for a
    // URL of another scheme or host.
    static std::optional<std::string> md5ForFileURL(std::string_view fileURL);
};

}  // namespace orv::sdk
