#include "platform/foundation/Sandbox.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StoreHealing.h"

namespace orv {

namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string resolveHome() {
    std::string home = envOrEmpty("ORVIANTA_HOME");
    if (home.empty()) {
        std::string data = envOrEmpty("XDG_DATA_HOME");
        if (data.empty()) data = joinPath(Sandbox::userHomeDirectory(), ".local/share");
        home = joinPath(data, "orvianta");
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

const std::string& home() {
    static const std::string value = resolveHome();  // thread-safe static initialisation
    return value;
}

std::string library(const char* sub) { return joinPath(joinPath(home(), "Library"), sub); }

}  // namespace

std::string Sandbox::homeDirectory() { return home(); }

std::string Sandbox::userHomeDirectory() {
    std::string fromEnvironment = envOrEmpty("HOME");
    if (!fromEnvironment.empty()) return fromEnvironment;
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

std::string Sandbox::libraryDirectory() { return joinPath(home(), "Library"); }
std::string Sandbox::workshopDirectory() { return library("workshop"); }
std::string Sandbox::downloadCacheDirectory() { return library("DownloadCache"); }
std::string Sandbox::luaDirectory() { return library(".lua"); }
std::string Sandbox::managedImageCacheDirectory() { return library("managed_image_cache"); }
std::string Sandbox::preferencesDirectory() { return library("Preferences"); }
std::string Sandbox::cachesDirectory() { return library("Caches"); }
std::string Sandbox::documentsDirectory() { return joinPath(home(), "Documents"); }
std::string Sandbox::temporaryDirectory() { return joinPath(home(), "tmp"); }

std::vector<std::string> Sandbox::allDirectories() {
    return {homeDirectory(),          libraryDirectory(),           workshopDirectory(),
            downloadCacheDirectory(), luaDirectory(),               managedImageCacheDirectory(),
            preferencesDirectory(),   cachesDirectory(),            documentsDirectory(),
            temporaryDirectory()};
}

ErrorPtr Sandbox::prepare() {
    // What the application keeps (tokens aside, which live in the keychain) is private to
    // the user, as the phone's sandbox is.
    for (const std::string& folder : allDirectories()) {
        if (ErrorPtr error = makeDirectories(folder, 0700)) return error;
    }
    return nullptr;
}

namespace {

// Opens the home's lock file, made when missing: never through a link (one could name a file
// outside the home) and never waiting (a named pipe in its place opens at once). In a home
// that cannot be written, a lock file already there is opened read-only: flock takes a
// descriptor opened either way. -1 with `code` when nothing could be opened; otherwise a
// descriptor of whatever is there, for the caller to check.
int openLockFile(const std::string& path, int& code) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    code = errno;
    if (code == EROFS || code == EACCES || code == EPERM) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT) code = errno;
    }
    return -1;
}

// What stands at the lock's place when it is no regular file ("" when it is one, or when
// nothing could be opened for another reason).
std::string notALockFile(int fd, int code) {
    if (fd < 0) {
        if (code == ELOOP) return "a link in its place";
        if (code == EISDIR) return "a folder in its place";
        if (code == ENXIO) return "a socket in its place";
        return {};
    }
    return otherThanARegularFile(fd);
}

// Says once, in one line, that the home cannot be written (a read-only disk, a folder of
// modes that refuse this user): the run reads what it holds, and keeps none of its changes.
void sayWhenHomeCannotBeWritten(const std::string& home) {
    if (::access(home.c_str(), W_OK) == 0) return;
    logWarning(kStoreLogTag, home + " cannot be written (" + std::strerror(errno) +
                                 "): its guides and stores are read as they are, and changes made in this "
                                 "run cannot be kept");
}

}  // namespace

bool Sandbox::lockHome(std::string* why) {
    static std::mutex lock;
    static int held = -1;         // open for the process's life: closing it would let the lock go
    static bool without = false;  // no lock could be had: this run goes on without one
    std::lock_guard guard(lock);
    if (held >= 0 || without) return true;
    auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    auto goWithout = [](const std::string& text) {
        logWarning(kStoreLogTag,
                   text + "; this run goes on without the lock: a second process on the home is not kept off");
        without = true;
        sayWhenHomeCannotBeWritten(homeDirectory());
        return true;
    };
    if (ErrorPtr error = makeDirectories(homeDirectory(), 0700))
        return fail("cannot make the home " + homeDirectory() + ": " + error->description());
    const std::string path = joinPath(homeDirectory(), ".lock");
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        int code = 0;
        fd = openLockFile(path, code);
        const std::string kind = notALockFile(fd, code);
        if (kind.empty()) {
            if (fd < 0) return goWithout("cannot make " + path + ": " + std::strerror(code));
            break;
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
        // Like a damaged store: set aside for a person to look at, and made anew.
        if (attempt > 0) return goWithout(path + " has " + kind + " again");
        if (!setDamagedStoreAside(path, kind, "a lock file is made anew")) {
            without = true;  // said, with why it stays
            sayWhenHomeCannotBeWritten(homeDirectory());
            return true;
        }
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return fail("another process runs on the home " + homeDirectory());
        return goWithout("cannot lock " + path + ": " + std::strerror(err));
    }
    held = fd;
    sayWhenHomeCannotBeWritten(homeDirectory());
    return true;
}

}  // namespace orv
