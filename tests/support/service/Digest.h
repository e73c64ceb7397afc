#pragma once
// Digests the local service checks signatures with, computed independently of the client.
#include <string>

namespace orv::test {

// The MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);

}  // namespace orv::test
