#include "destinations/DestinationViewSupport.h"

#include "platform/ui/UIImage.h"
#include "store/items/ContentItems.h"
#include "views/UILabelAdditions.h"

namespace orv::destinations {

std::shared_ptr<orv::UILabel> clearLabel(double size, uint32_t rgb, bool bold) {
    auto label = std::make_shared<orv::UILabel>();
    orv::views::makeClear(label);
    label->setFont(bold ? orv::UIFont::boldSystemFontOfSize(size) : orv::UIFont::systemFontOfSize(size));
    label->setTextColor(orv::UIColor::colorWithRGB(rgb));
    return label;
}

std::shared_ptr<orv::UIImageView> resourceImageView(const std::string& name) {
    return std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(name));
}

std::string trimmedText(const std::string& text) {
    static const char* const kBlank = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool hasBothTemperatures(const orv::store::WeatherItem* day) {
    return day && !trimmedText(day->high()).empty() && !trimmedText(day->low()).empty();
}

}  // namespace orv::destinations
