// The SDK's test scaffolding: its class says in the log that it was loaded when the SDK
// registers (once), answers "test" by name, and the array extension writes its own line.
#include <gtest/gtest.h>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "sdk/SdkRegistration.h"
#include "sdk/utils/TestClass.h"
#include "support/LoggedLines.h"

namespace {

TEST(TestScaffolding, TheClassIsLoadedWithTheSdkAndItsOperationsWriteTheirLines) {
    orv::setLogLevel(orv::LogLevel::Debug);
    const orv::test::LoggedLines logged("");
    orv::sdk::orv_sdk_registerAll();
    orv::sdk::orv_sdk_registerAll();
    auto object = orv::ClassRegistry::create("TestClass");
    ASSERT_TRUE(object);
    orv::callOperation<void()>(*object, "test");
    orv::sdk::testCategory(orv::Json::array());
    std::vector<std::string> ours;
    for (const auto& line : logged.lines())
        for (const char* text : {"load TestClass", "test.....", "testCategory...."})
            if (line.size() >= std::string(text).size() &&
                line.compare(line.size() - std::string(text).size(), std::string::npos, text) == 0)
                ours.push_back(text);
    EXPECT_EQ(ours, (std::vector<std::string>{"load TestClass", "test.....", "testCategory...."}));
    orv::setLogLevel(orv::LogLevel::Info);
}

}  // namespace
