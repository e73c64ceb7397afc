// Key screens as drawn, against reference pictures kept under tests/tools/references/: the
// application launched as `orvianta` launches it, against the local service with its sample
// content, its wall clock pinned, driven through the device driver. A screen matches when few
// of its pixels differ by more than a little; a failing screen leaves the picture drawn and a
// picture of the differences in the build tree (tests/tools/reference-diffs/). With
// ORV_UPDATE_REFERENCES=1 the pictures drawn become the references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DeviceDriver.h"
#include "OrviantaApp.h"
#include "app/WelcomeView.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "support/LoopTest.h"
#include "support/service/SampleService.h"

// A namespace of its own: the tests of this folder are compiled in batches.
namespace reference_screens {

namespace fs = std::filesystem;

// A pixel differs when one of its channels is off by more than this (of 255): antialiasing
// and picture decoding may move an edge's shade, never a colour.
constexpr int kChannelTolerance = 40;
// A screen matches while at most this share of its pixels differ.
constexpr double kDifferingShare = 0.01;
// Monday 1 December 2014, 10:00 UTC: the sample content's dates read the same every day.
constexpr double kPinnedNow = 1417428000;

struct PixelComparison {
    int64_t differing = 0;
    int64_t total = 0;
    orv::RenderedImage marked;  // the drawn picture faded, its differing pixels in red
};

PixelComparison comparePixels(const orv::RenderedImage& drawn, const orv::RenderedImage& reference) {
    PixelComparison out;
    out.marked = drawn;
    const int32_t w = std::max(drawn.width, reference.width), h = std::max(drawn.height, reference.height);
    out.marked.width = w;
    out.marked.height = h;
    out.marked.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
    out.total = int64_t(w) * h;
    using I = orv::RenderedImage;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t a = drawn.pixel(x, y), b = reference.pixel(x, y);
            const int diff = std::max({std::abs(I::redOf(a) - I::redOf(b)), std::abs(I::greenOf(a) - I::greenOf(b)),
                                       std::abs(I::blueOf(a) - I::blueOf(b)), std::abs(I::alphaOf(a) - I::alphaOf(b))});
            uint32_t& m = out.marked.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (diff > kChannelTolerance) {
                ++out.differing;
                m = 0xFFFF0000u;
            } else {
                // A quarter of the drawn shade over white.
                auto fade = [](uint8_t c) { return uint32_t(255 - (255 - c) / 4); };
                m = 0xFF000000u | fade(I::redOf(a)) << 16 | fade(I::greenOf(a)) << 8 | fade(I::blueOf(a));
            }
        }
    return out;
}

// The pixels of a PNG file, as the renderer reads pictures (one pixel a point).
std::optional<orv::RenderedImage> readPicture(const fs::path& path) {
    auto image = orv::UIImage::imageWithContentsOfFile(path.string());
    if (!image) return std::nullopt;
    auto view = std::make_shared<orv::UIImageView>(image);
    view->setFrame(orv::Rect{{0, 0}, image->size()});
    return orv::renderView(*view, 1.0);
}

fs::path referenceFolder() { return fs::path(ORV_SOURCE_DIR) / "tests" / "tools" / "references"; }
fs::path diffFolder() { return fs::path(ORV_REFERENCE_DIFF_DIR); }

// The discovery banner turns on a timer that starts when its content comes, so which page it
// shows is a matter of timing: it is left out of the comparison (the layout around it stays).
void hideTurningBanners(orv::UIView& view) {
    if (dynamic_cast<orv::discovery::VXRRecommendBannerView*>(&view)) {
        view.setHidden(true);
        return;
    }
    for (const auto& sub : view.subviews()) hideTurningBanners(*sub);
}

struct ReferenceScreen {
    const char* name;
    std::vector<const char*> commands;  // device driver lines that lead there
};

void PrintTo(const ReferenceScreen& screen, std::ostream* out) { *out << screen.name; }

class ReferenceScreens : public orv::test::LoopTest, public ::testing::WithParamInterface<ReferenceScreen> {
protected:
    void SetUp() override {
        // Transitions, fades and delays run out on the virtual clock, the same each time.
        orv::RunLoop::main().setVirtualClock(true);
        orv::Clock::setNow(kPinnedNow);
        ASSERT_TRUE(sample_.start());
        std::string why;
        ASSERT_TRUE(orv::app::pointBundleAtService(sample_.baseUrl() + "/", &why)) << why;
        // The tour of a first launch is a screen of its own, not over these.
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        defaults.setString(orv::app::kWelcomeVersion, orv::app::kWelcomeFirstRunKey);
        defaults.synchronize();
        ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
        untilStill();
    }
    void TearDown() override { orv::Clock::reset(); }

