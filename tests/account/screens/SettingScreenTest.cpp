// The settings tab from a test property list: what each row kind shows and does, sign-out, the
// cache size measured off the main thread and its clearing, the app-wall row's rule, and the
// size texts.
#include <filesystem>
#include <fstream>

#include "platform/foundation/JsonValue.h"

#include "account/about/AppStoreHelper.h"
#include "account/about/VXRAppWallViewController.h"
#include "account/screens/AccountTabsFixture.h"
#include "account/settings/VXRSettingViewController.h"
#include "account/version/Utils_Version.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "support/HomeOnASmallDisk.h"

using namespace orv::account;
using orv::Json;
using orv::NSIndexPath;

namespace {

// Builds one row of the property list. A null type leaves the "typeid" key out altogether, which
// is how testList() makes its row without a kind. Any other value is stored as given, so 9 and "9"
// stay different JSON types.
Json row(const std::string& title, const Json& type) {
    Json r{{"category_title", title}};
    if (!type.is_null()) r["typeid"] = type;
    return r;
}

// The tests address rows as {section, row} into this list, so moving an entry means changing their
// index paths: {0, 2} is the cache row, {1, 3} the about row, {2, 0} the recommended apps and {2,
// 1} the app wall. Kinds are written both as numbers and as strings ("9", "12"), so the screen has
// to read either form.
Json testList() {
    // The two apps differ on purpose: the first gets a picture with a name label under it, the
    // second has no picture to load and shows as a named tile.
    Json apps = Json::array({{{"appid", "11"}, {"name", "甲"}, {"scheme", "known"}, {"icon", "app_recmd_map"}},
                             {{"appid", "22"}, {"name", "乙"}, {"scheme", ""}, {"icon", "b"}}});
    Json wallRow = row("应用墙", 8);
    Json appsRow = row("推荐", 7);
    appsRow["apps"] = apps;
    return Json::array({
        {{"section_title", "账号"}, {"section_icon", "i0"}, {"group", {row("登录", 1), row("分享", 2), row("缓存", "9")}}},
        {{"section_title", "其他"}, {"section_icon", "i1"},
         {"group", {row("反馈", 3), row("四", 4), row("评分", 5), row("关于", 6), row("无", nullptr), row("十二", "12")}}},
        {{"section_title", "推荐"}, {"section_icon", "i2"}, {"group", {appsRow, wallRow}}},
    });
}

class SettingScreen : public accounttest::AccountTabsTest {
protected:
    void SetUp() override {
        AccountTabsTest::SetUp();
        cacheDir = orv::Sandbox::cachesDirectory() + "/SettingTestImages";
        // Files left by an earlier run would add to the measured size, so the folder is emptied
        // before it is made again. "sub" is there for the test that measures nested files.
        std::filesystem::remove_all(cacheDir);
        std::filesystem::create_directories(cacheDir + "/sub");
        // The provider is static state shared by every settings screen. It holds its own copy of
        // the path, so it doesn't refer back to the fixture.
        VXRSettingViewController::setCacheFolder([dir = cacheDir] { return dir; });
        // Another channel than "App Store": the wall follows the online parameter.
        orv::sdk::KSVSdkEnvironment::sharedInstance()->setChannelId(std::string("test"));
        // A version other than the running one keeps the wall row visible on this channel, which
        // the tap on {2, 1} relies on.
        umeng->setConfigParam("hideAppWallVer", "0.0.1");
    }
    void TearDown() override {
        // Drops the static provider, so that the next test doesn't measure or clear this test's
        // folder.
        VXRSettingViewController::setCacheFolder(nullptr);
        AccountTabsTest::TearDown();
    }
    // Writes a file of exactly the given number of bytes, replacing one of the same name. A name
    // may lead into a subfolder, but that folder has to exist already, as "sub" does after
    // SetUp().
    void writeFile(const std::string& name, size_t bytes) {
        std::ofstream(cacheDir + "/" + name, std::ios::binary) << std::string(bytes, 'x');
    }
    // Shows the screen and returns once the worker's measurement has arrived, so callers can check
    // the size text at once. Files that should count must be written before this call. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void open() {
        screen = std::make_shared<VXRSettingViewController>();
        screen->setListData(testList());
        push(screen);
        ASSERT_TRUE(spin([&] { return screen->cacheSize() != VXRSettingViewController::kCacheSizePending; }));
        settle();
    }
    // Lays the collection view out first, so that after a reload the cell returned reflects the
    // new state. Fetch a cell again after each change instead of keeping the old pointer.
    std::shared_ptr<orv::UICollectionViewCell> cellAt(int64_t section, int64_t row) {
        screen->collectionView()->layoutIfNeeded();
        return screen->collectionView()->cellForItemAtIndexPath(NSIndexPath{section, row});
    }
    // Null when the cell is of another kind, as for the recommended apps at {2, 0}.
    std::shared_ptr<VXRSettingCell> settingCell(int64_t section, int64_t row) {
        return std::dynamic_pointer_cast<VXRSettingCell>(cellAt(section, row));
    }
    // The empty string covers three cases: no setting cell at that place, a hidden label, or a
    // label without text. A check against "" therefore doesn't prove that the row exists.
    std::string rightText(int64_t section, int64_t row) {
        auto cell = settingCell(section, row);
        return cell && !cell->supplementaryLabel()->isHidden() ? cell->supplementaryLabel()->text() : "";
    }
    // The names of the recorded taps in order. Callers compare the whole list, so an extra event
    // fails a test just as a missing one does.
    std::vector<std::string> moreClicks() const {
        std::vector<std::string> out;
        for (const auto& e : events("page_more_click")) out.push_back(e.at("name"));
        return out;
    }
    // The last of the visible alerts, or null when none is up. After a confirmed action this is
    // the alert that reports the result.
    std::shared_ptr<orv::UIAlertView> lastAlert() {
        auto alerts = orv::UIAlertView::visibleAlertViews();
        return alerts.empty() ? nullptr : alerts.back();
    }

