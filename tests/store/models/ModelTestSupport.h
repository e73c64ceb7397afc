#pragma once
// The fixture of the model tests: the engine configured against the local service (as in
// the engine tests), the sample content installed, every list model starting without data,
// the hotel-price host pointed at the local service, and helpers to read what the service
// received and what the key-value cache holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/engine/EngineTestSupport.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/StoreRegistration.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/models/ListModels.h"
#include "store/models/VXRLaunchDateStamp.h"
#include "support/service/ContentFixtures.h"

using namespace orv::sdk;
using namespace orv::store;

namespace modeltest {

inline const std::vector<std::string>& listModelNames() {
    static const std::vector<std::string> names = {
        "ListSaleModel",      "ListTravelNoteModel",  "ListMddModel",       "ListBookGroupModel",
        "ListThemeModel",     "ListBookModel",        "ListPoiImagesModel", "ListPoiCommentsModel",
        "ListAdvertiseModel", "ListAppWallModel",     "ListRecommendGroupModel", "ListPoiModel"};
    return names;
}

// The "id" texts of the items, in order.
inline std::vector<std::string> idsOf(const ItemArray& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item->stringForKey("id").value_or("?"));
    return ids;
}

class ModelFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        enginetest::EngineFixture::SetUp();
        orv_store_registerAll();
        // The launch sequence makes the folder tree and the main database first.
        DataCenter::defaultCenter().initStrorageStruct();
        ASSERT_TRUE(orv::test::installContentFixtures(service));
        for (const auto& name : listModelNames())
            KSVDataCenter::sharedInstance()->removeDataModelForCategory(name);
        orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kHotelPriceHost, service.baseUrl());
        VXRLaunchDateStamp::setLaunchDateStamp(std::nullopt);
    }

    // The parameters of the last request of the path, without the signature's.
    orv::Json sentParams(const std::string& path) const {
        auto request = service.lastRequest(path);
        orv::Json out = orv::Json::object();
        for (const auto& [key, value] : request.params)
            if (key.rfind("oauth_", 0) != 0 && key.rfind("x_auth_", 0) != 0) out[key] = value;
        return out;
    }

    // The fixture user signed in (or out again) as the login kit and the SDK's environment
    // see it, without the sign-in screens.
    void signInUser() {
        EXPECT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(kUserToken, kUserTokenSecret, "1234"));
        auto& env = *KSVSdkEnvironment::sharedInstance();
        env.setAccessToken(std::string(kUserToken));
        env.setTokenSecret(std::string(kUserTokenSecret));
        env.userInfo()->setUid("1234");
    }
    static void signOutUser() {
        auto& env = *KSVSdkEnvironment::sharedInstance();
        env.setAccessToken(std::nullopt);
        env.setTokenSecret(std::nullopt);
        env.userInfo()->setUid("");
    }

    // The cached copy of a key, parsed (null when none), once the copies posted so far are
    // written.
    static orv::Json cachedJson(const std::string& key) {
        VXRBaseModel::waitForPersistentWrites();
        auto text = CacheDB::valueForKey(key);
        if (!text) return nullptr;
        return orv::Json::parse(*text, nullptr, false);
    }
};

}  // namespace modeltest
