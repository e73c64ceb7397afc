#include "store/models/VXRLaunchDateStamp.h"

#include <cmath>
#include <limits>
#include <atomic>

namespace orv::store {

namespace {
// NaN stands for "not set yet", so that the stamp stays one lock-free value.
std::atomic<double> gStamp{std::numeric_limits<double>::quiet_NaN()};
}  // namespace

std::optional<orv::Date> VXRLaunchDateStamp::launchDateStamp() {
    double stamp = gStamp.load(std::memory_order_acquire);
    if (std::isnan(stamp)) return std::nullopt;
    return stamp;
}

void VXRLaunchDateStamp::setLaunchDateStamp(std::optional<orv::Date> stamp) {
    gStamp.store(stamp ? *stamp : std::numeric_limits<double>::quiet_NaN(),
                 std::memory_order_release);
}

}  // namespace orv::store
