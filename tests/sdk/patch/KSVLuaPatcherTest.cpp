// Script patches end to end: archives built here, signed and served by the local service,
// checked, kept and run by the real Lua interpreter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/engine/EngineTestSupport.h"
#include "sdk/patch/KSVLuaPatcher.h"
#include "sdk/patch/PatchArchive.h"
#include "sdk/patch/ScriptBridge.h"
#include "sdk/patch/ZipBuilder.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVVersionUtils.h"
#include "support/service/PatchFixtures.h"

using namespace orv::sdk;

using namespace enginetest;
using namespace patchtest;
using orv::test::PatchFixtures;

namespace {

std::optional<std::string> tag() {
    return orv::UserDefaults::standardUserDefaults().stringForKey("patch_tag");
}

void clearTag() { orv::UserDefaults::standardUserDefaults().removeObject("patch_tag"); }

std::vector<std::string> cacheListing() {
    return orv::listDirectory(KSVLuaPatcher::patchCacheDirectory()).value_or(std::vector<std::string>{});
}

// An application object a patch can keep. When the running patch is stopped (its interpreter
// closes, as it does right before another archive is unpacked) it moves `from` to `to`,
// provided `to` exists: a swap of a checked archive in the window between its check and its
// unpacking.
class PatchSwapper : public orv::Object {
    ORV_CLASS(PatchSwapper, orv::Object)

public:
    static std::string& from() {
        static std::string path;
        return path;
    }
    static std::string& to() {
        static std::string path;
        return path;
    }
    ~PatchSwapper() override {
        if (!from().empty() && orv::fileExists(to())) std::rename(from().c_str(), to().c_str());
    }
};

// The settings a case may change, put back after it.
const char* const kLimitSettings[] = {orv::info_keys::kPatchArchiveMaxBytes,
                                      orv::info_keys::kPatchScriptMaxInstructions};

}  // namespace

class KSVLuaPatcherTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        orv::setLogSink([this](orv::LogLevel, const std::string&, const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
        // Cases may share a process (and its home folder) when the binary runs directly.
        EXPECT_EQ(orv::removeItem(orv::Sandbox::luaDirectory()), nullptr);
        // Whether a signature was kept or not, none is afterwards.
        (void)orv::Keychain::defaultKeychain().deleteItem(kKSVLuaPatchKeychainService,
                                                          kKSVLuaPatchKeychainAccount);
        clearTag();
        version = KSVVersionUtils::appVersion();
        signingKey = orv::Bundle::mainBundle().infoString(orv::info_keys::kPatchSigningKey);
        ASSERT_EQ(KSVLuaPatcher::signingConstant(), signingKey);
        patches = PatchFixtures::install(service, signingKey, version);
        patcher = KSVLuaPatcher::sharedInstance();
        patcher->setCheckApiUrl(service.url(PatchFixtures::kCheckPath));
        for (const char* key : kLimitSettings)
            settings.emplace_back(key, orv::Bundle::mainBundle().objectForInfoDictionaryKey(key));
    }
    void TearDown() override {
        PatchSwapper::from().clear();
        KSVLuaPatcher::end();
        for (const auto& [key, value] : settings) orv::Bundle::mainBundle().setInfoValue(key, value);
        orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kShortVersion, version);
        KSVSdkEnvironment::sharedInstance()->setIsDEBUG(false);
        EngineFixture::TearDown();
        orv::setLogSink({});
    }

    bool logged(const std::string& text) {
        std::lock_guard lock(logMutex);
        for (const auto& line : logLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // One launch: the kept patch runs, then the check runs to its end.
    void launch() {
        KSVLuaPatcher::end();
        patcher->startCheck();
        ASSERT_TRUE(spin([&] { return !patcher->isChecking(); }));
    }

    // Offers an archive marking `marker` and launches until it ran.
    std::string accept(const std::string& path, const std::string& marker) {
        std::string url = patches->offer(path, markingPatch(marker));
        launch();
        EXPECT_TRUE(spin([&] { return tag() == marker; })) << marker << " never ran";
        return url;
    }

    // Runs the kept patch and the check without stopping the running scripts first, and
    // waits for the check.
    void launchWhileRunning() {
        patcher->startCheck();
        ASSERT_TRUE(spin([&] { return !patcher->isChecking(); }));
    }

    std::vector<std::pair<std::string, orv::Json>> settings;
    std::shared_ptr<PatchFixtures> patches;
    std::shared_ptr<KSVLuaPatcher> patcher;
    std::string version, signingKey;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

TEST_F(KSVLuaPatcherTest, SignedArchiveRunsIsKeptAloneAndRunsFromTheCacheBeforeTheNextCheck) {
    // An archive of an earlier patch is replaced, not kept beside the new one.
    EXPECT_EQ(orv::makeDirectories(KSVLuaPatcher::patchCacheDirectory()), nullptr);
    EXPECT_EQ(orv::writeFileAtomically(
        orv::joinPath(KSVLuaPatcher::patchCacheDirectory(), md5Encode("http://old/patch.zip")),
        "old"), nullptr);

    std::string url = accept("/patches/v1.zip", "v1");
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url)});
    EXPECT_EQ(patcher->signatureInKeychain(),
              PatchFixtures::sign(markingPatch("v1"), version, signingKey));
    EXPECT_TRUE(orv::fileExists(orv::joinPath(KSVLuaPatcher::scriptsDirectory(), "main.lua")));
    EXPECT_TRUE(ScriptBridge::isRunning());

    // The next launch runs the kept archive at once, before the service answers, and does not
    // fetch the same URL again.
    clearTag();
    service.hold(PatchFixtures::kCheckPath);
    KSVLuaPatcher::end();
    patcher->startCheck();
    EXPECT_EQ(tag(), "v1");
    EXPECT_TRUE(patcher->isChecking());
    patcher->startCheck();  // ignored while checking: no second run, no second request
    service.release(PatchFixtures::kCheckPath);
    ASSERT_TRUE(spin([&] { return !patcher->isChecking(); }));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(service.requestCount(PatchFixtures::kCheckPath), 2u);
    EXPECT_EQ(service.requestCount("/patches/v1.zip"), 1u);
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().integerForKey("patch_runs"), 2);
}

