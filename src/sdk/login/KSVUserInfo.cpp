/*
 * Holds the signed-in user's facts behind one lock and keeps four of them in a property list on
 * disk. Updates from a service reply change the fields at once and queue the write on the main
 * queue, where the record is read again, so the file gets the state of that later moment.
 * loadFromDisk() builds a new record from the file, and clear() removes the file and empties the
 * archived fields in place.
 */
#include "sdk/login/KSVUserInfo.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StoreHealing.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

namespace {
constexpr const char* kArchiveName = "user.data";
}  // namespace

std::string KSVUserInfo::cachePathOfMyUserInfo() {
    return orv::joinPath(orv::Sandbox::documentsDirectory(), kArchiveName);
}

std::shared_ptr<KSVUserInfo> KSVUserInfo::loadFromDisk() {
    // A damaged archive is set aside (logged): the user then starts signed out, and the next
    // sign-in writes a sound one.
    orv::Plist archive;
    // The reader's answer tells the store whether the bytes are sound: an error marks them as
    // damaged, null accepts them. The archive is filled only on the accepting path, after the root
    // has proved to be a dictionary.
    auto state = orv::readStoreFile(cachePathOfMyUserInfo(), [&](const std::string& bytes) -> orv::ErrorPtr {
        orv::PlistResult read = orv::PropertyList::parse(bytes);
        if (read.error) return read.error;
        if (!read.value.is(orv::Plist::Type::Dictionary))
            return orv::makeError(orv::kPlistErrorDomain, 0, orv::Json{{"message", "its root is no dictionary"}});
        archive = std::move(read.value);
        return nullptr;
    });
    // Any outcome other than a completed read gives null, so callers need no separate case for a
    // missing file and a damaged one.
    if (state != orv::StoreFileState::Read) return nullptr;
    auto info = std::make_shared<KSVUserInfo>();
    // A missing key leaves the field at its default. The fields are set without the lock because
    // no other thread can know the new record yet.
    if (const orv::Plist* v = archive.find("uid")) info->uid_ = v->stringValue();
    if (const orv::Plist* v = archive.find("nick_name")) info->nickName_ = v->stringValue();
    if (const orv::Plist* v = archive.find("logo")) info->logoUrl_ = v->stringValue();
    // The level goes to disk as a signed 32-bit number and comes back through the same type.
    // 4294967295 is written as -1, and reading -1 gives 4294967295 again.
    if (const orv::Plist* v = archive.find("level"))
        info->level_ = static_cast<uint32_t>(static_cast<int32_t>(v->integerValue()));
    return info;
}

bool KSVUserInfo::synchronizeToDisk() const { return writeArchive() == nullptr; }

// The fields are copied under the lock and the lock is released before the disk work, so a slow
// write does not hold up other threads that read the record. The file is written only when its
// directory could be made.
orv::ErrorPtr KSVUserInfo::writeArchive() const {
    orv::Plist archive;
    {
        std::lock_guard lock(mutex_);
        archive.set("uid", orv::Plist::string(uid_));
        archive.set("nick_name", orv::Plist::string(nickName_));
        archive.set("logo", orv::Plist::string(logoUrl_));
        archive.set("level", orv::Plist::integer(static_cast<int32_t>(level_)));
    }
    // Owner-only: the record names the account signed in on this device.
    const std::string path = cachePathOfMyUserInfo();
    orv::ErrorPtr error = orv::makeDirectories(orv::Sandbox::documentsDirectory());
    if (!error) error = orv::PropertyList::writeFile(path, archive, 0600);
    if (error) return orv::storeWriteFailed(path, error);
    orv::storeWritten(path);
    return nullptr;
}

// False has two meanings that only `left` tells apart: with no file it is set to null, and with a
// file that could not be removed it holds the reason.
bool KSVUserInfo::clear(orv::ErrorPtr* left) {
    std::string path = cachePathOfMyUserInfo();
    const bool there = orv::fileExists(path);
    orv::ErrorPtr removal = there ? orv::removeItem(path) : nullptr;
    if (left) *left = removal;
    // The fields go whatever the file did: a sign-out that came before the queued archive
    // write must not leave the old user in memory.
    std::lock_guard lock(mutex_);
    uid_.clear();
    nickName_.clear();
    logoUrl_.clear();
    level_ = 0;
    return there && !removal;
}

