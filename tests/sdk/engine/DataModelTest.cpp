// Data identifiers, tasks, the model registry and the base data model, without I/O.
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "sdk/SdkRegistration.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataIdentifier.h"
#include "sdk/engine/KSVDataModel.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"

using namespace orv::sdk;

namespace {

// Overrides nothing, so what the cases see through it is the behaviour of KSVDataModel itself. The
// macro takes the class and its superclass, and className() gives back the first of them as text.
class FirstTestModel : public KSVDataModel {
    KSV_DATA_MODEL_CLASS(FirstTestModel, KSVDataModel)
};
// Derives from the other test model on purpose: the registry must keep a subclass apart from its
// parent and hand out one instance for each of the two names.
class SecondTestModel : public FirstTestModel {
    KSV_DATA_MODEL_CLASS(SecondTestModel, FirstTestModel)
};

class DataModelTest : public ::testing::Test {
protected:
    // gtest runs this before each case, so the registration is repeated when several cases share a
    // process.
    void SetUp() override {
        orv_sdk_registerAll();
        orv::registerClass<SecondTestModel>();
    }
};

// Builds a task without a sender and with a fixed category, so two tasks made here can differ only
// in data id, request type and arguments, the three things the equality case varies.
std::shared_ptr<KSVHttpTask> taskFor(const std::string& dataId, int32_t type, orv::Json args) {
    auto task = KSVHttpTask::taskWithSender(
        nullptr, KSVDataIdentifier::identifierOfCategory("FirstTestModel", dataId), type);
    task->setArgsDic(std::move(args));
    return task;
}

}  // namespace

TEST_F(DataModelTest, IdentifiersCompareBothTextsExactly) {
    // Leaving out the data id gives the text "0", so the short form and an explicit "0" name the
    // same data.
    auto zero = KSVDataIdentifier::identifierOfCategory("ListPoiModel");
    EXPECT_EQ(zero->dataId(), "0");
    EXPECT_TRUE(zero->isEqual(*KSVDataIdentifier::identifierOfCategory("ListPoiModel", "0")));
    // Data ids are compared as text, not as numbers, so "1" and "01" are two identifiers. The next
    // line shows that the category name is case-sensitive too.
    EXPECT_FALSE(KSVDataIdentifier("M", "1").isEqual(KSVDataIdentifier("M", "01")));
    EXPECT_FALSE(KSVDataIdentifier("m", "1").isEqual(KSVDataIdentifier("M", "1")));
    EXPECT_EQ(KSVDataIdentifier("M", "{\"a\":\"1\"}").description(),
              "KSVDataIdentifier [dataCategoryName: M, dataId: {\"a\":\"1\"}]");
    // A status that was never refreshed has no date and prints "(null)". Setting 0 is a real date,
    // the epoch, so zero must not be used to mean "no date".
    KSVDataStatus status;
    EXPECT_EQ(status.description(), "KSVDataStatus >> \n refreshDate:(null) \n statusType:0");
    status.setRefreshDate(0);
    EXPECT_EQ(status.description(),
              "KSVDataStatus >> \n refreshDate:1970-01-01 00:00:00 +0000 \n statusType:0");
}

TEST_F(DataModelTest, TasksAreEqualByIdentifierTypeAndArgumentEntries) {
    // The first two hold the same entries written in another order, which must not matter. The
    // third has one entry more, which must, so a comparison may not stop once the entries of the
    // smaller set are found.
    orv::Json args = {{"type", "1"}, {"mddid", "10065"}};
    orv::Json reordered = {{"mddid", "10065"}, {"type", "1"}};
    orv::Json extra = {{"type", "1"}, {"mddid", "10065"}, {"x", "y"}};
    // Both sides are separate objects, so equality rests on content and not on the address. The
    // three lines after it change one part at a time: arguments, type, data id.
    EXPECT_TRUE(taskFor("d", 0, args)->isEqual(*taskFor("d", 0, reordered)));
    EXPECT_FALSE(taskFor("d", 0, args)->isEqual(*taskFor("d", 0, extra)));
    EXPECT_FALSE(taskFor("d", 0, args)->isEqual(*taskFor("d", 1, args)));
    EXPECT_FALSE(taskFor("d", 0, args)->isEqual(*taskFor("e", 0, args)));

    auto fresh = KSVHttpTask::task();
    EXPECT_EQ(fresh->dataRequestType(), 0);
    EXPECT_TRUE(fresh->argsDic().is_object());
    EXPECT_TRUE(fresh->argsDic().empty());
    EXPECT_TRUE(fresh->senders().empty());
    fresh->cancel();  // never added: nothing happens

    // Senders are weak: a sender that goes away leaves the task without it.
    auto sender = std::make_shared<int>(7);
    // The raw address is enough to look a sender up while it lives. After reset() drops the last
    // strong reference, the task's entry yields null.
    auto held = KSVHttpTask::taskWithSender(sender, KSVDataIdentifier::identifierOfCategory("M"));
    EXPECT_TRUE(held->senders().containsWeakObject(sender.get()));
    sender.reset();
    EXPECT_EQ(held->senders().anyWeakObject(), nullptr);
}

