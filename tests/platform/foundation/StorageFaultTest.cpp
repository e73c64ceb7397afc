// What the disk said when it refused a write, read off the failed write's error and carried by
// the errors made of it; and where nothing can be written at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StorageFault.h"
#include "support/SmallDisk.h"

namespace {

using orv::StorageFault;

TEST(StorageFault, IsReadOffTheFailedWriteAndCarriedByTheErrorsMadeOfIt) {
    struct Case {
        const char* what;
        orv::ErrorPtr error;
        StorageFault fault;
    };
    const Case cases[] = {
        {"no error", nullptr, StorageFault::None},
        {"a file on a full disk", orv::makeError(orv::kFileErrorDomain, ENOSPC), StorageFault::Full},
        {"a file past its quota", orv::makeError(orv::kFileErrorDomain, EDQUOT), StorageFault::Full},
        {"a file on a read-only disk", orv::makeError(orv::kFileErrorDomain, EROFS), StorageFault::ReadOnly},
        {"a file refused by its modes", orv::makeError(orv::kFileErrorDomain, EACCES), StorageFault::None},
        {"the keychain on a read-only disk", orv::makeError(orv::kKeychainErrorDomain, EROFS), StorageFault::ReadOnly},
        {"a damaged keychain", orv::makeError(orv::kKeychainErrorDomain, orv::kKeychainDamaged), StorageFault::None},
        {"a store on a full disk", orv::makeError(orv::kSqliteErrorDomain, 13), StorageFault::Full},
        {"a store opened for reading only", orv::makeError(orv::kSqliteErrorDomain, 8), StorageFault::ReadOnly},
        {"its extended code", orv::makeError(orv::kSqliteErrorDomain, 8 | (5 << 8)), StorageFault::ReadOnly},
        {"a busy store", orv::makeError(orv::kSqliteErrorDomain, 5), StorageFault::None},
        {"the same number in another domain", orv::makeError("KSVErrorDomain", ENOSPC), StorageFault::None},
    };
    const orv::ErrorPtr own = orv::makeError("UserFavorite", 1, orv::Json{{"message", "not kept"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(orv::storageFaultOf(c.error), c.fault);
        // An error of its own made of this one carries its fault, and keeps what it said.
        const orv::ErrorPtr carried = orv::withStorageCause(own, c.error);
        EXPECT_EQ(orv::storageFaultOf(carried), c.fault);
        EXPECT_EQ(carried->domain, "UserFavorite");
        EXPECT_EQ(carried->infoString("message"), "not kept");
        if (c.fault == StorageFault::None) {
            EXPECT_EQ(carried, own);
        }
    }
}

// A folder on a disk that takes no writes refuses them, and so does a path not made yet below
// it; the same disk taking writes again, and a full one, refuse nothing here.
TEST(StorageFault, AFolderOnADiskThatTakesNoWritesRefusesThem) {
    const std::string folder = std::string(std::getenv("ORVIANTA_HOME")) + "/disk";
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    orv::test::SmallDisk disk;
    if (std::string refused = disk.mount(folder, 1 << 20); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(orv::makeDirectories(folder + "/kept"), nullptr);
    EXPECT_EQ(orv::writeRefusalAt(folder + "/kept/not/made/yet"), nullptr);

    ASSERT_TRUE(disk.setReadOnly(true));
    for (const std::string& path : {folder, folder + "/kept", folder + "/kept/not/made/yet"}) {
        SCOPED_TRACE(path);
        const orv::ErrorPtr refused = orv::writeRefusalAt(path);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(orv::storageFaultOf(refused), StorageFault::ReadOnly);
    }
    EXPECT_EQ(orv::writeRefusalAt(folder + "/kept/x")->infoString("path"), folder + "/kept");

    ASSERT_TRUE(disk.setReadOnly(false));
    ASSERT_TRUE(disk.resize(disk.usedBytes()));
    EXPECT_EQ(orv::writeRefusalAt(folder + "/kept"), nullptr);
}

}  // namespace