// Without a JSON object that has "uid", the record stays untouched and no write is queued.
// Otherwise the six fields are replaced together under one lock, so a reader of description() sees
// either the old user's texts or the new one's.
bool KSVUserInfo::updateInfoFromUserJsonData(const std::shared_ptr<KSVJson>& json) {
    if (!json || !json->jsonObj() || !json->jsonObj()->is_object()) return false;
    if (!json->hasValueForKey("uid")) return false;
    {
        std::lock_guard lock(mutex_);
        uid_ = json->stringValueForKey("uid");
        nickName_ = json->stringValueForKey("uname");
        logoUrl_ = json->stringValueForKey("avatar");
        level_ = static_cast<uint32_t>(json->intValueForKey("level"));
        gender_ = static_cast<uint32_t>(json->intValueForKey("gender"));
        extra_ = json->jsonForKey("extra");
    }
    queueSynchronizeToDisk();
    return true;
}

void KSVUserInfo::queueSynchronizeToDisk(WriteFailedBlock failed) {
    // The block owns a strong pointer, so the record lives until the write has run. This needs a
    // record that is already held by a shared_ptr.
    auto self = std::static_pointer_cast<KSVUserInfo>(shared_from_this());
    // A record emptied before the write came round (a sign-out) has nobody left to keep.
    orv::dispatchMain([self, failed = std::move(failed)] {
        if (self->uid().empty()) return;
        // A write that fails is said by the store's log; the next change writes the record whole.
        orv::ErrorPtr why = self->writeArchive();
        // The block hears only of a write that was tried and failed. Neither a success nor a write
        // skipped for an empty uid calls it.
        if (why && failed) failed(why);
    });
}

std::string KSVUserInfo::description() const {
    // The fields are read directly because the getters take this same lock, and a std::mutex
    // locked twice by one thread would hang or worse.
    std::lock_guard lock(mutex_);
    return "uid:" + uid_ + "\nname:" + nickName_ + "\nlogo:" + logoUrl_ +
           "\nlevel:" + std::to_string(static_cast<int32_t>(level_)) + "\n";
}

// The getters return copies, since a reference would outlive the lock and could be read while
// another thread changes the text. Each setter locks for itself, so a row of setter calls is not
// one step to other threads.
std::string KSVUserInfo::uid() const {
    std::lock_guard lock(mutex_);
    return uid_;
}
void KSVUserInfo::setUid(std::string uid) {
    std::lock_guard lock(mutex_);
    uid_ = std::move(uid);
}
std::string KSVUserInfo::nickName() const {
    std::lock_guard lock(mutex_);
    return nickName_;
}
void KSVUserInfo::setNickName(std::string nickName) {
    std::lock_guard lock(mutex_);
    nickName_ = std::move(nickName);
}
std::string KSVUserInfo::logoUrl() const {
    std::lock_guard lock(mutex_);
    return logoUrl_;
}
void KSVUserInfo::setLogoUrl(std::string logoUrl) {
    std::lock_guard lock(mutex_);
    logoUrl_ = std::move(logoUrl);
}
uint32_t KSVUserInfo::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}
void KSVUserInfo::setLevel(uint32_t level) {
    std::lock_guard lock(mutex_);
    level_ = level;
}
uint32_t KSVUserInfo::gender() const {
    std::lock_guard lock(mutex_);
    return gender_;
}
void KSVUserInfo::setGender(uint32_t gender) {
    std::lock_guard lock(mutex_);
    gender_ = gender;
}
std::shared_ptr<KSVJson> KSVUserInfo::extra() const {
    std::lock_guard lock(mutex_);
    return extra_;
}
void KSVUserInfo::setExtra(std::shared_ptr<KSVJson> extra) {
    std::lock_guard lock(mutex_);
    extra_ = std::move(extra);
}

}  // namespace orv::sdk
