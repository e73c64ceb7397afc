#pragma once
// Small helpers the destination views share: labels in the look they are described in, an
// image view of a resource image at its own size, and the trimming that decides whether a
// forecast day is usable.
//
// Thread-safety: main thread only (views).
#include <cstdint>
#include <memory>
#include <string>

#include "destinations/Namespace.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::store { class WeatherItem; }

namespace orv::destinations {

// A label of the default face at `size` (bold when asked) in the colour, on a clear background.
std::shared_ptr<orv::UILabel> clearLabel(double size, uint32_t rgb, bool bold = false);
// An image view showing the named resource image at its own size (empty when it is missing).
std::shared_ptr<orv::UIImageView> resourceImageView(const std::string& name);
// Both temperatures of the day are there once trimmed: the only days worth showing.
bool hasBothTemperatures(const orv::store::WeatherItem* day);

}  // namespace orv::destinations
