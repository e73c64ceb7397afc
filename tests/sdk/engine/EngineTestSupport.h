/*
 * Connects the engine's whole path to a local HTTP service, so that cases can follow a task from
 * its creation to its outcome. A task made by listTask carries its parameters both as arguments
 * and, by default, as its data id; the list model turns it into a request, and the recording
 * observer keeps what comes back. Requests without a task take the shorter way through
 * blockRequest and report into the caller's variables. The engine, the login manager and the data
 * center are shared by the whole process, so the fixture sets them up before each case and clears
 * up afterwards. The service has to be running before its base URL is given to the engine and the
 * login kit.
 */
#pragma once
// Shared pieces of the engine and service tests: a list model over the local service's
// destination path, an observer that records what it hears, and a fixture that starts the
// local service and configures the credentials from the bundle settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpOperationQueue.h"
#include "sdk/SdkRegistration.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataObserver.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/utils/KSVJson.h"
#include "support/LoopTest.h"
#include "support/service/LocalService.h"

using namespace orv::sdk;

namespace enginetest {

// The model sends to this path, and the cases hold, count and alter replies by it, so both sides
// must use the same text.
inline constexpr const char* kListPath = "/nb/orvianta/mdd.php";

// A paged list model as the content store builds them: POST to its path with the task's
// arguments and "start".
class EngineTestListModel : public KSVServiceModel {
    KSV_DATA_MODEL_CLASS(EngineTestListModel, KSVServiceModel)

public:
    // Starts from KSVDataModel's request, a POST already tied to the task, and adds the path and
    // the parameters. It names that base class directly, which passes over any version in
    // KSVServiceModel.
    std::shared_ptr<KSVHttpRequest> ksvHttpRequestForTask(
        const std::shared_ptr<KSVHttpTask>& task) override {
        auto request = KSVDataModel::ksvHttpRequestForTask(task);
        request->setRequestApi(kListPath);
        // Works on a copy, because "start" must not get into the task's own arguments: these
        // decide whether two tasks are equal and may be merged.
        orv::Json params = task->argsDic();
        size_t held = 0;
        // A get-more continues behind the items already held, while other requests start at 0.
        // With one page of three items held, "start" becomes "3". The lock is needed because
        // replies are parsed into the same list on background threads.
        if (task->dataRequestType() == KSVDataRequestGetMore) {
            std::lock_guard lock(dataLock());
            held = listJsonForDataId(task->dataIdentifier()->dataId())->count();
        }
        params["start"] = std::to_string(held);
        request->setRequestParams(std::move(params));
        return request;
    }
};

// The observer fills this by position in braces, so the order of the members matters: a new one
// put in the middle would shift the values after it.
struct Outcome {
    std::shared_ptr<KSVHttpTask> task;
    std::string dataId;
    int32_t requestType = -1;
    // Size of the item array handed to the long callback; the short form has no such array and
    // leaves 0.
    size_t modelItems = 0;
    bool success = false;
    orv::ErrorPtr error;
    bool longForm = false;
};

// Writes its two vectors without a lock and so relies on being called on the main thread, where
// the cases read them as well. The long form checks that.
class RecordingObserver : public KSVDataObserver {
public:
    explicit RecordingObserver(bool answersLongForm = true) : longForm_(answersLongForm) {}
    // Decides which of the two callbacks is used: with true the observer hears the long form, with
    // false the short one.
    bool respondsToRequestFinishedWithModel() const override { return longForm_; }
    void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>& task,
                                const std::shared_ptr<KSVDataModel>& model,
                                const std::string& dataId, int32_t requestType,
                                const KSVItemArray& items, bool success,
                                const orv::ErrorPtr& error) override {
        outcomes.push_back({task, dataId, requestType, items.size(), success, error, true});
        EXPECT_TRUE(orv::RunLoop::isMainThread());
        EXPECT_NE(model, nullptr);
    }
    void requestFinishedForTask(const std::shared_ptr<KSVHttpTask>& task, bool success,
                                const orv::ErrorPtr& error) override {
        // The short form brings neither data id nor type, so both are read from the task.
        outcomes.push_back({task, task->dataIdentifier()->dataId(), task->dataRequestType(), 0,
                            success, error, false});
    }
    void taskDidAddedToEngine(const std::shared_ptr<KSVHttpTask>& task) override {
        // Gets the tasks that entered the engine; one that was merged into a running task doesn't
        // show up here.
        added.push_back(task);
    }

    std::vector<Outcome> outcomes;
    std::vector<std::shared_ptr<KSVHttpTask>> added;

private:
    bool longForm_;
};

