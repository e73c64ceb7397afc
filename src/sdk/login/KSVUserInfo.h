#pragma once
// The signed-in user as the whole application reads it. The environment keeps one record
// for the whole process; signing out empties it rather than replacing it.
//
// The archive is "user.data" in Documents: a property list holding exactly "uid",
// "nick_name", "logo" and "level". gender and extra are not archived, so after a restart they
// are 0 and nothing until the next update.
//
// Thread-safety: any thread (one lock).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

class KSVUserInfo : public orv::Object {
    ORV_CLASS(KSVUserInfo, orv::Object)

public:
    static std::string cachePathOfMyUserInfo();
    // The archived record; null when the file is missing or is no archive of a record.
    static std::shared_ptr<KSVUserInfo> loadFromDisk();

    // Writes the archive atomically; the write's result.
    [[nodiscard]] bool synchronizeToDisk() const;
    // synchronizeToDisk() answering why the write failed (null when written); the store's
    // log says each failure once.
    [[nodiscard]] orv::ErrorPtr writeArchive() const;
    // Deletes the archive and empties uid, nick name, logo and level (gender and extra stay);
    // true when a file was deleted. `left`, when given, is set to why the archive is still
    // there (a home that takes no writes), null when none is.
    bool clear(orv::ErrorPtr* left = nullptr);
    // From a user object ("uid", "uname", "avatar", "level", "gender", "extra"): true when it
    // has "uid"; the archive write is then queued on the main queue.
    bool updateInfoFromUserJsonData(const std::shared_ptr<KSVJson>& json);
    // "uid:%@\nname:%@\nlogo:%@\nlevel:%d\n"
    std::string description() const;

    std::string uid() const;
    void setUid(std::string uid);
    std::string nickName() const;
    void setNickName(std::string nickName);
    std::string logoUrl() const;
    void setLogoUrl(std::string logoUrl);
    uint32_t level() const;
    void setLevel(uint32_t level);
    uint32_t gender() const;
    void setGender(uint32_t gender);
    // Further user facts (the home destination); null until set.
    std::shared_ptr<KSVJson> extra() const;
    void setExtra(std::shared_ptr<KSVJson> extra);

    // Queues synchronizeToDisk() on the main queue (it runs after the current call returned,
    // before any work the caller posts there later); a record whose uid is empty by then is
    // not written. `failed`, when given, hears why a write that was made failed.
    using WriteFailedBlock = std::function<void(const orv::ErrorPtr& why)>;
    void queueSynchronizeToDisk(WriteFailedBlock failed = nullptr);

private:
    mutable std::mutex mutex_;
    std::string uid_, nickName_, logoUrl_;
    uint32_t level_ = 0;
    uint32_t gender_ = 0;
    std::shared_ptr<KSVJson> extra_;
};

}  // namespace orv::sdk