    std::string cacheDir;
    std::shared_ptr<VXRSettingViewController> screen;
};

TEST(SettingCacheSizeText, StepsByUnit) {
    // The unit changes before the larger one is full. 536870911 is one byte short of 512 MB and
    // rounds to 512.00MB, while 600 MB is already given as 600 / 1024 = 0.59GB. In the same way
    // 549755813888 bytes, which is 512 GB, reads 0.50TB.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.00MB"},
        {1048576, "1.00MB"},
        {536870911, "512.00MB"},
        {600ULL * 1048576, "0.59GB"},
        {uint64_t{3} << 30, "3.00GB"},  // past a signed 32-bit count
        {549755813888ULL, "0.50TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(VXRSettingCacheSizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(SettingScreen, RowsShowTheirKindsRightHandSide) {
    // 700 * 1024 = 716800 bytes, and 716800 / 1048576 = 0.6836, hence the "0.68MB" expected below.
    writeFile("a.png", 700 * 1024);
    open();
    EXPECT_EQ(screen->subtitle(), "更多");
    EXPECT_EQ(rightText(0, 0), "未登录");
    EXPECT_EQ(rightText(0, 2), "0.68MB");
    EXPECT_EQ(rightText(1, 3), Utils_Version::appVersion());
    for (int64_t r : {1, 4, 5}) EXPECT_EQ(rightText(1, r), "") << r;  // plain rows with the arrow
    EXPECT_FALSE(settingCell(1, 1)->guidingIconView()->isHidden());
    // The last row of a section has no line.
    EXPECT_FALSE(settingCell(0, 1)->sepLineView()->isHidden());
    EXPECT_TRUE(settingCell(0, 2)->sepLineView()->isHidden());

    auto apps = std::dynamic_pointer_cast<VXRAppRecmdCell>(cellAt(2, 0));
    ASSERT_TRUE(apps);
    ASSERT_EQ(apps->buttons().size(), 2u);
    EXPECT_DOUBLE_EQ(apps->buttons()[1]->frame().origin.x, 46 + 69);
    EXPECT_EQ(apps->buttons()[1]->tag(), 101);
    // An icon has its name under it, centred on it, inside the row; an app whose picture is
    // missing shows as a tile that carries its name.
    const auto names = apps->nameLabels();
    // Two apps but one label, because the tile carries its name as the button's title. The count
    // is asserted since names[0] is read next.
    ASSERT_EQ(names.size(), 1u);
    const orv::Rect icon = apps->buttons()[0]->frame(), name = names[0]->frame();
    EXPECT_EQ(names[0]->text(), "甲");
    EXPECT_DOUBLE_EQ(name.origin.x + name.size.width / 2, icon.origin.x + icon.size.width / 2);
    EXPECT_GE(name.origin.y, icon.origin.y + icon.size.height);
    // The name has to end at least one point above the row's bottom edge; touching the edge fails
    // too.
    EXPECT_LE(name.origin.y + name.size.height, apps->bounds().size.height - 1);
    EXPECT_EQ(apps->buttons()[1]->titleForState(orv::UIControlStateNormal), std::optional<std::string>("乙"));
}

TEST_F(SettingScreen, TapsRecordTheirPointAndOpenTheirScreen) {
    open();
    // The sign-in row {0, 0} and the cache row {0, 2} are left out, as their taps raise alerts or
    // present screens and have tests of their own. {1, 2} records its point but leaves this screen
    // on top.
    const struct {
        NSIndexPath path;
        const char* point;   // nullptr: no event
        const char* opened;  // nullptr: nothing pushed
    } cases[] = {
        {{0, 1}, "分享设置", "VXRAuthViewController"},
        {{1, 0}, "意见反馈", "VXRFeedbackViewController"},
        {{1, 1}, nullptr, nullptr},
        {{1, 2}, "评星", nullptr},
        {{1, 3}, "关于", "VXRAboutViewController"},
        {{1, 4}, nullptr, nullptr},
        {{1, 5}, nullptr, nullptr},
        {{2, 1}, "更多应用推荐", "VXRAppWallViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.path.section) + "," + std::to_string(c.path.row));
        // Each case expects its own event alone, so what earlier taps recorded is dropped first.
        umeng->clearCalls();
        screen->collectionView()->tapItemAtIndexPath(c.path);
        settle();
        EXPECT_EQ(moreClicks(), c.point ? std::vector<std::string>{c.point} : std::vector<std::string>{});
        if (c.opened) {
            EXPECT_EQ(topName(), c.opened);
            // Goes back and pushes the same screen object, so the next tap again starts with it on
            // top. The fixture's pointer keeps it alive in between.
            nav->popToRootViewControllerAnimated(false);
            push(screen);
        } else {
            EXPECT_EQ(top(), screen);
        }
    }
}

TEST_F(SettingScreen, SignInWhenSignedOutAndSignOutAfterConfirming) {
    open();
    // The row says what a tap does: the list's title signed out, "退出登录" signed in.
    auto title = [&] { return settingCell(0, 0)->titleLabel()->text(); };
    EXPECT_EQ(title(), "登录");
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(moreClicks(), std::vector<std::string>{"登录"});
    // The sign-in screens are presented over the window's root controller, not pushed, so they are
    // looked for and dismissed there.
    EXPECT_TRUE(window->rootViewController()->presentedViewController()) << "the sign-in screens";
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();

    signIn();
    // The sign-in came from the fixture and not from a tap on this screen, so the rows are rebuilt
    // before they are read.
    screen->collectionView()->reloadData();
    EXPECT_FALSE(settingCell(0, 0)->supplementaryImageView()->isHidden());
    EXPECT_EQ(title(), "退出登录");
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 0});
    auto alert = lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确定要退出登录吗？");
    // Cancelling must leave the session alone; the second tap then raises a new alert, which is
    // why lastAlert() is asked again.
    alert->clickButtonAtIndex(alert->cancelButtonIndex());
    EXPECT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 0});
    lastAlert()->clickButtonAtIndex(lastAlert()->firstOtherButtonIndex());
    settle();
    EXPECT_FALSE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    auto logins = events("ksvsdk_login");
    ASSERT_FALSE(logins.empty());
    // Only the last event is compared, as the sign-ins before it may have recorded some of their
    // own.
    EXPECT_EQ(logins.back().at("status"), "-1");
    // No reload is asked for here: the screen has to refresh its row itself after the sign-out.
    EXPECT_EQ(rightText(0, 0), "未登录");
    EXPECT_EQ(title(), "登录");
}

