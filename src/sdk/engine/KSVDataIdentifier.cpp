/*
 * Builds, compares and prints the pair of texts that names one piece of model data. Both factories
 * end in the two-argument constructor, and neither text is checked or normalised on the way.
 */
#include "sdk/engine/KSVDataIdentifier.h"

#include <ostream>

namespace orv::sdk {

KSVDataIdentifier::KSVDataIdentifier(std::string dataCategory, std::string dataId)
    : dataCategoryName_(std::move(dataCategory)), dataId_(std::move(dataId)) {}

std::shared_ptr<KSVDataIdentifier> KSVDataIdentifier::identifierOfCategory(
    const std::string& category) {
    return identifierOfCategory(category, "0");
}

std::shared_ptr<KSVDataIdentifier> KSVDataIdentifier::identifierOfCategory(
    const std::string& category, const std::string& dataId) {
    return std::make_shared<KSVDataIdentifier>(category, dataId);
}

// Plain text comparison: an empty dataId differs from "0", and the same JSON parameters in another
// key order make a different identifier.
bool KSVDataIdentifier::isEqual(const KSVDataIdentifier& other) const {
    return dataCategoryName_ == other.dataCategoryName_ && dataId_ == other.dataId_;
}

std::string KSVDataIdentifier::description() const {
    return className() + " [dataCategoryName: " + dataCategoryName_ + ", dataId: " + dataId_ + "]";
}

std::ostream& operator<<(std::ostream& out, const KSVDataIdentifier& identifier) {
    return out << identifier.description();
}

}  // namespace orv::sdk
