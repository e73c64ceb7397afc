#include "sdk/patch/ZipUnpacker.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include <unzip.h>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"

namespace orv {
namespace {

constexpr const char* kTag = "ZipUnpacker";
constexpr int kMadeOnUnix = 3;

bool isLink(const unz_file_info64& info) {
    if ((info.version >> 8) != kMadeOnUnix) return false;
    return (((info.external_fa >> 16) & S_IFMT) == S_IFLNK);
}

bool isUnsafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    // Archives made elsewhere may separate with "\": refuse those rather than guess.
    if (name.find('\\') != std::string::npos) return true;
    if (name.size() > 1 && name[1] == ':') return true;
    return false;
}

bool extractCurrent(unzFile zip, const std::string& target) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        bytes.append(buffer.data(), static_cast<size_t>(n));
    // unzCloseCurrentFile reports a CRC mismatch once the entry was read to its end.
    bool whole = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    if (n < 0) unzCloseCurrentFile(zip);
    if (!whole) return false;
    if (makeDirectories(parentDirectory(target))) return false;
    return writeFileAtomically(target, bytes) == nullptr;
}

bool unpackInto(unzFile zip, const std::string& folder, const std::string& archivePath) {
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        char nameBuffer[4096];
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer, sizeof nameBuffer, nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return false;
        std::string name(nameBuffer, info.size_filename < sizeof nameBuffer
                                         ? info.size_filename
                                         : sizeof nameBuffer - 1);
        bool directory = !name.empty() && name.back() == '/';
        std::string relative = directory ? name.substr(0, name.size() - 1) : name;
        std::optional<std::string> target;
        if (!isUnsafeName(name) && !isLink(info)) target = safeJoin(folder, relative);
        if (!target) {
            logWarning(kTag, "refusing entry \"" + name + "\" of " + archivePath);
            return false;
        }
        if (directory ? makeDirectories(*target) != nullptr : !extractCurrent(zip, *target)) {
            logWarning(kTag, "cannot unpack entry \"" + name + "\" of " + archivePath);
            return false;
        }
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

bool unpackZipArchive(const std::string& archivePath, const std::string& folder) {
    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) {
        logWarning(kTag, "not a zip archive: " + archivePath);
        return false;
    }
    std::string staging = folder + ".unpacking";
    removeItem(staging);
    bool ok = makeDirectories(staging, 0700) == nullptr && unpackInto(zip, staging, archivePath);
    unzClose(zip);
    if (ok) {
        removeItem(folder);
        ok = moveItem(staging, folder) == nullptr;
    }
    if (!ok) removeItem(staging);
    return ok;
}

}  // namespace orv
