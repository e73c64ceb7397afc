// The photo gallery of a place against the local service: one request for 故宫's 12 photos, the
// first photo's display counted once, the thumbnail panel raised and lowered by tap, drag and
// thumbnail, empty and failed replies (a retry), and a gallery left before its reply.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "PlaceScreenFixture.h"
#include "places/VXRPOIImageViewController.h"
#include "platform/ui/DeviceInput.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "views/VXRLoadingView.h"

using namespace orv::places;
using namespace orv::app;

namespace {

constexpr const char* kGalleryPath = "/nb/orvianta/poi_image.php";
constexpr double H = 568, W = 320;

TEST(GalleryPanel, ADragSettlesByItsSpeedThenByAThirdOfTheScreen) {
    struct Row {
        double velocity, distance;
        bool raised, expected;
    };
    const std::vector<Row> rows = {
        {11, -400, false, false},  {-11, 400, false, true},   // a flick decides by direction alone
        {10, -200, false, true},   {-10, 200, true, false},   // 10 is no flick: the distance decides
        {0, -190, false, true},    {0, -189, false, false},   // a third of 568 is 189.3
        {0, 190, true, false},     {0, 189, true, true},      // less snaps back where it was
        {0, 0, true, true},        {0, 0, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.velocity) + " " + std::to_string(r.distance));
        EXPECT_EQ(VXRPOIImageViewController::raisedAfterPan(r.velocity, r.distance, H, r.raised), r.expected);
    }
    for (auto [asked, kept] : std::vector<std::pair<double, double>>{{0, 78}, {-50, 78}, {78, 78}, {300, 300}, {568, 568},
                                                                     {900, 568}}) {
        EXPECT_EQ(VXRPOIImageViewController::clampedThumbHeight(asked, H), kept) << asked;
    }
}

class Gallery : public placestest::PlaceScreenTest {
protected:
    void SetUp() override {
        PlaceScreenTest::SetUp();
        // The gallery reads the place from the local catalog for its usage events.
        orv::store::CacheCenter::cacheJsonListPoi(orv::sdk::KSVJson(orv::Json::array(
            {{{"id", orv::test::kCommentedPlace}, {"name", "故宫博物院"}, {"type_id", "3"}, {"num_photo", "12"}}})));
    }
    std::shared_ptr<VXRPOIImageViewController> open(const std::string& poiId) {
        auto gallery = std::make_shared<VXRPOIImageViewController>()->initWithPOIID(poiId);
        push(gallery);
        return gallery;
    }
    static double panelHeight(const VXRPOIImageViewController& gallery) {
        return H - gallery.dragPanel()->frame().origin.y;
    }
};

