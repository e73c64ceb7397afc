#pragma once
// Which piece of which data model a request fetches: the model's category (its class name)
// and a data identifier inside that model (the compact JSON text of the request's
// parameters, "0" when there are none).
//
// Thread-safety: a plain value; copy it to hand it to another thread.
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace orv::sdk {

class KSVDataIdentifier : public orv::Object {
    ORV_CLASS(KSVDataIdentifier, orv::Object)

public:
    KSVDataIdentifier() = default;
    KSVDataIdentifier(std::string dataCategory, std::string dataId);

    // The identifier of a category's default data ("0").
    static std::shared_ptr<KSVDataIdentifier> identifierOfCategory(const std::string& category);
    static std::shared_ptr<KSVDataIdentifier> identifierOfCategory(const std::string& category,
                                                                   const std::string& dataId);

    const std::string& dataCategoryName() const { return dataCategoryName_; }
    void setDataCategoryName(std::string name) { dataCategoryName_ = std::move(name); }
    const std::string& dataId() const { return dataId_; }
    void setDataId(std::string dataId) { dataId_ = std::move(dataId); }

    // Both texts equal, case-sensitively.
    bool isEqual(const KSVDataIdentifier& other) const;
    friend bool operator==(const KSVDataIdentifier& a, const KSVDataIdentifier& b) {
        return a.isEqual(b);
    }

    // "KSVDataIdentifier [dataCategoryName: <category>, dataId: <id>]"
    std::string description() const;

private:
    std::string dataCategoryName_;
    std::string dataId_;
};

std::ostream& operator<<(std::ostream& out, const KSVDataIdentifier& identifier);

}  // namespace orv::sdk