TEST_F(SettingScreen, ASignedInRowShowsTheAccountsPictureOrTheDefaultOne) {
    // An account without a picture shows the default profile picture beside "退出登录", never
    // an empty row that reads as signed out.
    signIn(orv::test::kFixtureAccount2, orv::test::kFixturePassword2);
    // Pins the precondition: with a picture address on the account, the default picture below
    // would prove nothing.
    ASSERT_EQ(orv::sdk::KSVSdkEnvironment::sharedInstance()->userInfo()->logoUrl(), "");
    open();
    // Looks the cell up on each call, so no check reads an image view from a cell that has been
    // replaced.
    auto avatar = [&] { return settingCell(0, 0)->supplementaryImageView(); };
    EXPECT_FALSE(avatar()->isHidden());
    EXPECT_EQ(rightText(0, 0), "");
    ASSERT_TRUE(avatar()->image());
    EXPECT_EQ(avatar()->image()->name(), "icon_profile");
}

TEST_F(SettingScreen, TheSizeIsMeasuredOffTheMainThreadAndClearingEmptiesTheFolder) {
    writeFile("a.png", 1048576);
    writeFile("sub/b.jpg", 1048576);
    // open() isn't used here, because it waits for the measurement and the pending state would be
    // gone before it could be checked.
    screen = std::make_shared<VXRSettingViewController>();
    screen->setListData(testList());
    nav->pushViewControllerWithTrigger(nullptr, screen, false);
    // The appearance asks a worker: nothing is known before the main loop hears back.
    EXPECT_EQ(screen->cacheSize(), VXRSettingViewController::kCacheSizePending);
    EXPECT_EQ(rightText(0, 2), "计算中");
    ASSERT_TRUE(spin([&] { return screen->cacheSize() != VXRSettingViewController::kCacheSizePending; }));
    // Both files count, the one in "sub" included, so the measurement goes down into subfolders: 2
    // * 1048576 bytes, shown as 2.00MB.
    EXPECT_EQ(screen->cacheSize(), 2u * 1048576);
    EXPECT_EQ(rightText(0, 2), "2.00MB");

    // "算了" keeps everything.
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 2});
    auto ask = lastAlert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->title(), "清除缓存");
    ask->clickButtonAtIndex(ask->cancelButtonIndex());
    EXPECT_TRUE(std::filesystem::exists(cacheDir + "/a.png"));

    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 2});
    lastAlert()->clickButtonAtIndex(lastAlert()->firstOtherButtonIndex());
    settle();
    EXPECT_EQ(lastAlert()->title(), "嘿，清除完毕请验收~");
    // is_empty() throws for a path that doesn't exist, so this also requires the folder itself to
    // stay. "sub" has to go along with the files.
    EXPECT_TRUE(std::filesystem::is_empty(cacheDir));
    EXPECT_EQ(screen->cacheSize(), 0u);
    EXPECT_EQ(rightText(0, 2), "0.00MB");
    auto cleans = events("clean_cache");
    // Cancelling is recorded as well: the first event, with status "0", comes from "算了", the
    // second from the confirmed clearing.
    ASSERT_EQ(cleans.size(), 2u);
    EXPECT_EQ(cleans[0].at("status"), "0");
    EXPECT_EQ(cleans[1].at("status"), "1");
    EXPECT_EQ(cleans[1].at("size_img"), "2");
}