TEST_F(KSVLuaPatcherTest, WrongSignatureWritesNothingAndTheKeptPatchStillRuns) {
    std::string url = accept("/patches/v1.zip", "v1");
    std::string signature = patcher->signatureInKeychain();

    patches->offer("/patches/v2.zip", markingPatch("v2"), std::string(32, '0'));
    clearTag();
    launch();
    EXPECT_EQ(tag(), "v1");
    ASSERT_TRUE(spin([&] { return logged("signature does not match"); }));
    EXPECT_EQ(service.requestCount("/patches/v2.zip"), 1u);
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url)});
    EXPECT_EQ(patcher->signatureInKeychain(), signature);
    EXPECT_EQ(tag(), "v1");

    clearTag();
    patches->offerNothing();
    launch();
    EXPECT_EQ(tag(), "v1");
}

TEST_F(KSVLuaPatcherTest, ArchiveWithAParentEntryIsRejectedAndNothingOutsideItsFolderChanges) {
    accept("/patches/v1.zip", "v1");
    std::string scripts = KSVLuaPatcher::scriptsDirectory();
    auto keptMain = orv::readFile(orv::joinPath(scripts, "main.lua"));

    std::string hostile = buildZip({
        {"main.lua", "orv.new(\"KSVLuaPatcher\"):setUserDefault(\"patch_tag\", \"hostile\")"},
        {"../escape.lua", "return {}"},
    });
    patches->offer("/patches/hostile.zip", hostile);
    launch();
    clearTag();  // the kept v1 ran at launch; only the hostile one could set it now
    ASSERT_TRUE(spin([&] { return logged("refusing entry \"../escape.lua\""); }));
    orv::RunLoop::main().runUntilIdle();

    EXPECT_FALSE(tag().has_value());
    EXPECT_FALSE(orv::fileExists(orv::joinPath(orv::Sandbox::luaDirectory(), "escape.lua")));
    EXPECT_FALSE(orv::fileExists(scripts + ".unpacking"));
    EXPECT_EQ(orv::readFile(orv::joinPath(scripts, "main.lua")), keptMain);
    EXPECT_FALSE(ScriptBridge::isRunning());
}

