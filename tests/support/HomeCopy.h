#pragma once
// The home folder as a restart finds it on the disk, copied for a second process while this one
// runs on: a process holds the stores it has open (their logs' index lives in its memory), so a
// restart on the same home must come once this one has let them go, or run on a copy.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/Sandbox.h"

namespace orv::test {

// A copy of the home under the test's temporary folder (removed with it); "" when it could
// not be made.
inline std::string copyOfHome() {
    namespace fs = std::filesystem;
    const fs::path copy = fs::temp_directory_path() / "home-after-a-restart";
    std::error_code ec;
    fs::remove_all(copy, ec);
    fs::copy(Sandbox::homeDirectory(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return ec ? std::string() : copy.string();
}

}  // namespace orv::test