// The settings tab over a home on a small disk of its own (mounted before anything is
// written there), clearing the image cache's own folder.
class SettingScreenOnASmallDisk : public orv::test::HomeOnASmallDisk<SettingScreen, 16 << 20> {
protected:
    // The base set-up can skip the test, in which case there is nothing to prepare. Otherwise the
    // folder that SettingScreen::SetUp() put in place is taken back, so the screen works on the
    // image cache's default folder.
    void SetUp() override {
        HomeOnASmallDisk::SetUp();
        if (!IsSkipped()) VXRSettingViewController::setCacheFolder(nullptr);
    }
};

// On a disk that takes no writes nothing can be cleared: the alert says so and why, not that
// it is done, and the row shows the size still held, measured again.
TEST_F(SettingScreenOnASmallDisk, AClearingTheDiskRefusesSaysSoAndTheSizeStays) {
    const std::string images = orv::ImageCache::sharedImageCache().diskCachePath();
    // These file helpers return null on success and an error otherwise, so comparing with nullptr
    // asserts that the disk still took the writes.
    ASSERT_EQ(orv::makeDirectories(images), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(images + "/a.png", std::string(1048576, 'x')), nullptr);
    open();
    ASSERT_EQ(rightText(0, 2), "1.00MB");
    // The order matters: the file is written and measured while the disk is writable, and only
    // then is the home made read-only. mount() returns an empty string on success.
    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");

    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 2});
    lastAlert()->clickButtonAtIndex(lastAlert()->firstOtherButtonIndex());
    settle();
    EXPECT_EQ(lastAlert()->title(), "清除失败：存储为只读");
    // The failed clearing starts a new measurement, so the size has to arrive again before the row
    // is read.
    ASSERT_TRUE(spin([&] { return screen->cacheSize() != VXRSettingViewController::kCacheSizePending; }));
    EXPECT_EQ(rightText(0, 2), "1.00MB");
    EXPECT_TRUE(orv::fileExists(images + "/a.png"));
}

// The same with the keychain inside the home, so that neither the user record nor the token
// can be removed.
class SettingScreenOnAHomeWithItsKeychain : public SettingScreenOnASmallDisk {
protected:
    void SetUp() override {
        // Set before the base set-up, so that code reading the variable during it already finds
        // the path inside the home.
        setenv("ORVIANTA_KEYCHAIN", (orv::Sandbox::homeDirectory() + "/keychain").c_str(), 1);
        SettingScreenOnASmallDisk::SetUp();
    }
};