TEST_F(KSVLuaPatcherTest, AfterAVersionChangeTheKeptArchiveDoesNotRunAndItsUrlIsFetchedAgain) {
    std::string url = accept("/patches/v1.zip", "v1");

    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kShortVersion, "99.0");
    patches->offerNothing();
    clearTag();
    launch();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(tag().has_value());
    EXPECT_FALSE(ScriptBridge::isRunning());
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url)});  // not deleted

    // The maker signs the same URL again for the new version: it is fetched, not blocked by
    // the stale file of the same name.
    patches->setAppVersion("99.0");
    patches->offer("/patches/v1.zip", markingPatch("v1-for-99"));
    launch();
    ASSERT_TRUE(spin([&] { return tag() == "v1-for-99"; }));
    EXPECT_EQ(service.requestCount("/patches/v1.zip"), 2u);
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url)});
}

TEST_F(KSVLuaPatcherTest, NothingOfferedRunsNothingAndNoCheckUrlSendsNothing) {
    patches->offerNothing();
    launch();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(tag().has_value());
    EXPECT_TRUE(cacheListing().empty());
    EXPECT_EQ(service.requestCount(PatchFixtures::kCheckPath), 1u);

    accept("/patches/v1.zip", "v1");
    clearTag();
    patcher->setCheckApiUrl("");
    KSVLuaPatcher::startCheckAndPatch();
    EXPECT_EQ(tag(), "v1");
    EXPECT_FALSE(patcher->isChecking());
    EXPECT_EQ(service.requestCount(PatchFixtures::kCheckPath), 2u);
}

TEST_F(KSVLuaPatcherTest, FailedCheckOrDownloadChangesNothing) {
    accept("/patches/v1.zip", "v1");
    std::string url = patches->offer("/patches/v2.zip", markingPatch("v2"));
    service.setStatus("/patches/v2.zip", 404);
    launch();
    ASSERT_TRUE(spin([&] { return logged("patch download failed"); }));
    EXPECT_EQ(cacheListing().size(), 1u);
    EXPECT_NE(cacheListing()[0], md5Encode(url));

    service.setStatus(PatchFixtures::kCheckPath, 500);
    launch();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(tag(), "v1");
}

