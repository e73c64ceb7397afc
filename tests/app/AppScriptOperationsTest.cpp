// Script patches reach the application object by name once the frame has registered: the
// service SDK's script bridge links no UI, the application hands it the class and what scripts
// may call of it.
#include <gtest/gtest.h>

#include "app/AppFrameRegistration.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "sdk/SdkRegistration.h"
#include "sdk/patch/ScriptBridge.h"
#include "support/screens/ScreenStandInRegistration.h"

namespace {

using orv::sdk::ScriptBridge;
using orv::sdk::ScriptStart;

// The script has no other way to hand results back here, so it writes each one to the user
// defaults under its own key.
orv::Json stored(const std::string& key) { return orv::UserDefaults::standardUserDefaults().objectForKey(key); }

// Registration has to be complete before the script starts, since the script creates both of its
// objects by class name.
TEST(AppScriptOperationsTest, PatchesOpenUrlsThroughTheApplicationObject) {
    orv::sdk::orv_sdk_registerAll();
    orv::app::registerMissingScreenStandIns();
    orv::app::orv_app_frame_registerAll();
    const std::string folder = orv::joinPath(orv::Sandbox::temporaryDirectory(), "scripts");
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    // pcall turns the error raised for a number into false. The extra parentheses keep only that
    // first result, so the error text is not passed on as a further argument.
    ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(folder, "main.lua"), R"LUA(
local app = orv.new("UIApplication")
local patcher = orv.new("KSVLuaPatcher")
patcher:setUserDefault("class", orv.className(app))
patcher:setUserDefault("can", app:canOpenURL("http://example.com/"))
patcher:setUserDefault("opened", app:openURL("http://example.com/a"))
patcher:setUserDefault("not_a_text", (pcall(function() return app:openURL(7) end)))
)LUA"),
              nullptr);

    // The results are read straight after this call without turning the run loop, so the script's
    // main body must have run by the time it returns.
    ASSERT_EQ(ScriptBridge::start("main", folder, {}), ScriptStart::Running);
    EXPECT_EQ(stored("class"), orv::Json("UIApplication"));
    EXPECT_EQ(stored("can"), orv::Json(true));
    EXPECT_EQ(stored("opened"), orv::Json(true));
    EXPECT_EQ(stored("not_a_text"), orv::Json(false));
    // Stops the test here when the list is empty, because back() needs an element.
    ASSERT_FALSE(orv::UIApplication::sharedApplication()->openedURLs().empty());
    EXPECT_EQ(orv::UIApplication::sharedApplication()->openedURLs().back(), "http://example.com/a");
    ScriptBridge::stop();
}

}  // namespace