// A sign-out the next start would undo signs out for this run, and says so where it was made.
TEST_F(SettingScreenOnAHomeWithItsKeychain, ASignOutTheNextStartWouldUndoSaysSo) {
    // Signing in comes before the read-only mount, so the user record and the token are stored
    // while the home still takes writes.
    signIn();
    open();
    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 0});
    lastAlert()->clickButtonAtIndex(lastAlert()->firstOtherButtonIndex());
    // Read straight after the confirming click, before settle() lets the main loop run. The reason
    // after the colon is the same text the failed cache clearing gives.
    EXPECT_EQ(labelTexts(*screen->view()), std::vector<std::string>{std::string(kSignOutNotKeptTip) + "：存储为只读"})
        << logged();
    settle();
    EXPECT_FALSE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    EXPECT_EQ(rightText(0, 0), "未登录");
}

TEST_F(SettingScreen, TheAppWallRowFollowsTheEntranceRule) {
    auto env = orv::sdk::KSVSdkEnvironment::sharedInstance();
    // On the "App Store" channel the entrance shows whatever the parameter says. On other channels
    // an empty value or the running version hides it, and a different version such as "0.0.1"
    // shows it. A null entry stands for the running version, which is only known at run time.
    const struct {
        const char* channel;
        const char* hidden;
        bool shown;
    } cases[] = {
        {"App Store", "", true},
        {"App Store", "9.9", true},
        {"test", "", false},
        {"test", nullptr, false},  // the running version
        {"test", "0.0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + "/" + (c.hidden ? c.hidden : "version"));
        env->setChannelId(std::string(c.channel));
        umeng->setConfigParam("hideAppWallVer", c.hidden ? c.hidden : Utils_Version::appVersion());
        EXPECT_EQ(VXRAppWallViewController::shouldShowAppwallEntrance(), c.shown);
    }
    env->setChannelId(std::string("test"));
    // The last case left "0.0.1", which shows the wall, so the parameter is set to a hiding value
    // before the screen opens.
    umeng->setConfigParam("hideAppWallVer", "");
    open();
    // The list gives this section two rows, so a count of 1 means the wall row was dropped and not
    // just drawn empty.
    EXPECT_EQ(screen->collectionView()->numberOfItemsInSection(2), 1);
    // The row above the hidden one keeps its line.
    EXPECT_FALSE(std::dynamic_pointer_cast<VXRAppRecmdCell>(cellAt(2, 0)) == nullptr);
}

TEST_F(SettingScreen, ARecommendedAppOpensItsSchemeOrItsStorePage) {
    open();
    auto apps = std::dynamic_pointer_cast<VXRAppRecmdCell>(cellAt(2, 0));
    ASSERT_TRUE(apps);
    // No application answers "known://" here: both go to their store page.
    apps->buttons()[1]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    settle();
    // The page comes in a navigation bar of its own, with its title and a back arrow.
    auto bar = std::dynamic_pointer_cast<orv::UINavigationController>(window->rootViewController()->presentedViewController());
    ASSERT_TRUE(bar);
    auto page = std::dynamic_pointer_cast<VXRAppStorePageViewController>(bar->topViewController());
    ASSERT_TRUE(page);
    // The list holds the id as the string "22"; the page carries it as a number, and the link is
    // built from the same id.
    EXPECT_EQ(page->productId(), 22);
    EXPECT_EQ(page->link(), "http://itunes.apple.com/cn/app/id22?mt=8");
    auto clicks = events("click_app");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].at("name"), "乙");
    // "完成" and the back arrow both close it.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "完成" : "back arrow");
        if (way == 1) {
            // The first round closes the page opened above. The second has to open a new one, so
            // bar and page are looked up again before the arrow is tried.
            apps->buttons()[1]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
            settle();
            bar = std::dynamic_pointer_cast<orv::UINavigationController>(window->rootViewController()->presentedViewController());
            ASSERT_TRUE(bar);
            page = std::dynamic_pointer_cast<VXRAppStorePageViewController>(bar->topViewController());
            ASSERT_TRUE(page);
        }
        auto back = page->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(back && back->customView());
        auto arrow = std::dynamic_pointer_cast<orv::UIButton>(back->customView());
        ASSERT_TRUE(arrow);
        ASSERT_TRUE(arrow->imageForState(orv::UIControlStateNormal));
        EXPECT_EQ(arrow->imageForState(orv::UIControlStateNormal)->name(), "icon_back");
        (way == 0 ? page->doneButton() : arrow)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        settle();
        EXPECT_FALSE(window->rootViewController()->presentedViewController());
    }
}

}  // namespace