TEST(KSVLuaPatcherSignature, FollowsTheRule) {
    orv_sdk_registerAll();
    std::string version = KSVVersionUtils::appVersion();
    std::string key = "0123456789abcdef0123456789abcdef";
    std::string bytes = "PK archive bytes";
    std::string good = PatchFixtures::sign(bytes, version, key);
    struct Case {
        const char* what;
        std::string bytes, secret, expect;
        bool valid;
    } cases[] = {
        {"signed for this version", bytes, key, good, true},
        {"other bytes", bytes + "x", key, good, false},
        {"other constant", bytes, "f" + key.substr(1), good, false},
        {"signed for another version", bytes, key, PatchFixtures::sign(bytes, version + ".1", key),
         false},
        {"upper-case signature", bytes, key,
         [&] { std::string s = good; for (auto& c : s) c = static_cast<char>(std::toupper(c)); return s; }(),
         false},
        {"no bytes", "", key, PatchFixtures::sign("", version, key), false},
        {"no constant", bytes, "", PatchFixtures::sign(bytes, version, ""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KSVLuaPatcher::validateZipFile(c.bytes, c.secret, c.expect), c.valid) << c.what;
}

TEST(KSVLuaPatcherSignature, ConstantMustBe32HexDigits) {
    auto& bundle = orv::Bundle::mainBundle();
    std::string kept = bundle.infoString(orv::info_keys::kPatchSigningKey);
    EXPECT_EQ(kept.size(), 32u);
    bundle.setInfoValue(orv::info_keys::kPatchSigningKey, "short");
    EXPECT_EQ(KSVLuaPatcher::signingConstant(), "");
    bundle.setInfoValue(orv::info_keys::kPatchSigningKey, kept);
    EXPECT_EQ(KSVLuaPatcher::signingConstant(), kept);
}

TEST_F(KSVLuaPatcherTest, UnsignedScriptsRunOnlyWithTheDebugConfiguration) {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    auto writeMain = [](const std::string& folder, const std::string& marker) {
        EXPECT_EQ(orv::makeDirectories(folder), nullptr);
        EXPECT_EQ(orv::writeFileAtomically(orv::joinPath(folder, "main.lua"),
                                 "orv.new(\"KSVLuaPatcher\"):setUserDefault(\"patch_tag\", \"" +
                                     marker + "\")"), nullptr);
    };
    writeMain(orv::joinPath(orv::Sandbox::documentsDirectory(), "src"), "documents");
    writeMain(orv::joinPath(orv::Sandbox::libraryDirectory(), "test_patch"), "test_patch");
    auto env = KSVSdkEnvironment::sharedInstance();

    env->setIsDEBUG(false);
    EXPECT_FALSE(KSVLuaPatcher::sharedInstance()->_patchLocalDebugLuas());
    KSVLuaPatcher::testReStart();
    EXPECT_FALSE(defaults.stringForKey("patch_tag").has_value());

    env->setIsDEBUG(true);
    EXPECT_TRUE(KSVLuaPatcher::sharedInstance()->_patchLocalDebugLuas());
    EXPECT_EQ(defaults.stringForKey("patch_tag"), "documents");
    KSVLuaPatcher::testReStart();
    EXPECT_EQ(defaults.stringForKey("patch_tag"), "test_patch");
    KSVLuaPatcher::end();
    EXPECT_FALSE(ScriptBridge::isRunning());
    env->setIsDEBUG(false);
}

TEST_F(KSVLuaPatcherTest, AFailedWriteKeepsTheOldArchiveAndItsSignature) {
    std::string oldUrl = accept("/patches/v1.zip", "v1");
    std::string signature = patcher->signatureInKeychain();
    std::string bytes = markingPatch("v2");
    std::string newSign = PatchFixtures::sign(bytes, version, signingKey);
    patcher->setPatchInfoJson(KSVJson::jsonWithObject(
        orv::Json{{"url", "http://127.0.0.1/v2.zip"}, {"sign", newSign}}));
    // Something the archive cannot be written over stands at its path.
    std::string target = patcher->cachePathForUrl("http://127.0.0.1/v2.zip");
    ASSERT_EQ(orv::makeDirectories(orv::joinPath(target, "busy")), nullptr);

    clearTag();
    auto archive = PatchArchive::create(1 << 20);
    ASSERT_TRUE(archive && archive->append(bytes));
    EXPECT_FALSE(patcher->onSuccDownloadPathZip(*archive, target));
    EXPECT_FALSE(tag().has_value());
    EXPECT_TRUE(orv::fileExists(patcher->cachePathForUrl(oldUrl)));
    EXPECT_EQ(patcher->signatureInKeychain(), signature);
    EXPECT_TRUE(patcher->validateZipFile(patcher->cachePathForUrl(oldUrl)));
}

TEST_F(KSVLuaPatcherTest, ADownloadedPatchRunsFromTheBytesThatWereCheckedNotFromItsPath) {
    orv::registerClass<PatchSwapper>();
    patches->offer("/patches/v1.zip", markingPatch("v1", "swapper = orv.new(\"PatchSwapper\")\n"));
    launch();
    ASSERT_TRUE(spin([&] { return tag() == "v1"; }));

    // While v1 runs, v2 is offered; once v2 is checked and kept, stopping v1 puts an unsigned
    // archive where v2 is kept, right before v2 is unpacked.
    std::string unsignedPath = orv::joinPath(orv::Sandbox::temporaryDirectory(), "unsigned.zip");
    ASSERT_EQ(orv::writeFileAtomically(unsignedPath, markingPatch("unsigned")), nullptr);
    std::string v2 = service.url("/patches/v2.zip");
    PatchSwapper::from() = unsignedPath;
    PatchSwapper::to() = patcher->cachePathForUrl(v2);
    patches->offer("/patches/v2.zip", markingPatch("v2"));
    launchWhileRunning();  // the kept v1 runs again first
    ASSERT_TRUE(spin([&] { return tag() != "v1"; }));
    EXPECT_EQ(tag(), "v2");
    EXPECT_EQ(orv::readFile(patcher->cachePathForUrl(v2)), markingPatch("unsigned"));  // swapped

    // The swapped file is checked again at the next launch, and fails.
    PatchSwapper::from().clear();
    patches->offerNothing();
    clearTag();
    launch();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(tag().has_value());
}

TEST_F(KSVLuaPatcherTest, TheKeptPatchRunsFromTheBytesThatWereCheckedAtLaunch) {
    orv::registerClass<PatchSwapper>();
    std::string url = patches->offer("/patches/v1.zip",
                                     markingPatch("v1", "swapper = orv.new(\"PatchSwapper\")\n"));
    launch();
    ASSERT_TRUE(spin([&] { return tag() == "v1"; }));

    // Stopping the running v1 (as the launch runs the kept archive again) puts an unsigned
    // archive at the kept path: after the check, before the unpacking.
    std::string unsignedPath = orv::joinPath(orv::Sandbox::temporaryDirectory(), "unsigned.zip");
    ASSERT_EQ(orv::writeFileAtomically(unsignedPath, markingPatch("unsigned")), nullptr);
    PatchSwapper::from() = unsignedPath;
    PatchSwapper::to() = patcher->cachePathForUrl(url);
    patches->offerNothing();
    clearTag();
    launchWhileRunning();
    EXPECT_EQ(tag(), "v1");
    EXPECT_EQ(orv::readFile(patcher->cachePathForUrl(url)), markingPatch("unsigned"));
}

TEST_F(KSVLuaPatcherTest, AnArchivePastTheSizeLimitIsDroppedAsItArrives) {
    std::string url = accept("/patches/v1.zip", "v1");
    std::string signature = patcher->signatureInKeychain();
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kPatchArchiveMaxBytes, 1 << 20);
    // 8 MiB of zeros before a working archive (zip readers allow leading bytes), signed,
    // and a few kilobytes on the wire as gzip.
    std::string big = std::string(8 << 20, '\0') + markingPatch("big");
    patches->offerCompressed("/patches/big.zip", big);
    clearTag();
    launch();
    ASSERT_TRUE(spin([&] { return logged("patch archive larger than 1048576 bytes"); }));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(tag(), "v1");
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url)});
    EXPECT_EQ(patcher->signatureInKeychain(), signature);

    // Within the limit the same archive is taken.
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kPatchArchiveMaxBytes, 16 << 20);
    launch();
    EXPECT_TRUE(spin([&] { return tag() == "big"; }));
}

