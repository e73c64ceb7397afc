#include "platform/maps/MKMapItem.h"

#include <cstdio>

#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/UIApplication.h"

namespace orv {

namespace {

bool& available() {
    static bool on = true;
    return on;
}

// Six decimals, a comma and no space: 39.9 and 116.4 give "39.900000,116.400000".
std::string pair(double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%f,%f", a, b);
    return text;
}

std::string place(const MKMapItem& item) {
    if (item.isCurrentLocation()) return formEscape("Current Location");
    return pair(item.placemark()->coordinate().latitude, item.placemark()->coordinate().longitude);
}

}  // namespace

std::shared_ptr<MKMapItem> MKMapItem::mapItemForCurrentLocation() {
    // The null placemark is what marks the current location; place() then writes a phrase instead
    // of reading coordinates.
    auto item = std::make_shared<MKMapItem>(nullptr);
    item->setName("Current Location");
    return item;
}

std::string MKMapItem::urlForItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const MKLaunchOptions& options) {
    std::string query;
    auto add = [&query](const std::string& key, const std::string& value) {
        query += (query.empty() ? "?" : "&") + key + "=" + value;
    };
    // A route needs both of the first two items. If the second is null the first is shown alone,
    // and items past the second are ignored.
    if (items.size() >= 2 && items[0] && items[1]) {
        add("saddr", place(*items[0]));
        add("daddr", place(*items[1]));
        if (!items[1]->name().empty()) add("q", formEscape(items[1]->name()));
    } else if (!items.empty() && items[0]) {
        add("ll", place(*items[0]));
        if (!items[0]->name().empty()) add("q", formEscape(items[0]->name()));
    }
    if (options.directionsMode == MKLaunchOptionsDirectionsModeDriving) add("dirflg", "d");
    if (options.directionsMode == MKLaunchOptionsDirectionsModeWalking) add("dirflg", "w");
    if (options.mapCenter) add("center", pair(options.mapCenter->latitude, options.mapCenter->longitude));
    if (options.mapSpan) add("spn", pair(options.mapSpan->latitudeDelta, options.mapSpan->longitudeDelta));
    if (options.showsTraffic) add("traffic", "1");
    return "maps://" + query;
}

bool MKMapItem::openMapsWithItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const MKLaunchOptions& options) {
    if (!isAvailable() || items.empty()) return false;
    UIApplication::sharedApplication()->openURL(urlForItems(items, options));
    return true;
}

bool MKMapItem::openInMapsWithLaunchOptions(const MKLaunchOptions& options) {
    ORV_DCHECK_MAIN_THREAD();
    return openMapsWithItems({std::static_pointer_cast<MKMapItem>(shared_from_this())}, options);
}

bool MKMapItem::isAvailable() { return available(); }
void MKMapItem::setAvailable(bool on) { available() = on; }

}  // namespace orv
