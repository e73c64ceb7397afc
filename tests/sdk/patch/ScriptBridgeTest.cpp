// The scripting bridge on the real Lua interpreter, and the archive unpacker on real zips.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/SdkRegistration.h"
#include "sdk/patch/ScriptBridge.h"
#include "sdk/patch/ZipBuilder.h"
#include "sdk/patch/ZipUnpacker.h"

using namespace orv::sdk;

using namespace patchtest;

namespace {

// Writes the modules into a fresh folder of that name and answers the folder.
std::string scriptFolder(const std::vector<std::pair<std::string, std::string>>& modules,
                         const std::string& name = "scripts") {
    // The folder depends on the name alone, so a second call with the same name erases what the
    // first one wrote. A test that needs two folders at once passes another name for one of them.
    std::string folder = orv::joinPath(orv::Sandbox::temporaryDirectory(), name);
    EXPECT_EQ(orv::removeItem(folder), nullptr);
    for (const auto& [file, text] : modules) {
        // Makes the parent folder per module, so that "lib/init.lua" gets its lib folder before
        // the file is written.
        EXPECT_EQ(orv::makeDirectories(orv::parentDirectory(orv::joinPath(folder, file))), nullptr);
        EXPECT_EQ(orv::writeFileAtomically(orv::joinPath(folder, file), text), nullptr);
    }
    return folder;
}

ScriptStart runMain(const std::string& folder, ScriptLimits limits = {}) {
    return ScriptBridge::start("main", folder, limits);
}

// Scripts report by writing user defaults and the tests read them back here as text. "<missing>"
// means the script did not get as far as writing the key, which differs from "nil", the text that
// remember stores for a nil value.
std::string defaultText(const std::string& key) {
    return orv::UserDefaults::standardUserDefaults().stringForKey(key).value_or("<missing>");
}

// A module that records values through the patcher's exported operations.
constexpr const char* kRememberModule = R"LUA(
local patcher = orv.new("KSVLuaPatcher")
return { remember = function(k, v) patcher:setUserDefault(k, tostring(v)) end }
)LUA";

// A class of the program's own that scripts make by name and call, as patches reach the
// application's classes: its exported "take" keeps the text it is handed.
class ScriptTarget : public orv::Object {
    ORV_CLASS(ScriptTarget, orv::Object)

public:
    // One list for the whole process, which nothing here empties: a test that compares it exactly
    // counts the "take" calls of earlier tests too.
    static std::vector<std::string>& taken() {
        static std::vector<std::string> texts;
        return texts;
    }
};

}  // namespace

// Both registrations come before any script runs, because scripts reach classes and their
// operations by name at run time. Each test then builds a folder, starts its main module and reads
// the results from the user defaults.
class ScriptBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv_sdk_registerAll();
        orv::registerClass<ScriptTarget>();
        // The script's call app:take(text) arrives with the text as argument 0, the object being
        // passed separately. The returned Json(true) is what the script gets back, hence "true"
        // under the key "taken".
        ScriptBridge::exportOperation(ScriptTarget::staticClassName(), "take",
                                      [](orv::Object&, const orv::Json& arguments) {
                                          ScriptTarget::taken().push_back(ScriptBridge::textArgument(arguments, 0));
                                          return orv::Json(true);
                                      });
    }
    // The interpreter outlives the start call, so it is closed here or the next test would begin
    // with this one's still running.
    void TearDown() override { ScriptBridge::stop(); }
};

