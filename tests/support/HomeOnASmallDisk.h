#pragma once
// A fixture over `Base` whose home is a small disk of its own (SmallDisk, `bytes` of room),
// mounted before Base sets anything up there, with a ReadOnlyMount a test may lay over the
// home; the read-only mount goes before Base's TearDown, the disk after it. The test is skipped
// where no tmpfs can be mounted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/foundation/Sandbox.h"
#include "support/ReadOnlyMount.h"
#include "support/SmallDisk.h"

namespace orv::test {

template <class Base, uint64_t bytes>
class HomeOnASmallDisk : public Base {
protected:
    void SetUp() override {
        if (std::string refused = disk.mount(orv::Sandbox::homeDirectory(), bytes); !refused.empty())
            GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted_ = true;
        Base::SetUp();
    }
    void TearDown() override {
        if (!mounted_) return;
        readOnly.unmount();
        Base::TearDown();
        disk.unmount();
    }

    SmallDisk disk;
    // The home made read-only over the disk (files opened before stay as they were).
    ReadOnlyMount readOnly;

private:
    bool mounted_ = false;
};

}  // namespace orv::test
