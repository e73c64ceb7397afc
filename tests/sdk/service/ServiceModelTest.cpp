// The service envelope and the data status machine of the service model, without I/O.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "sdk/SdkRegistration.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVError.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/KSVJson.h"

using namespace orv::sdk;

namespace {

// Drives a service model with hand-written reply texts and request types and checks the stored
// data and status that come out. A reply passes through processSuccRawData with a task that names
// the category, the data id and the request type: type 0 replaces the data, type 1 extends the
// list. The ids "d", "e" and "odd" keep their lists and statuses apart. Within a test the replies
// build on one another, so their order matters.
class PagedTestModel : public KSVServiceModel {
    KSV_DATA_MODEL_CLASS(PagedTestModel, KSVServiceModel)
};

class ServiceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv_sdk_registerAll();
        orv::registerClass<PagedTestModel>();
        // The data center is shared by the whole process, so a model left by an earlier test is
        // dropped before one is asked for. The first test relies on this when it expects "d" to be
        // never loaded.
        KSVDataCenter::sharedInstance()->removeDataModelForCategory("PagedTestModel");
        model = PagedTestModel::managedModelInstance();
    }

    // Hands the model the reply both as raw text and as parsed JSON, and returns its verdict. The
    // task has no sender and is not started; it only carries the identifier and the type.
    bool reply(const std::string& text, int32_t type, const std::string& dataId = "d") {
        auto task = KSVHttpTask::taskWithSender(
            nullptr, KSVDataIdentifier::identifierOfCategory("PagedTestModel", dataId), type);
        return model->processSuccRawData(text, KSVJson::jsonWithString(text), task);
    }
    // Comparing the whole JSON text also pins the order of the keys.
    std::string data(const std::string& dataId = "d") {
        return model->jsonDataForDataId(dataId)->stringJson().value_or("");
    }
    int32_t status(const std::string& dataId = "d") {
        return model->dataStatusForDataId(dataId)->statusType();
    }

    std::shared_ptr<PagedTestModel> model;
};

}  // namespace

TEST_F(ServiceModelTest, RefreshReplacesGetMoreExtendsAndStatusFollows) {
    auto fresh = model->dataStatusForDataId("d");
    EXPECT_EQ(fresh->statusType(), KSVDataStatusNeverLoaded);
    EXPECT_FALSE(fresh->refreshDate());
    EXPECT_EQ(model->dataStatusForDataId("d"), fresh);

    ASSERT_TRUE(reply(R"({"rc":0,"data":{"list":["A","B"],"has_more":1}})", 0));
    EXPECT_EQ(data(), R"({"list":["A","B"],"has_more":1})");
    EXPECT_EQ(status(), KSVDataStatusRefreshed);
    // `fresh` was taken before the reply, so the date shows that the model updates the status
    // object in place.
    EXPECT_TRUE(fresh->refreshDate());

    // ["C"] is added behind ["A","B"], while has_more is taken over from the new reply. Its 0
    // alone does not give the no-more status; the empty list of the next reply does.
    ASSERT_TRUE(reply(R"({"rc":0,"data":{"list":["C"],"has_more":0}})", 1));
    EXPECT_EQ(data(), R"({"list":["A","B","C"],"has_more":0})");
    EXPECT_EQ(status(), KSVDataStatusGotMore);

    ASSERT_TRUE(reply(R"({"data":{"list":[]}})", 1));  // no "rc": success
    EXPECT_EQ(model->listJsonForDataId("d")->count(), 3u);
    EXPECT_EQ(status(), KSVDataStatusNoMoreItems);

    // A refresh without the list keeps the data and still counts as refreshed.
    ASSERT_TRUE(reply(R"({"rc":0,"data":{"other":1}})", 0));
    EXPECT_EQ(model->listJsonForDataId("d")->count(), 3u);
    EXPECT_EQ(status(), KSVDataStatusRefreshed);
}

TEST_F(ServiceModelTest, ServiceErrorsAndBrokenRepliesChangeNothing) {
    ASSERT_TRUE(reply(R"({"rc":0,"data":{"list":["A"]}})", 0));
    const std::string before = data();
    EXPECT_FALSE(reply(R"({"rc":7,"rm":"busy","data":{"list":["X"]}})", 0));
    EXPECT_FALSE(reply("not json", 1));
    EXPECT_EQ(data(), before);
    // A refused reply leaves even the status alone; the failed states come from processFailRawData
    // below.
    EXPECT_EQ(status(), KSVDataStatusRefreshed);

    auto error = KSVServiceUtils::parseKSVServiceError(KSVJson::jsonWithString(R"({"rc":7,"rm":"busy"})"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, kKSVErrorDomain);
    EXPECT_EQ(error->code, 7);
    EXPECT_EQ(error->infoString(kKSVErrorInfo_Str_Msg), "busy");
    EXPECT_EQ(KSVServiceUtils::parseKSVServiceError(KSVJson::jsonWithString(R"({"rm":"x"})")), nullptr);
    EXPECT_EQ(KSVServiceUtils::parseKSVServiceError(nullptr), nullptr);

    // Transport failures mark the request type's failed state.
    auto refresh = KSVHttpTask::taskWithSender(nullptr, KSVDataIdentifier::identifierOfCategory("PagedTestModel", "d"), 0);
    model->processFailRawData("", nullptr, refresh);
    EXPECT_EQ(status(), KSVDataStatusRefreshFailed);
    auto more = KSVHttpTask::taskWithSender(nullptr, KSVDataIdentifier::identifierOfCategory("PagedTestModel", "d"), 1);
    model->processFailRawData("", nullptr, more);
    EXPECT_EQ(status(), KSVDataStatusGetMoreFailed);
}

TEST_F(ServiceModelTest, ListEditsTakeOnlyObjectsAndArraysAndSurviveOddReplies) {
    EXPECT_FALSE(model->appendListItem(orv::Json("text"), "e"));
    EXPECT_EQ(model->listJsonForDataId("e")->count(), 0u);
    EXPECT_TRUE(model->appendListItem(orv::Json{{"id", "2"}}, "e"));
    EXPECT_TRUE(model->insertAheadListOriginItem(orv::Json{{"id", "1"}}, "e"));
    EXPECT_TRUE(model->appendListItem(orv::Json::array({3}), "e"));
    // The list is now [{"id":"1"},{"id":"2"},[3]]. The indexes refer to these positions: deleting
    // 0 first and then 2 from the shortened list would leave [3] behind. Index 9 is past the end
    // and is ignored.
    model->removeListItemAntIndexSet({0, 2, 9}, "e");
    EXPECT_EQ(data("e"), R"({"list":[{"id":"2"}]})");

    // A reply whose list is not an array is the service's fault: logged, never fatal.
    ASSERT_TRUE(reply(R"({"rc":0,"data":{"list":{"k":"v"}}})", 0, "odd"));
    // The object {"k":"v"} counts its one member, but it is no array, so the append that follows
    // is refused.
    EXPECT_EQ(model->listJsonForDataId("odd")->count(), 1u);
    EXPECT_FALSE(model->appendListItem(orv::Json{{"id", "x"}}, "odd"));
    ASSERT_TRUE(reply(R"({"rc":0,"data":{"list":["A"]}})", 1, "odd"));
}
