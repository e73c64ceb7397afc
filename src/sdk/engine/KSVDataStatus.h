#pragma once
// The load state of one data identifier of a service model: never loaded, loaded from the
// persistent cache, refresh failed, refreshed, get-more failed, got more, no more items.
//
// Thread-safety: any thread. The service model updates a record on its parse thread while
// screens read the same record on the main thread, so both fields are atomic.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"

namespace orv::sdk {

// Values of statusType; 2 and 5 are not used.
enum KSVDataStatusType : int32_t {
    KSVDataStatusNeverLoaded = 0,
    KSVDataStatusLoadedFromCache = 1,
    KSVDataStatusRefreshFailed = 3,
    KSVDataStatusRefreshed = 4,
    KSVDataStatusGetMoreFailed = 6,
    KSVDataStatusGotMore = 7,
    KSVDataStatusNoMoreItems = 8,
};

class KSVDataStatus : public orv::Object {
    ORV_CLASS(KSVDataStatus, orv::Object)

public:
    KSVDataStatus() = default;
    KSVDataStatus(const KSVDataStatus& other);
    KSVDataStatus& operator=(const KSVDataStatus& other);

    // Nothing until the data was refreshed or read from the persistent cache.
    std::optional<orv::Date> refreshDate() const;
    void setRefreshDate(std::optional<orv::Date> date);

    int32_t statusType() const { return statusType_.load(std::memory_order_acquire); }
    void setStatusType(int32_t type) { statusType_.store(type, std::memory_order_release); }

    // "KSVDataStatus >> \n refreshDate:<date or (null)> \n statusType:<n>"
    std::string description() const;

private:
    // NaN stands for "no date", so that the pair of fields stays lock-free.
    std::atomic<double> refreshDate_{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<int32_t> statusType_{KSVDataStatusNeverLoaded};
};

std::ostream& operator<<(std::ostream& out, const KSVDataStatus& status);

}  // namespace orv::sdk