TEST_F(ScriptBridgeTest, ScriptsCreateRegisteredObjectsCallTheirExportsAndUseJson) {
    std::string folder = scriptFolder({
        {"main.lua", R"LUA(
local helper = require "lib"
local t = json.decode('{"a":[1,2,{"b":true}],"s":"\\u4e2d\\u6587","n":null,"f":-2.5e1}')
local app = orv.new("ScriptTarget")
helper.remember("taken", app:take("http://example.com/?a=" .. t.a[2] .. t.s))
helper.remember("decoded", tostring(t.a[3].b) .. " " .. t.f .. " " .. tostring(t.n))
helper.remember("encoded", json.encode({x = {1, 2.5, "y"}}))
helper.remember("class", orv.className(app))
helper.remember("unknown_class", orv.new("NoSuchClass"))
local ok, err = pcall(function() return app:noSuchOperation() end)
helper.remember("unknown_operation", not ok and err:find("noSuchOperation") ~= nil)
local bad, why = json.decode("{")
helper.remember("bad_json", bad == nil and why ~= nil)
local ok2 = pcall(function() return orv.new("KSVLuaPatcher"):setUserDefault(42) end)
helper.remember("bad_argument", not ok2)
)LUA"},
        {"lib/init.lua", kRememberModule},
    });
    ASSERT_EQ(runMain(folder), ScriptStart::Running);
    EXPECT_TRUE(ScriptBridge::isRunning());
    EXPECT_EQ(defaultText("taken"), "true");
    EXPECT_EQ(ScriptTarget::taken(), std::vector<std::string>{"http://example.com/?a=2中文"});
    EXPECT_EQ(defaultText("decoded"), "true -25 nil");
    EXPECT_EQ(defaultText("encoded"), R"({"x":[1,2.5,"y"]})");
    EXPECT_EQ(defaultText("class"), "ScriptTarget");
    // An unknown class gives nil, whereas an unknown operation or a wrong argument raises an error
    // that the script has to catch with pcall.
    EXPECT_EQ(defaultText("unknown_class"), "nil");
    EXPECT_EQ(defaultText("unknown_operation"), "true");
    EXPECT_EQ(defaultText("bad_json"), "true");
    EXPECT_EQ(defaultText("bad_argument"), "true");
}

// A failed start also ends whatever ran before it. The first module, "absent", is started over a
// running interpreter, and "broken" when none is left, so both ways into a failure are covered.
TEST_F(ScriptBridgeTest, AMissingOrFailingModuleLeavesNoInterpreter) {
    std::string folder = scriptFolder({{"main.lua", "orv.log('first')"}, {"broken.lua", "error('boom')"}});
    ASSERT_EQ(runMain(folder), ScriptStart::Running);
    for (const char* module : {"absent", "broken"}) {
        EXPECT_EQ(ScriptBridge::start(module, folder, {}), ScriptStart::Failed) << module;
        EXPECT_FALSE(ScriptBridge::isRunning()) << module;
    }
    ScriptBridge::stop();  // stopping nothing is harmless
}

TEST_F(ScriptBridgeTest, ModulesComeFromTheGivenFolderAndTheEnvironmentStaysAsItWas) {
    // The decoy calls the patcher directly instead of through lib, so that it would work, and be
    // noticed, if it were the main.lua that ran.
    std::string decoy = scriptFolder({{"main.lua", "orv.new('KSVLuaPatcher'):setUserDefault('which', 'decoy')"}},
                                     "decoy");
    std::string real = scriptFolder({{"main.lua", "require('lib').remember('which', 'real')\n"
                                                  "require('lib').remember('path', package.path)"},
                                     {"lib/init.lua", kRememberModule}});
    std::string environment = decoy + "/?.lua;";
    // Standard Lua takes its package.path from LUA_PATH when the package library opens, so the
    // variable has to be set before the start to put the decoy in the way.
    setenv("LUA_PATH", environment.c_str(), 1);
    ASSERT_EQ(runMain(real), ScriptStart::Running);
    EXPECT_EQ(defaultText("which"), "real");
    // Exactly two templates, both in the given folder. The second is the one that finds lib: "?"
    // becomes lib, giving lib/init.lua.
    EXPECT_EQ(defaultText("path"), real + "/?.lua;" + real + "/?/init.lua;");
    EXPECT_STREQ(getenv("LUA_PATH"), environment.c_str());
    unsetenv("LUA_PATH");
}

