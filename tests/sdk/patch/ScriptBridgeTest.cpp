// The scripting bridge on the real Lua interpreter, and the archive unpacker on real zips.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "sdk/SdkRegistration.h"
#include "sdk/patch/ScriptBridge.h"
#include "sdk/patch/ZipBuilder.h"
#include "sdk/patch/ZipUnpacker.h"

using namespace patchtest;

namespace {

// Writes the modules into a fresh folder and points LUA_PATH at it.
std::string scriptFolder(const std::vector<std::pair<std::string, std::string>>& modules) {
    std::string folder = orv::joinPath(orv::Sandbox::temporaryDirectory(), "scripts");
    orv::removeItem(folder);
    for (const auto& [name, text] : modules) {
        orv::makeDirectories(orv::parentDirectory(orv::joinPath(folder, name)));
        orv::writeFileAtomically(orv::joinPath(folder, name), text);
    }
    std::string path = folder + "/?.lua;" + folder + "/?/init.lua;";
    setenv("LUA_PATH", path.c_str(), 1);
    return folder;
}

std::string defaultText(const std::string& key) {
    return orv::UserDefaults::standardUserDefaults().stringForKey(key).value_or("<missing>");
}

}  // namespace

class ScriptBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { orv_sdk_registerAll(); }
    void TearDown() override { orv::ScriptBridge::stop(); }
};

TEST_F(ScriptBridgeTest, ScriptsCreateRegisteredObjectsCallTheirExportsAndUseJson) {
    scriptFolder({
        {"main.lua", R"LUA(
local helper = require "lib"
local t = json.decode('{"a":[1,2,{"b":true}],"s":"\\u4e2d\\u6587"}')
local app = orv.new("UIApplication")
helper.remember("opened", tostring(app:openURL("http://example.com/?a=" .. t.a[2] .. t.s)))
helper.remember("encoded", json.encode({x = {1, 2.5, "y"}}))
helper.remember("class", orv.className(app))
helper.remember("unknown_class", tostring(orv.new("NoSuchClass")))
local ok, err = pcall(function() return app:noSuchOperation() end)
helper.remember("unknown_operation", tostring(not ok and err:find("noSuchOperation") ~= nil))
local bad, why = json.decode("{")
helper.remember("bad_json", tostring(bad == nil and why ~= nil))
local ok2 = pcall(function() return orv.new("KSVLuaPatcher"):setUserDefault(42) end)
helper.remember("bad_argument", tostring(not ok2))
)LUA"},
        {"lib/init.lua", R"LUA(
local patcher = orv.new("KSVLuaPatcher")
return { remember = function(k, v) patcher:setUserDefault(k, v) end }
)LUA"},
    });
    ASSERT_TRUE(orv::ScriptBridge::start("main"));
    EXPECT_TRUE(orv::ScriptBridge::isRunning());
    EXPECT_EQ(defaultText("opened"), "true");
    ASSERT_FALSE(orv::UIApplication::sharedApplication()->openedURLs().empty());
    EXPECT_EQ(orv::UIApplication::sharedApplication()->openedURLs().back(),
              "http://example.com/?a=2中文");
    EXPECT_EQ(defaultText("encoded"), R"({"x":[1,2.5,"y"]})");
    EXPECT_EQ(defaultText("class"), "UIApplication");
    EXPECT_EQ(defaultText("unknown_class"), "nil");
    EXPECT_EQ(defaultText("unknown_operation"), "true");
    EXPECT_EQ(defaultText("bad_json"), "true");
    EXPECT_EQ(defaultText("bad_argument"), "true");
}

TEST_F(ScriptBridgeTest, AMissingOrFailingModuleLeavesNoInterpreter) {
    scriptFolder({{"main.lua", "orv.log('first')"}, {"broken.lua", "error('boom')"}});
    ASSERT_TRUE(orv::ScriptBridge::start("main"));
    for (const char* module : {"absent", "broken"}) {
        EXPECT_FALSE(orv::ScriptBridge::start(module)) << module;
        EXPECT_FALSE(orv::ScriptBridge::isRunning()) << module;
    }
    orv::ScriptBridge::stop();  // stopping nothing is harmless
}

TEST(ZipUnpacker, UnpacksWholeArchivesOnly) {
    std::string work = orv::joinPath(orv::Sandbox::temporaryDirectory(), "unzip");
    orv::removeItem(work);
    std::string target = orv::joinPath(work, "inside/target");
    auto reset = [&] {
        orv::removeItem(target);
        orv::makeDirectories(target);
        orv::writeFileAtomically(orv::joinPath(target, "old.lua"), "old");
    };
    auto unpack = [&](const std::string& bytes) {
        std::string archive = orv::joinPath(work, "a b#?.zip");
        orv::writeFileAtomically(archive, bytes);
        return orv::unpackZipArchive(archive, target);
    };

    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    } refused[] = {
        {"parent entry", {{"main.lua", "ok"}, {"../escape.lua", "x"}}},
        {"nested parent entry", {{"main.lua", "ok"}, {"lib/../../escape.lua", "x"}}},
        {"absolute entry", {{"/tmp/escape.lua", "x"}}},
        {"backslash entry", {{"..\\escape.lua", "x"}}},
        {"symbolic link", {{"main.lua", "ok"}, {"link.lua", "/etc/passwd", true}}},
    };
    for (const auto& c : refused) {
        reset();
        EXPECT_FALSE(unpack(buildZip(c.entries))) << c.what;
        EXPECT_EQ(orv::listDirectory(target), std::vector<std::string>{"old.lua"}) << c.what;
        EXPECT_FALSE(orv::fileExists(orv::joinPath(work, "inside/escape.lua"))) << c.what;
        EXPECT_FALSE(orv::fileExists(target + ".unpacking")) << c.what;
    }
    reset();
    EXPECT_FALSE(unpack("not a zip"));
    EXPECT_EQ(orv::listDirectory(target), std::vector<std::string>{"old.lua"});

    EXPECT_TRUE(unpack(buildZip({{"lib/", ""}, {"lib/util.lua", "u"}, {"main.lua", "m"},
                                 {"名 #1.lua", "n"}})));
    EXPECT_EQ(orv::listDirectory(target), (std::vector<std::string>{"lib", "main.lua", "名 #1.lua"}));
    EXPECT_EQ(orv::readFile(orv::joinPath(target, "lib/util.lua")), "u");
}