TEST_F(KSVLuaPatcherTest, AStallingPatchIsStoppedSetAsideAndReplacedByTheNextCheck) {
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kPatchScriptMaxInstructions, 2000000);
    std::string stalling = markingPatch("stalling", "while true do end\n");
    std::string url = patches->offer("/patches/stall.zip", stalling);
    launch();
    ASSERT_TRUE(spin([&] { return logged("patch set aside"); }));
    EXPECT_EQ(tag(), "stalling");  // it ran up to its loop
    EXPECT_FALSE(ScriptBridge::isRunning());
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(url) + ".aside"});

    // The next launch runs nothing before the check, and the same patch is not fetched again.
    clearTag();
    launch();
    ASSERT_TRUE(spin([&] { return logged("set aside for passing its budget; not fetched"); }));
    EXPECT_FALSE(tag().has_value());
    EXPECT_EQ(service.requestCount("/patches/stall.zip"), 1u);

    // A mended patch replaces it.
    std::string mended = accept("/patches/mended.zip", "mended");
    EXPECT_EQ(cacheListing(), std::vector<std::string>{md5Encode(mended)});
    EXPECT_TRUE(ScriptBridge::isRunning());
}

TEST_F(KSVLuaPatcherTest, RunningAPatchLeavesTheProcessEnvironmentAlone) {
    setenv("LUA_PATH", "/nowhere/?.lua;", 1);
    accept("/patches/v1.zip", "v1");
    EXPECT_STREQ(getenv("LUA_PATH"), "/nowhere/?.lua;");
    unsetenv("LUA_PATH");
}
