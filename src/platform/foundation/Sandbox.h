#pragma once
// The application's home folder, laid out as on the phone:
//   <home>/Library/workshop/             catalog and cache databases, guide packages
//   <home>/Library/DownloadCache/        download tasks
//   <home>/Library/.lua/                 script patches
//   <home>/Library/managed_image_cache/  kept images
//   <home>/Library/Preferences/          user defaults
//   <home>/Library/Caches/
//   <home>/Documents/                    the archived user
//   <home>/tmp/                          message lists
// The home is $ORVIANTA_HOME, else $XDG_DATA_HOME/orvianta, else ~/.local/share/orvianta,
// read once per process. Paths are returned without a trailing "/".
//
// Thread-safety: any thread.
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

namespace orv {

class Sandbox {
public:
    static std::string homeDirectory();
    // The user's own home ($HOME, else the password database), not the application's.
    static std::string userHomeDirectory();
    static std::string libraryDirectory();
    static std::string workshopDirectory();
    static std::string downloadCacheDirectory();
    static std::string luaDirectory();
    static std::string managedImageCacheDirectory();
    static std::string preferencesDirectory();
    static std::string cachesDirectory();
    static std::string documentsDirectory();
    static std::string temporaryDirectory();

    // Every folder above, in the order listed (home first).
    static std::vector<std::string> allDirectories();

    // Creates the home (owner-only) and every folder above that is missing; leaves what
    // exists alone. nullptr on success.
    [[nodiscard]] static ErrorPtr prepare();

    // Takes an advisory lock on "<home>/.lock" (made with the home when missing) for the rest
    // of the process's life; the kernel lets it go however the process ends. The lock file is
    // never opened through a link and never waited on: anything there that is no regular file
    // (a folder, a link, a named pipe) is set aside as a damaged store is, in one log line, and
    // made anew. In a home that cannot be written an existing lock file is locked read-only;
    // where no lock can be had at all (no lock file can be made, the file system refuses
    // locks) the run goes on without it, said in one log line. False, with `why`, only when
    // another process holds the lock or the home cannot be made. Again in the same process:
    // true. A home that cannot be written is said once, in one log line, when the lock is had
    // (or the run goes without it): its stores are read, and the run's changes cannot be kept.
    static bool lockHome(std::string* why);
};

}  // namespace orv