    // The replies in, the pictures decoded, the animations and fades over.
    static void untilStill() {
        auto& loop = orv::RunLoop::main();
        const auto quiet = [] {
            return orv::HttpClient::shared().activeTransferCount() == 0 && orv::waitForBackgroundWork(0);
        };
        for (int round = 0; round < 5; ++round) {
            EXPECT_TRUE(spin(quiet));
            settle(2);
        }
        loop.runUntilIdle();
    }

    orv::test::SampleService sample_;
    orv::app::DeviceDriver driver_;
};

TEST_P(ReferenceScreens, LookAsTheirReference) {
    const ReferenceScreen& screen = GetParam();
    for (const char* line : screen.commands) {
        const auto result = driver_.execute(line);
        ASSERT_TRUE(result.ok) << line << ": " << result.error;
        untilStill();
    }
    hideTurningBanners(*orv::UIApplication::sharedApplication()->keyWindow());
    orv::RunLoop::main().runUntilIdle();
    std::string why;
    const auto drawn = orv::renderKeyWindowScreen(2.0, &why);
    ASSERT_TRUE(drawn) << why;

    const fs::path reference = referenceFolder() / (std::string(screen.name) + ".png");
    const char* update = std::getenv("ORV_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        fs::create_directories(referenceFolder());
        ASSERT_TRUE(drawn->writePNG(reference.string(), &why)) << why;
        GTEST_SKIP() << "reference written: " << reference;
    }
    const auto expected = readPicture(reference);
    ASSERT_TRUE(expected) << "no reference picture " << reference
                          << " (ORV_UPDATE_REFERENCES=1 writes it from this drawing)";
    const PixelComparison c = comparePixels(*drawn, *expected);
    const double share = double(c.differing) / double(std::max<int64_t>(1, c.total));
    if (share <= kDifferingShare && drawn->width == expected->width && drawn->height == expected->height) return;
    fs::create_directories(diffFolder());
    const fs::path actual = diffFolder() / (std::string(screen.name) + "-drawn.png");
    const fs::path marked = diffFolder() / (std::string(screen.name) + "-differences.png");
    EXPECT_TRUE(drawn->writePNG(actual.string()));
    EXPECT_TRUE(c.marked.writePNG(marked.string()));
    ADD_FAILURE() << screen.name << ": " << c.differing << " of " << c.total << " pixels differ (" << share * 100
                  << " %, at most " << kDifferingShare * 100 << " % may), drawn " << drawn->width << " x "
                  << drawn->height << " against " << expected->width << " x " << expected->height
                  << "; see " << actual << " and " << marked;
}

INSTANTIATE_TEST_SUITE_P(
    KeyScreens, ReferenceScreens,
    ::testing::Values(ReferenceScreen{"discovery", {}},
                      ReferenceScreen{"destination", {"url orvianta://mdd?Id=10065&title=%E5%8C%97%E4%BA%AC"}},
                      ReferenceScreen{"place", {"url orvianta://poi?POIID=5024"}},
                      ReferenceScreen{"mine", {"tapat 40 543"}},
                      // The search tab's bar and hot buttons, and 我的攻略's bar, with their pictures.
                      ReferenceScreen{"search", {"tapat 200 543"}},
                      ReferenceScreen{"myguides", {"myguides"}}),
    [](const ::testing::TestParamInfo<ReferenceScreen>& info) { return std::string(info.param.name); });

// The comparison itself, on small pictures: shades within the tolerance match, a changed
// colour is counted and marked.
TEST(ReferenceComparison, CountsOnlyPixelsBeyondTheTolerance) {
    orv::RenderedImage a{2, 2, {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF102030u}};
    orv::RenderedImage b = a;
    b.pixels[1] = 0xFFF0F0F0u;  // a shade off: the same
    b.pixels[2] = 0xFFFF0000u;  // grey became red: differs
    const PixelComparison c = comparePixels(a, b);
    EXPECT_EQ(c.total, 4);
    EXPECT_EQ(c.differing, 1);
    EXPECT_EQ(c.marked.pixels[2], 0xFFFF0000u);
    EXPECT_NE(c.marked.pixels[0], 0xFFFF0000u);
    // Sizes that differ: the missing part counts as differing.
    orv::RenderedImage tall{2, 3, a.pixels};
    tall.pixels.resize(6, 0xFF000000u);
    EXPECT_EQ(comparePixels(a, tall).differing, 2);
}

}  // namespace reference_screens
