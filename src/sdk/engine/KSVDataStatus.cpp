/*
 * Holds a load date and a status code in two separate atomics, with NaN marking a missing date.
 * The setter and getter translate between NaN and an empty optional, and description() reads
 * through them.
 */
#include "sdk/engine/KSVDataStatus.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <ostream>

namespace orv::sdk {

// Atomics cannot be copied, hence the explicit load and store. The fields are read one after the
// other, so a copy taken during an update may pair an old date with a new status.
KSVDataStatus::KSVDataStatus(const KSVDataStatus& other) : orv::Object(other) {
    refreshDate_.store(other.refreshDate_.load());
    statusType_.store(other.statusType_.load());
}

KSVDataStatus& KSVDataStatus::operator=(const KSVDataStatus& other) {
    orv::Object::operator=(other);
    refreshDate_.store(other.refreshDate_.load());
    statusType_.store(other.statusType_.load());
    return *this;
}

std::optional<orv::Date> KSVDataStatus::refreshDate() const {
    double d = refreshDate_.load(std::memory_order_acquire);
    if (std::isnan(d)) return std::nullopt;
    return d;
}

void KSVDataStatus::setRefreshDate(std::optional<orv::Date> date) {
    double d = std::numeric_limits<double>::quiet_NaN();
    // A NaN passed in is treated as no date too.
    if (date && !std::isnan(*date)) d = *date;
    refreshDate_.store(d, std::memory_order_release);
}

std::string KSVDataStatus::description() const {
    std::string dateText = "(null)";
    if (auto date = refreshDate()) {
        // Floor rounds towards the past, where a bare cast would round towards zero: -0.5 gives
        // -1, printed as 1969-12-31 23:59:59, not 1970-01-01 00:00:00.
        std::time_t seconds = static_cast<std::time_t>(std::floor(*date));
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char buffer[40];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
        dateText = buffer;
    }
    return "KSVDataStatus >> \n refreshDate:" + dateText + " \n statusType:" +
           std::to_string(statusType());
}

std::ostream& operator<<(std::ostream& out, const KSVDataStatus& status) {
    return out << status.description();
}

}  // namespace orv::sdk