TEST_F(Gallery, OneRequestBringsThePhotosAndTheFirstIsCountedOnce) {
    // Held, so that the gallery is seen loading however quickly the reply would come.
    service.hold(kGalleryPath);
    auto gallery = open(orv::test::kCommentedPlace);
    const auto& view = gallery->view();
    EXPECT_TRUE(orv::views::loadingView(*view));
    EXPECT_EQ(view->subviews().back(), gallery->backButton());  // the way out stays in front
    EXPECT_EQ(panelHeight(*gallery), 78);
    service.release(kGalleryPath);

    ASSERT_TRUE(until([&] { return gallery->items().has_value(); }));
    EXPECT_EQ(service.requestCount(kGalleryPath), 1u);
    EXPECT_EQ(sentParams(kGalleryPath), (orv::Json{{"poi_id", "5024"}, {"start", "0"}}));
    EXPECT_FALSE(orv::views::loadingView(*view));
    EXPECT_EQ(gallery->imagesView()->numberOfItemsInSection(0), 12);
    ASSERT_EQ(gallery->thumbImagesView()->imageUrls().size(), 12u);
    // The grid shows the full-size pictures, the pages start from the previews.
    EXPECT_EQ(gallery->thumbImagesView()->imageUrls()[0], gallery->imagesView()->images()[0]->imageUrl);
    EXPECT_NE(gallery->imagesView()->images()[0]->thumbUrl, gallery->imagesView()->images()[0]->imageUrl);
    auto first = frame.events("open_poi_image");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["_tpt"], "头图");
    EXPECT_EQ(first[0]["index"], "0");
    EXPECT_EQ(first[0]["name"], "故宫博物院");

    // Four thumbnails a row on 320 points: 3 + 4 x 77 + 3 x 2 + 3.
    gallery->setShowThumb(true);
    gallery->thumbImagesView()->layoutIfNeeded();
    auto fourth = gallery->thumbImagesView()->layoutAttributesForItemAtIndexPath(orv::NSIndexPath{0, 3});
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->frame, orv::makeRect(3 + 3 * 79, 3, 77, 77));

    // A thumbnail shows its photo at once and lowers the panel.
    gallery->thumbImagesView()->tapItemAtIndexPath(orv::NSIndexPath{0, 2});
    Frame::settle();
    EXPECT_EQ(gallery->imagesView()->contentOffset().x, 2 * W);
    EXPECT_FALSE(gallery->showThumb());
    EXPECT_EQ(panelHeight(*gallery), 78);
    auto panel = frame.events("open_poi_image");
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_EQ(panel[1]["_tpt"], "面板");
    EXPECT_EQ(panel[1]["index"], "2");

    // Raised while photo 5 shows: thumbnail 5 is the selected one, framed in orange.
    gallery->imagesView()->setContentOffset(orv::Point{5 * W, 0});
    gallery->imagesView()->layoutIfNeeded();
    gallery->setShowThumb(true);
    EXPECT_EQ(gallery->thumbImagesView()->indexPathsForSelectedItems(), (std::vector<orv::NSIndexPath>{{0, 5}}));
    auto cell = std::dynamic_pointer_cast<ImageThumbCell>(gallery->thumbImagesView()->cellForItemAtIndexPath({0, 5}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->selectViews().size(), 4u);
    EXPECT_EQ(panelHeight(*gallery), H);
    EXPECT_NEAR(std::fabs(gallery->arrowView()->transform().b), 0, 1e-9);  // turned by pi: no skew left
    EXPECT_LT(gallery->arrowView()->transform().a, 0);
    // A page never highlights.
    EXPECT_FALSE(gallery->collectionViewShouldHighlightItemAtIndexPath(*gallery->imagesView(), {0, 0}));
    EXPECT_EQ(frame.events("open_poi_image").size(), 2u);
}

// The first photo sits where a photo picked from the thumbnails does: the pager under the status
// bar is never padded by it.
TEST_F(Gallery, TheFirstPhotoSitsWhereAPickedOneDoes) {
    auto gallery = open(orv::test::kCommentedPlace);
    ASSERT_TRUE(until([&] { return gallery->items().has_value(); }));
    Frame::settle();
    const auto& root = gallery->view();
    const auto& pager = gallery->imagesView();
    auto shown = [&] {
        pager->layoutIfNeeded();
        auto cell = pager->cellForItemAtIndexPath(orv::NSIndexPath{0, 0});
        return cell ? cell->convertRectToView(cell->bounds(), root.get()) : orv::Rect{};
    };
    const orv::Rect first = shown();
    EXPECT_EQ(first, root->bounds());

    gallery->setShowThumb(true);
    gallery->thumbImagesView()->layoutIfNeeded();
    gallery->thumbImagesView()->tapItemAtIndexPath(orv::NSIndexPath{0, 0});
    Frame::settle();
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(pager->contentInset().top, 0);
}

TEST_F(Gallery, ASecondVisitShowsThePhotosAgain) {
    for (size_t visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        auto gallery = open(orv::test::kCommentedPlace);
        ASSERT_TRUE(until([&] { return gallery->items().has_value(); }));
        EXPECT_EQ(gallery->items()->size(), 12u);
        EXPECT_EQ(service.requestCount(kGalleryPath), visit);
        EXPECT_EQ(service.lastRequest(kGalleryPath).param("start"), "0");
        nav->popViewControllerAnimated(false);
        Frame::settle();
    }
}

