#pragma once
// MD5, in one place over GLib's checksums: of bytes at hand, or of bytes fed in pieces (a file
// read in chunks, an archive as it arrives). GLib is mapped from the start (the text engine
// needs it), so a launch's first digest loads no library.
//
// Thread-safety: the functions, any thread; one Md5 object, one thread at a time.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

using Md5Bytes = std::array<unsigned char, 16>;

Md5Bytes md5Digest(const void* bytes, std::size_t size);
// The digest as 32 hex digits, lower-case unless asked otherwise.
std::string md5Hex(std::string_view bytes, bool upperCase = false);

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // False once finish() was called.
    bool update(const void* bytes, std::size_t size);
    // The digest of everything fed; nullopt when finish() was called before.
    std::optional<Md5Bytes> finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace orv
