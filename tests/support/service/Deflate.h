#pragma once
// Compression for the local service's bodies and packages (zlib).
#include <string>

namespace orv::test {

// gzip framing, as "Content-Encoding: gzip" sends it.
std::string gzipBytes(const std::string& bytes);
// Raw deflate, as a zip entry stores it.
std::string rawDeflate(const std::string& bytes);

}  // namespace orv::test