TEST_F(Gallery, TheHandleFollowsAFingerAndATapTogglesIt) {
    auto gallery = open(orv::test::kCommentedPlace);
    ASSERT_TRUE(until([&] { return gallery->items().has_value(); }));

    gallery->setThumbHeight(300);
    EXPECT_EQ(panelHeight(*gallery), 300);
    EXPECT_EQ(gallery->imagesView()->frame().origin.y, (78 - 300) / 2.0);
    gallery->setThumbHeight(2000);
    EXPECT_EQ(panelHeight(*gallery), H);
    gallery->setThumbHeight(10);
    EXPECT_EQ(panelHeight(*gallery), 78);

    // A long drag up raises the panel; a tap lowers it again.
    ASSERT_TRUE(orv::DeviceInput::swipeView(gallery->handleView(), orv::Point{0, -300}, 10));
    Frame::settle();
    EXPECT_TRUE(gallery->showThumb());
    EXPECT_EQ(panelHeight(*gallery), H);
    ASSERT_TRUE(orv::DeviceInput::tapView(gallery->handleView()));
    Frame::settle();
    EXPECT_FALSE(gallery->showThumb());
    EXPECT_EQ(panelHeight(*gallery), 78);
}

TEST_F(Gallery, AnEmptyReplyCountsOnceWithoutAPhotoAndAFailureOffersARetry) {
    service.on("", kGalleryPath, [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", orv::Json::array()}, {"has_more", 0}}}}.dump();
    });
    auto empty = open(orv::test::kCommentedPlace);
    ASSERT_TRUE(until([&] { return empty->items().has_value(); }));
    EXPECT_TRUE(empty->items()->empty());
    EXPECT_FALSE(orv::views::loadingView(*empty->view()));
    EXPECT_EQ(empty->imagesView()->numberOfItemsInSection(0), 0);
    auto events = frame.events("open_poi_image");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["_tpt"], "头图");
    empty->setShowThumb(true);  // nothing to select
    EXPECT_TRUE(empty->thumbImagesView()->indexPathsForSelectedItems().empty());
    nav->popViewControllerAnimated(false);
    Frame::settle();

    // A failure does not leave the spinner turning: it says so with a retry, the way back in
    // front of it; the retry asks again and, the service answering (its empty list), shows
    // what came.
    service.setStatus(kGalleryPath, 500);
    auto failed = open(orv::test::kCommentedPlace);
    ASSERT_TRUE(until([&] { return orv::views::errReloadButton(*failed->view()) != nullptr; }));
    Frame::settle();
    EXPECT_EQ(service.requestCount(kGalleryPath), 2u);
    EXPECT_FALSE(failed->items().has_value());
    EXPECT_FALSE(orv::views::loadingView(*failed->view()));
    auto retry = orv::views::errReloadButton(*failed->view());
    EXPECT_EQ(failed->view()->subviews().back(), failed->backButton());
    EXPECT_EQ(frame.events("open_poi_image").size(), 1u);

    service.clearBehaviours(kGalleryPath);
    ASSERT_TRUE(orv::DeviceInput::tapView(retry));
    EXPECT_FALSE(orv::views::errReloadButton(*failed->view()));
    ASSERT_TRUE(until([&] { return failed->items().has_value(); }));
    EXPECT_EQ(service.requestCount(kGalleryPath), 3u);
    EXPECT_FALSE(orv::views::loadingView(*failed->view()));
    EXPECT_FALSE(orv::views::errReloadButton(*failed->view()));
    EXPECT_TRUE(failed->items()->empty());
    ASSERT_TRUE(orv::DeviceInput::tapView(failed->backButton()));
    Frame::settle();
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(Gallery, AGalleryLeftBeforeItsReplyIsGoneAndTheNextOneTakesTheReply) {
    service.hold(kGalleryPath);
    std::weak_ptr<VXRPOIImageViewController> weak;
    {
        auto gallery = open(orv::test::kCommentedPlace);
        weak = gallery;
        ASSERT_TRUE(until([&] { return service.heldCount(kGalleryPath) == 1; }));
        nav->popViewControllerAnimated(false);
        Frame::settle();
    }
    EXPECT_TRUE(weak.expired());
    // Back in while that request still runs: its reply serves the new gallery.
    auto again = open(orv::test::kCommentedPlace);
    service.release(kGalleryPath);
    ASSERT_TRUE(until([&] { return again->items().has_value(); }));
    EXPECT_EQ(again->items()->size(), 12u);
    EXPECT_FALSE(again->refreshTask());  // the engine merged its request into the running one
    EXPECT_EQ(service.requestCount(kGalleryPath), 1u);
    EXPECT_EQ(frame.events("open_poi_image").size(), 1u);  // the new gallery's first photo only
}

}  // namespace
