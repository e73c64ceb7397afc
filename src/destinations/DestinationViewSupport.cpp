/*
 * Builds labels and image views for the destination views and tests forecast days, keeping no
 * state between calls.
 */
#include "destinations/DestinationViewSupport.h"

#include "platform/foundation/TextUtils.h"
#include "platform/ui/UIImage.h"
#include "store/items/ContentItems.h"
#include "views/UILabelAdditions.h"

namespace orv::destinations {

std::shared_ptr<orv::UILabel> clearLabel(double size, uint32_t rgb, bool bold) {
    return orv::views::clearLabel({}, bold ? orv::UIFont::boldSystemFontOfSize(size) : orv::UIFont::systemFontOfSize(size),
                                  orv::UIColor::colorWithRGB(rgb));
}

std::shared_ptr<orv::UIImageView> resourceImageView(const std::string& name) {
    return std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(name));
}

// A null day gives false, and so does a blank value: high "31" with low " " trims to an empty low.
bool hasBothTemperatures(const orv::store::WeatherItem* day) {
    return day && !orv::trimmed(day->high()).empty() && !orv::trimmed(day->low()).empty();
}

}  // namespace orv::destinations
