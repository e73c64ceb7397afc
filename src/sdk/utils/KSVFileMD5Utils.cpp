/*
 * Computes a file's MD5 by feeding one digest from a fixed buffer. The URL form is first reduced
 * to a local path and then takes the same route, and a failure at any step gives nothing.
 */
#include "sdk/utils/KSVFileMD5Utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/Digest.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

// Closes the descriptor on every way out of md5ForFilePath(). A copy would close it twice.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string> KSVFileMD5Utils::md5ForFilePath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::nullopt;
    struct stat st;
    // Asks the open descriptor rather than the path, so the answer is about the very file being
    // read; a directory stops here.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

    orv::Md5 md5;
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            // An interrupted read delivered no bytes, so repeating it leaves the digest correct.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (!md5.update(buffer.data(), static_cast<std::size_t>(n))) return std::nullopt;
    }
    const auto digest = md5.finish();
    if (!digest) return std::nullopt;
    return orv::hexText(digest->data(), digest->size());
}

std::optional<std::string> KSVFileMD5Utils::md5ForFileURL(std::string_view fileURL) {
    constexpr std::string_view kScheme = "file://";
    if (fileURL.size() < kScheme.size() || !orv::caseInsensitiveEquals(fileURL.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = fileURL.substr(kScheme.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !orv::caseInsensitiveEquals(host, "localhost")) return std::nullopt;
    std::string_view path = rest.substr(slash);
    // Cut before decoding, so an escaped "%3F" stays part of the name.
    path = path.substr(0, path.find_first_of("?#"));
    // Percent escapes only: a "+" in a path is a plus sign, not a blank.
    std::string escaped;
    for (char c : path) {
        // urlDecode() would turn "+" into a blank; "a+b" goes in as "a%2Bb" and comes out as
        // "a+b".
        if (c == '+')
            escaped += "%2B";
        else
            escaped += c;
    }
    auto decoded = urlDecode(escaped);
    if (!decoded) return std::nullopt;
    return md5ForFilePath(*decoded);
}

}  // namespace orv::sdk