// The task a list model makes for its parameters.
inline std::shared_ptr<KSVHttpTask> listTask(const std::shared_ptr<void>& sender,
                                            const orv::Json& params, int32_t type,
                                            const std::string& dataId = "") {
    // Without a data id the dumped parameters serve as one, so equal parameters lead to the same
    // list. Passing an id lets tasks with different arguments, such as further pages, fill one
    // list.
    auto task = KSVHttpTask::taskWithSender(
        sender,
        KSVDataIdentifier::identifierOfCategory(EngineTestListModel::categoryName(),
                                                dataId.empty() ? params.dump() : dataId),
        type);
    task->setArgsDic(params);
    return task;
}

class EngineFixture : public orv::test::LoopTest {
protected:
    void SetUp() override {
        orv_sdk_registerAll();
        orv::registerClass<EngineTestListModel>();
        // Every case starts from a model without data.
        KSVDataCenter::sharedInstance()->removeDataModelForCategory(
            EngineTestListModel::categoryName());
        auto& bundle = orv::Bundle::mainBundle();
        consumerKey = bundle.infoString(orv::info_keys::kConsumerKey);
        consumerSecret = bundle.infoString(orv::info_keys::kConsumerSecret);
        defaultToken = bundle.infoString(orv::info_keys::kDefaultToken);
        defaultTokenSecret = bundle.infoString(orv::info_keys::kDefaultTokenSecret);
        // A fatal failure in SetUp makes gtest skip the case itself, so missing bundle settings
        // show up here and not as refused signatures later. TearDown still runs.
        ASSERT_FALSE(consumerKey.empty());
        ASSERT_FALSE(defaultToken.empty());

        ASSERT_TRUE(service.start());
        // The service checks signatures against these pairs, so they must match what the client
        // signs with. The user's token is known to it from the start but stays unused until a case
        // signs in.
        service.addConsumer(consumerKey, consumerSecret);
        service.addToken(defaultToken, defaultTokenSecret);
        service.addToken(kUserToken, kUserTokenSecret);

        KSVHttpEngine::setApiHost(service.baseUrl());
        // The login kit's own requests (the default token) go to the local service too.
        bundle.setInfoValue(orv::info_keys::kLoginHost, service.baseUrl());
        WZKLoginManager::startWithXAuthConsumerKey(consumerKey, consumerSecret);
        WZKLoginManager::setXAuthDefaultToken(defaultToken, defaultTokenSecret);
        // Cases sharing a process may have left another default pair behind.
        EXPECT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(defaultToken, defaultTokenSecret, "0"));
        auto& env = *KSVSdkEnvironment::sharedInstance();
        env.setConsumerKey(consumerKey);
        env.setConsumerSecret(consumerSecret);
    }

    void TearDown() override {
        auto& engine = *KSVHttpEngine::sharedInstance();
        // Filters installed by the cases refer to their local variables, which are gone by now, so
        // this comes first.
        engine.setRequestFilter(nullptr);
        EXPECT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken("", "", "signed-out"));
        service.stop();
        engine.cancelAllHttpQueue();
        // Cancelled transfers may need the loop to leave their queues. Types 0 and 1 are the two
        // queues that exist, and the time bound keeps a stuck one from hanging the run. The idle
        // run afterwards uses up what is still waiting on the main thread before the next case
        // starts.
        orv::RunLoop::main().runUntil(
            [] {
                for (int q = 0; q < 2; ++q)
                    if (KSVHttpEngine::sharedInstance()->networkQueueForType(q)->operationCount())
                        return false;
                return true;
            }, orv::test::kWaitBound);
        orv::RunLoop::main().runUntilIdle();
    }

    // A request with a completion block and no task.
    std::shared_ptr<KSVHttpRequest> blockRequest(const std::string& path, int32_t method,
                                                 int* calls, std::string* raw = nullptr,
                                                 std::shared_ptr<KSVJson>* json = nullptr,
                                                 orv::ErrorPtr* error = nullptr) {
        auto request = KSVHttpRequest::dataRequest();
        request->setRequestApi(path);
        request->setHttpMethod(method);
        // Keeps plain pointers to the caller's variables, so these must live until the callback
        // has run or can no longer run. `calls` is required; the other three may be null and are
        // then skipped.
        request->setRequestCompleteCallback(
            [calls, raw, json, error](const std::string& r, const std::shared_ptr<KSVJson>& j,
                                      const orv::ErrorPtr& e) {
                ++*calls;
                if (raw) *raw = r;
                if (json) *json = j;
                if (error) *error = e;
            });
        return request;
    }

    static constexpr const char* kUserToken = "1234_0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // Contains "+", "/", "=" and "&", which have a meaning of their own in encoded forms, so a
    // missing escape in the signing would give a different signature.
    static constexpr const char* kUserTokenSecret = "u5er+secret/with=odd&chars";

    // gtest makes a new fixture for each case, so the request counts and set behaviours begin
    // empty.
    orv::test::LocalService service;
    std::string consumerKey, consumerSecret, defaultToken, defaultTokenSecret;
};

}  // namespace enginetest