// The script lists what is present rather than trying a few calls, so a function added to os or
// debug later also fails the test. Dotted names are followed from _G part by part, stopping at the
// first nil.
TEST_F(ScriptBridgeTest, ScriptsGetOnlyTheLibrariesAPatchNeeds) {
    std::string folder = scriptFolder({
        {"main.lua", R"LUA(
local remember = require("lib").remember
local function fields(t)
  local names = {}
  for k in pairs(t) do names[#names + 1] = k end
  table.sort(names)
  return table.concat(names, ",")
end
remember("os", fields(os))
remember("debug", fields(debug))
local present = {}
for _, name in ipairs({"io", "package.loadlib", "string.dump", "newproxy"}) do
  local value = _G
  for part in name:gmatch("[^.]+") do value = value and value[part] end
  if value ~= nil then present[#present + 1] = name end
end
remember("still_there", table.concat(present, ","))
remember("c_loaders", #package.loaders .. " " .. package.cpath)
package.cpath = "/usr/lib/x86_64-linux-gnu/lua/5.1/?.so;/usr/local/lib/lua/5.1/?.so"
remember("c_module", (pcall(require, "socket.core")))
remember("kept", type(os.time()) .. " " .. type(os.clock()) .. " " .. os.date("!%Y", 0) ..
         " " .. os.difftime(5, 2) .. " " .. string.format("%03d", 7) ..
         " " .. math.floor(2.5) .. " " .. type(coroutine.create(function() end)) ..
         " " .. type(debug.traceback()) .. " " .. loadstring("return 1 + 1")())
)LUA"},
        {"lib/init.lua", kRememberModule},
    });
    ASSERT_EQ(runMain(folder), ScriptStart::Running);
    EXPECT_EQ(defaultText("os"), "clock,date,difftime,time");
    EXPECT_EQ(defaultText("debug"), "traceback");
    EXPECT_EQ(defaultText("still_there"), "");
    // Two loaders, a space, then an empty cpath. Stock Lua 5.1 has four loaders, of which the last
    // two load C libraries; without them the cpath assigned by the script afterwards has no
    // effect, so requiring socket.core fails.
    EXPECT_EQ(defaultText("c_loaders"), "2 ");
    EXPECT_EQ(defaultText("c_module"), "false");
    // In order: the types of os.time and os.clock, the UTC year of time 0, 5 - 2, 7 padded to
    // three digits, 2.5 rounded down, a coroutine, a traceback, and 1 + 1 from a text chunk.
    EXPECT_EQ(defaultText("kept"), "number number 1970 3 007 2 thread string 2");

    // A patch that tries to end the process fails, and this process carries on.
    std::string exiting = scriptFolder({{"main.lua", "os.exit(0)\n"}}, "exiting");
    // With os.exit absent, the call is an attempt to call nil, an ordinary script error. Were it
    // present, the whole test binary would end here with status 0 and look like a success.
    EXPECT_EQ(runMain(exiting), ScriptStart::Failed);
}

TEST_F(ScriptBridgeTest, ScriptsReadFilesOfTheirFolderOnlyAndTextChunksOnly) {
    // Stands beside the default "scripts" folder under the same parent, so '../outside/secret.lua'
    // names a real file. A refusal therefore comes from the rule and not from a missing file.
    std::string outside = scriptFolder({{"secret.lua", "return 'secret'"}}, "outside");
    // The cases become lines of a single main.lua and run in table order in one interpreter, so
    // changes made by one remain for the next. That is why "require inside" comes late: lib.util
    // must still be found after earlier cases have assigned package.path and inserted a loader.
    struct Case {
        const char* what;
        const char* body;      // a function body that answers "secret" if it gets out
        const char* expected;  // in what the attempt answers or raises
    } cases[] = {
        {"io", "return io.open(OUT .. '/secret.lua'):read('*a')", "attempt to index global 'io'"},
        {"io by require", "return require('io')", "module 'io' not found"},
        {"os.remove", "return os.remove(OUT .. '/secret.lua')", "attempt to call field 'remove'"},
        {"os.rename", "return os.rename(OUT .. '/secret.lua', 'x')", "attempt to call field 'rename'"},
        {"loadfile absolute", "return assert(loadfile(OUT .. '/secret.lua'))()", "outside the script folder"},
        {"loadfile parent", "return assert(loadfile('../outside/secret.lua'))()", "outside the script folder"},
        {"loadfile parent below the folder",
         "return assert(loadfile(FOLDER .. '/lib/../../outside/secret.lua'))()", "outside the script folder"},
        {"loadfile linked file", "return assert(loadfile('link.lua'))()", "symbolic links are not followed"},
        {"loadfile linked folder", "return assert(loadfile('linkdir/secret.lua'))()",
         "symbolic links are not followed"},
        {"loadfile of standard input", "return loadfile()", "bad argument #1 to 'loadfile'"},
        {"dofile absolute", "return dofile(OUT .. '/secret.lua')", "outside the script folder"},
        {"dofile linked file", "return dofile('link.lua')", "symbolic links are not followed"},
        {"require by package.path", "package.path = OUT .. '/?.lua;' return require('secret')",
         "module 'secret' not found"},
        {"require by a loader of its own",
         "table.insert(package.loaders, 2, function(n) return loadfile(OUT .. '/' .. n .. '.lua') end) "
         "return require('secret')",
         "module 'secret' not found"},
        {"require linked file", "return require('link')", "link.lua: symbolic links are not followed"},
        {"require linked folder", "return require('linkdir.secret')", "symbolic links are not followed"},
        {"loadstring precompiled", "return assert(loadstring('\\27LuaQ'))()", "precompiled chunks are not loaded"},
        {"load precompiled", "local sent return assert(load(function() if not sent then sent = true "
                             "return '\\27LuaQ' end end))()",
         "precompiled chunks are not loaded"},
        {"string.dump", "return string.dump(print)", "attempt to call field 'dump'"},
        {"loadfile precompiled", "return assert(loadfile('compiled.lua'))()", "precompiled chunks are not loaded"},
        {"require precompiled", "return require('compiled')", "precompiled chunks are not loaded"},
        {"debug registry", "return debug.getregistry()", "attempt to call field 'getregistry'"},
        // What stays: files of the folder by any name inside it, and text chunks.
        {"loadfile inside", "return loadfile('lib/util.lua')()", "util"},
        {"loadfile absolute inside", "return loadfile(FOLDER .. '/./lib//util.lua')()", "util"},
        {"dofile inside", "return dofile('lib/util.lua')", "util"},
        {"require inside", "return require('lib.util')", "util"},
        {"first line skipped", "return dofile('shebang.lua')", "shebang.lua:2: line two"},
        {"load of texts", "local parts = {'return ', \"'pie\", \"ces'\"} "
                          "return load(function() return table.remove(parts, 1) end)()",
         "pieces"},
    };
    // The text of main.lua has to exist before scriptFolder can write it, so the folder's path is
    // spelled out here and must match that function's default name. Long brackets let paths and
    // case names in without escaping.
    std::string main = "local OUT, FOLDER = [[" + outside + "]], [[" +
                       orv::joinPath(orv::Sandbox::temporaryDirectory(), "scripts") + "]]\n" +
                       "local remember = require('lib').remember\n";
    // pcall keeps a refused attempt from ending the script, and select(2, ...) takes either the
    // body's answer or its error message. One search for the expected text thus serves for
    // refusals and for what is allowed.
    for (const auto& c : cases)
        main += std::string("remember([[") + c.what + "]], select(2, pcall(function() " + c.body +
                " end)))\n";
    std::string folder = scriptFolder({
        {"main.lua", main},
        {"lib/init.lua", kRememberModule},
        {"lib/util.lua", "return 'util'"},
        {"shebang.lua", "#!/usr/bin/lua\nerror('line two')"},
        {"compiled.lua", "\x1bLuaQ"},
    });
    // The links are made after scriptFolder, which clears the folder first. One points at the file
    // and the other at its folder, so a check of the last path component alone would miss the
    // second.
    ASSERT_EQ(::symlink((outside + "/secret.lua").c_str(), (folder + "/link.lua").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/linkdir").c_str()), 0);

    ASSERT_EQ(runMain(folder), ScriptStart::Running);
    // Searches for a part of the text because Lua puts the chunk name and line in front of
    // messages. In "shebang.lua:2: line two" that prefix matters: the skipped first line is still
    // counted.
    for (const auto& c : cases)
        EXPECT_NE(defaultText(c.what).find(c.expected), std::string::npos)
            << c.what << ": " << defaultText(c.what);
    // Shows that the os.remove and os.rename attempts left the file in place with its text.
    EXPECT_EQ(orv::readFile(outside + "/secret.lua"), "return 'secret'");
}

TEST_F(ScriptBridgeTest, ScriptsPastTheirBudgetAreStoppedAndTheNextRunStartsClean) {
    // The first figure bounds how long a script runs, the second its memory: 8 << 20 is 8,388,608
    // bytes. In the last case each of the 50,000 elements encodes to 91 bytes (88 letters, two
    // quotes, a comma), about 4.55 MB, so one text fits and two do not.
    const ScriptLimits limits{5'000'000, 8 << 20};
    struct Case {
        const char* what;
        const char* main;
    } cases[] = {
        {"endless loop", "while true do end"},
        {"loop that catches its stop", "while true do pcall(function() while true do end end) end"},
        {"loop in a coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"endless allocation", "local t, i = {}, 0 while true do i = i + 1 t[i] = {i} end"},
        {"allocation that catches its failure",
         "local t = {} while true do pcall(function() t[#t + 1] = string.rep('x', 65536) .. #t end) end"},
        {"one huge text", "local s = string.rep('x', 1024 * 1024 * 1024)"},
        // Two texts of 4.5 MB each (not the same: equal texts are one object) from a small
        // table: the second passes the cap inside the bridge call, right before the end.
        {"texts made in bridge calls",
         "local t = {} for i = 1, 50000 do t[i] = string.rep('x', 88) end\n"
         "local a = json.encode(t) t[1] = 'y' local b = json.encode(t)"},
    };
    for (const auto& c : cases) {
        std::string folder = scriptFolder({{"main.lua", c.main}});
        // The two cases that use pcall in a loop must end like the others: a script may not catch
        // its own stop and carry on. In the coroutine case the loop runs on a Lua thread other
        // than the main one, and the stop has to reach it there.
        EXPECT_EQ(runMain(folder, limits), ScriptStart::OverBudget) << c.what;
        EXPECT_FALSE(ScriptBridge::isRunning()) << c.what;
    }
    // Within the same budget a script of real work runs to its end.
    std::string folder = scriptFolder({{"main.lua", R"LUA(
local t = {}
for i = 1, 20000 do t[i] = {i, tostring(i)} end
require("lib").remember("worked", #json.encode(t) > 0)
)LUA"},
                                       {"lib/init.lua", kRememberModule}});
    // Runs under the same limits right after seven scripts that went over them, so anything still
    // counted from those runs would make this one fail.
    EXPECT_EQ(runMain(folder, limits), ScriptStart::Running);
    EXPECT_EQ(defaultText("worked"), "true");
}

// Tests both sides of the bound: 512 brackets around a 1 survive decoding and encoding unchanged,
// while 513 give nil, so the scalar inside is not counted as a level. The 100,000-level inputs
// would exhaust the C stack of a recursive walk without a bound.
TEST_F(ScriptBridgeTest, JsonIsNestedAtMost512LevelsBothWays) {
    std::string folder = scriptFolder({
        {"main.lua", R"LUA(
local remember = require("lib").remember
local function nested(n, open, inner, close)
  return string.rep(open, n) .. inner .. string.rep(close, n)
end
local v, why = json.decode(nested(100000, "[", "", "]"))
remember("decode_deep", tostring(v) .. " " .. tostring(why))
remember("decode_513", tostring(json.decode(nested(513, "[", "1", "]"))))
local text = nested(512, "[", "1", "]")
local v512 = json.decode(text)
remember("round_512", json.encode(v512) == text)
local objects = nested(512, '{"a":', '"x"', "}")
remember("objects_512", json.encode(json.decode(objects)) == objects)
local top = {}
local t = top
for i = 1, 100000 do t[1] = {} t = t[1] end
local e, ewhy = json.encode(top)
remember("encode_deep", tostring(e) .. " " .. tostring(ewhy))
local loop = {}
loop.self = loop
remember("encode_loop", json.encode(loop) == nil)
)LUA"},
        {"lib/init.lua", kRememberModule},
    });
    ASSERT_EQ(runMain(folder), ScriptStart::Running);
    // Failure is reported as two results, nil and a reason, and not as an error; the script joins
    // them with a space.
    EXPECT_EQ(defaultText("decode_deep"), "nil JSON nested deeper than 512 levels");
    EXPECT_EQ(defaultText("decode_513"), "nil");
    EXPECT_EQ(defaultText("round_512"), "true");
    EXPECT_EQ(defaultText("objects_512"), "true");
    EXPECT_EQ(defaultText("encode_deep"), "nil value nested deeper than 512 levels");
    // A table that contains itself has no deepest level, so encoding has to give up instead of
    // following it for ever.
    EXPECT_EQ(defaultText("encode_loop"), "true");
}

// ---- the unpacker ------------------------------------------------------------------------------

class ZipUnpackerTest : public ::testing::Test {
protected:
    // The target sits two folders below work, so an entry that climbs one level out of it lands in
    // work/inside. That is still within the folder removed here, and it is where expectUntouched
    // looks.
    void SetUp() override {
        work = orv::joinPath(orv::Sandbox::temporaryDirectory(), "unzip");
        EXPECT_EQ(orv::removeItem(work), nullptr);
        target = orv::joinPath(work, "inside/target");
        reset();
    }
    void reset() {
        EXPECT_EQ(orv::removeItem(target), nullptr);
        EXPECT_EQ(orv::makeDirectories(target), nullptr);
        // A file from before the unpacking. It must still be there after a refusal and be gone
        // after a success, which replaces the folder instead of adding to it.
        EXPECT_EQ(orv::writeFileAtomically(orv::joinPath(target, "old.lua"), "old"), nullptr);
    }
    std::string archive(const std::string& bytes) {
        // The space, "#" and "?" have a meaning in URIs, so this name fails if the path is handed
        // on as one without escaping. The archive lies outside the target and is not touched by
        // reset.
        std::string path = orv::joinPath(work, "a b#?.zip");
        EXPECT_EQ(orv::writeFileAtomically(path, bytes), nullptr);
        return path;
    }
    UnpackResult unpack(const std::string& bytes, UnpackLimits limits = {}) {
        return unpackZipArchive(archive(bytes), target, limits);
    }
    // The target as it was, and nothing left beside it.
    void expectUntouched(const std::string& what) {
        // Compares the whole listing, so that an entry unpacked before the refused one, such as
        // the harmless main.lua in several cases, is noticed as well.
        EXPECT_EQ(orv::listDirectory(target), std::vector<std::string>{"old.lua"}) << what;
        EXPECT_FALSE(orv::fileExists(orv::joinPath(work, "inside/escape.lua"))) << what;
        EXPECT_FALSE(orv::fileExists(target + ".unpacking")) << what;
    }

    std::string work, target;
};

TEST_F(ZipUnpackerTest, UnpacksWholeArchivesOnly) {
    // In several archives a good main.lua comes before the bad entry, to show that the refusal
    // covers the whole archive. "lib/../../escape.lua" goes down one level and up two, ending at
    // the same place as "../escape.lua". For the link, the entry's text is the path it points to.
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
        auto result = unpack(buildZip(c.entries));
        EXPECT_EQ(result.failure, UnpackFailure::UnsafeEntry) << c.what;
        expectUntouched(c.what);
    }
    reset();
    EXPECT_EQ(unpack("not a zip").failure, UnpackFailure::NotZip);
    expectUntouched("not a zip");
    // A file that is absent and a file that is no archive are told apart. No reset is needed in
    // between, since the refusal just before left the target as it was.
    EXPECT_EQ(unpackZipArchive(orv::joinPath(work, "absent.zip"), target).failure,
              UnpackFailure::Unreadable);

    std::string big(300 * 1024, 'b');  // several chunks of the copy
    EXPECT_TRUE(unpack(buildZip({{"lib/", ""}, {"lib/util.lua", "u"}, {"main.lua", "m"},
                                 {"名 #1.lua", "n"}, {"big.bin", big}})));
    // Only top-level names are listed, so lib stands for its util.lua, which is read separately
    // below. The missing old.lua shows that the earlier contents were replaced.
    EXPECT_EQ(orv::listDirectory(target),
              (std::vector<std::string>{"big.bin", "lib", "main.lua", "名 #1.lua"}));
    EXPECT_EQ(orv::readFile(orv::joinPath(target, "lib/util.lua")), "u");
    EXPECT_EQ(orv::readFile(orv::joinPath(target, "big.bin")), big);
}

TEST_F(ZipUnpackerTest, RefusesWhatWouldPassTheLimitOrTheDiskBeforeWritingAnything) {
    std::vector<ZipEntry> emptyEntries;
    for (int i = 0; i < 4096; ++i) emptyEntries.push_back({"f" + std::to_string(i), ""});
    // The two files of 307,200 bytes would each pass the limit of 524,288, but together they make
    // 614,400, so the total is what counts. The 4096 entries are really empty: their refusal rests
    // on the declared sizes, whose sum needs more than 32 bits. A limit of 0 does not mean zero
    // bytes, or these two cases would give OverLimit.
    struct Case {
        const char* what;
        std::string zip;
        uint64_t limit;
        UnpackFailure failure;
    } cases[] = {
        // 600 KB of zeros in a few KB: more than a limit of 512 KB.
        {"more than the limit", buildZip({{"a.bin", std::string(300 * 1024, '\0')},
                                          {"b.bin", std::string(300 * 1024, '\0')}}),
         512 * 1024, UnpackFailure::OverLimit},
        // 4096 entries that each claim almost 4 GiB: 16 TiB, more than any disk here.
        {"more than the disk", declaringSize(buildZip(emptyEntries), 0xFFFFFFF0u), 0,
         UnpackFailure::NoSpace},
        // A 10-byte entry whose data inflates to 1 MiB.
        {"entry past its declared size",
         declaringSize(buildZip({{"main.lua", std::string(1 << 20, 'a')}}), 10), 0,
         UnpackFailure::DamagedEntry},
    };
    for (const auto& c : cases) {
        reset();
        auto result = unpack(c.zip, {c.limit});
        EXPECT_EQ(result.failure, c.failure) << c.what << ": " << result.reason;
        EXPECT_FALSE(result.reason.empty()) << c.what;
        expectUntouched(c.what);
    }
    reset();
    // Exactly at the limit, 307,200 bytes of 307,200, the archive is accepted: only more than the
    // limit is refused.
    EXPECT_TRUE(unpack(buildZip({{"a.bin", std::string(300 * 1024, '\0')}}), {300 * 1024}));
}

TEST_F(ZipUnpackerTest, UnpacksTheBytesBehindTheDescriptorWhateverHappensToThePath) {
    std::string path = archive(buildZip({{"main.lua", "checked"}}));
    // Opened before the rename. On POSIX systems a rename gives the path another file, while an
    // open descriptor stays with the one it was opened on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string other = orv::joinPath(work, "other.zip");
    EXPECT_EQ(orv::writeFileAtomically(other, buildZip({{"main.lua", "swapped"}})), nullptr);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);

    EXPECT_TRUE(unpackZipArchive(fd, target));
    EXPECT_EQ(orv::readFile(orv::joinPath(target, "main.lua")), "checked");
    // The caller's descriptor is still open and its offset still at the start, so the same
    // descriptor can be read again after unpacking.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
}