TEST_F(DataModelTest, RequestDefaultsAndUrlBuiltOnceFromTheHost) {
    auto request = KSVHttpRequest::dataRequest();
    EXPECT_EQ(request->timeOutSeconds(), 30);
    EXPECT_EQ(request->httpMethod(), KSVHttpMethodGet);
    EXPECT_EQ(request->queueType(), 0);
    EXPECT_TRUE(request->requestParams().empty());
    EXPECT_TRUE(request->dataParams().empty());
    EXPECT_TRUE(request->imageParams().empty());
    EXPECT_TRUE(request->headerParams().empty());

    // The host, "/" and the path: two slashes after the host.
    KSVHttpEngine::setApiHost("http://api.example.test");
    request->setRequestApi("/nb/notify/reg.php");
    EXPECT_EQ(request->requestUrl(), "http://api.example.test//nb/notify/reg.php");
    // The path is changed after the URL was built, and the URL stays at reg.php. A request
    // therefore needs its final path before its URL is first asked for.
    request->setRequestApi("/nb/notify/get.php");
    EXPECT_EQ(request->requestUrl(), "http://api.example.test//nb/notify/reg.php");

    // These are equal although `request` was last given get.php, so that later path plays no part
    // in the comparison. A task on one side only is enough to make them differ.
    auto other = KSVHttpRequest::dataRequest();
    other->setRequestApi("/nb/notify/reg.php");
    EXPECT_TRUE(request->isEqual(*other));
    other->setTask(taskFor("d", 0, orv::Json::object()));
    EXPECT_FALSE(request->isEqual(*other));
}

TEST_F(DataModelTest, RegistryKeepsOneInstancePerClassAcrossThreads) {
    auto& center = *KSVDataCenter::sharedInstance();
    std::vector<std::shared_ptr<KSVDataModel>> seen(8);
    std::vector<std::thread> threads;
    // Even slots ask for the first model and odd slots for the second, so several threads race to
    // create the same instance. The vector has its full size beforehand and a thread writes only
    // its own slot, so the slots need no lock.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = center.dataModelForCategory(i % 2 ? "SecondTestModel" : "FirstTestModel");
        });
    // Joining first makes the threads' writes visible here. Slot 5, for example, is then compared
    // with slot 1, as both asked for SecondTestModel.
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->className(), "FirstTestModel");
    EXPECT_EQ(seen[1]->className(), "SecondTestModel");
    EXPECT_EQ(FirstTestModel::managedModelInstance(), seen[0]);
    EXPECT_EQ(SecondTestModel::managedModelInstance(), seen[1]);

    // Removal makes the next lookup create a new instance. `seen` still owns the old one, so its
    // address can't be reused and the inequality below means something.
    center.removeDataModelForCategory("FirstTestModel");
    auto fresh = FirstTestModel::managedModelInstance();
    EXPECT_NE(fresh, seen[0]);

    EXPECT_THROW(center.dataModelForCategory(""), std::logic_error);
    // Caught by hand because the exact message is checked too; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        center.dataModelForCategory("NoSuchModel");
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Class 'NoSuchModel' not found!!");
    }
    // A registered class that is not a data model is not one either.
    EXPECT_THROW(center.dataModelForCategory("KSVDataIdentifier"), std::logic_error);
}

TEST_F(DataModelTest, BaseModelKeepsRepliesPerIdentifier) {
    // The managed instance outlives a case, so it is dropped first to be sure that "x" holds
    // nothing yet.
    KSVDataCenter::sharedInstance()->removeDataModelForCategory("FirstTestModel");
    auto model = FirstTestModel::managedModelInstance();
    // An unknown data id gives an empty container instead of null, and a second lookup gives the
    // same underlying object, so callers can read the result without a null check.
    auto empty = model->jsonDataForDataId("x");
    ASSERT_NE(empty->jsonObj(), nullptr);
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_EQ(model->jsonDataForDataId("x")->jsonObj(), empty->jsonObj());

    auto reply = KSVJson::jsonWithString(R"({"rc":0,"data":{"list":[1,2]}})");
    // The reply is filed under the data id of the task, "x", and kept whole, "rc" included. The
    // raw text is left empty here, and the parsed reply alone is enough.
    EXPECT_TRUE(model->processSuccRawData("", reply, taskFor("x", 0, orv::Json::object())));
    EXPECT_EQ(model->jsonDataForDataId("x")->stringJson(), reply->stringJson());

    model->cleanDataForDataId("x");
    EXPECT_EQ(model->jsonDataForDataId("x")->count(), 0u);

    // The base model makes a POST although a plain KSVHttpRequest starts out as a GET. It attaches
    // the task but leaves the path empty, for the subclass to fill in.
    auto request = model->ksvHttpRequestForTask(taskFor("x", 0, orv::Json::object()));
    EXPECT_EQ(request->httpMethod(), KSVHttpMethodPost);
    EXPECT_TRUE(request->requestApi().empty());
    EXPECT_NE(request->task(), nullptr);
}
