// Pictures by URL in image views and buttons, through the web-image kit and real HTTP on
// loopback; fades run on the virtual clock.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "platform/kits/ImageCache.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "views/UIImageViewURLWithAnimation.h"

using namespace orv::views;

namespace {

// Records what a load reports: how often its completion ran and the arguments of the last run. The
// block captures this object by address, so a Heard must stay where it is for as long as its load
// can still report.
struct Heard {
    int calls = 0;
    std::shared_ptr<orv::UIImage> image;
    orv::ErrorPtr error;
    orv::ImageCacheType type = orv::ImageCacheType::Memory;
    WebImageCompleted block() {
        return [this](const std::shared_ptr<orv::UIImage>& i, const orv::ErrorPtr& e, orv::ImageCacheType t) {
            ++calls;
            image = i;
            error = e;
            type = t;
        };
    }
};

// Each test gets its own HTTP service on loopback, a placeholder and an image view. The network
// runs in real time while the fades run on the virtual clock, so tests wait for answers with spin
// and step through fades with advance.
class WebImage : public viewstest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        ASSERT_TRUE(service.start());
        service.setVerifySignatures(false);
        for (const char* path : {"note/1.jpg", "note/2.jpg", "u/3.jpg", "icon/4.png"})
            serve("/img/" + std::string(path), orv::test::sampleImageBytes(path));
        // A PNG header that names a size, and nothing a decoder can read after it.
        std::string broken = orv::test::sampleImageBytes("icon/4.png").substr(0, 40);
        // The PNG signature takes 8 bytes and the IHDR chunk 25, so 40 bytes hold the size and 7
        // bytes of the next chunk, but no pixel data.
        serve("/img/broken.png", broken);
        placeholder = std::make_shared<orv::UIImage>("", orv::Size{10, 10}, 1);
        view = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 106, 70));
    }
    void TearDown() override {
        // The filter outlives the test that set it and refers to that test's locals, so it is
        // removed before the loop can run again.
        setWebImageCompletedFilter({});
        service.stop();
        VirtualClockTest::TearDown();
    }
    // The handler owns a copy of the bytes, as it answers long after this call. The type sent is
    // image/png for the .jpg paths as well.
    void serve(const std::string& path, std::string bytes) {
        service.on("GET", path, [bytes](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
            reply.body = bytes;
            reply.contentType = "image/png";
        });
    }
    std::string url(const std::string& path) const { return service.url("/img/" + path); }
    // Returns false when the wait bound passes first, so callers assert on it and stop there
    // instead of reading results that did not come.
    static bool spin(const std::function<bool()>& done) { return orv::RunLoop::main().runUntil(done, orv::test::kWaitBound); }
    // A missing picture counts as size zero, so a comparison fails instead of reading through
    // null. The sizes also tell the samples apart: the notes are 212 by 140, u/3.jpg is 120 by 120
    // and icon/4.png 60 by 60.
    static orv::Size sizeOf(const std::shared_ptr<orv::UIImage>& image) { return image ? image->pixelSize() : orv::Size{}; }

    orv::test::LocalService service;
    std::shared_ptr<orv::UIImage> placeholder;
    std::shared_ptr<orv::UIImageView> view;
};

TEST_F(WebImage, WithoutAUrlOnlyThePlaceholderShows) {
    Heard heard;
    // Something must be showing first, or it would not be seen that the placeholder replaces it
    // and that, without a placeholder, the view is emptied.
    view->setImage(std::make_shared<orv::UIImage>("", orv::Size{1, 1}, 1));
    setImageWithURL(*view, std::nullopt, placeholder, heard.block());
    EXPECT_EQ(view->image(), placeholder);
    setImageWithURL(*view, std::string(), heard.block());
    EXPECT_FALSE(view->image());
    // The completion must not come later either, so whatever is queued runs before the count is
    // read.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.calls, 0);
}

TEST_F(WebImage, ANetworkPictureFadesInAndACachedOneShowsAtOnce) {
    Heard heard;
    setImageWithURL(*view, url("note/1.jpg"), placeholder, heard.block());
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(spin([&] { return heard.calls == 1; }));
    EXPECT_EQ(heard.type, orv::ImageCacheType::None);
    EXPECT_EQ(sizeOf(heard.image), (orv::Size{212, 140}));
    // Fading: the placeholder under a copy that rises to full alpha over 0.5 s.
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_EQ(view->subviews().size(), 1u);
    // 0.49 s is just short of the half second and 0.49 + 0.02 = 0.51 just past it. Until then the
    // view still answers the placeholder as its image, so code that reads image during a fade gets
    // the old one.
    advance(0.49);
    EXPECT_EQ(view->image(), placeholder);
    advance(0.02);
    EXPECT_EQ(view->image(), heard.image);
    EXPECT_TRUE(view->subviews().empty());

    auto second = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 106, 70));
    Heard cached;
    setImageWithURL(*second, url("note/1.jpg"), placeholder, cached.block());
    EXPECT_EQ(cached.calls, 1);  // before the call returns
    EXPECT_EQ(cached.type, orv::ImageCacheType::Memory);
    EXPECT_EQ(sizeOf(second->image()), (orv::Size{212, 140}));
    EXPECT_TRUE(second->subviews().empty());
    // One request for two loads: the second was answered from memory.
    EXPECT_EQ(service.requestCount("/img/note/1.jpg"), 1u);
}

TEST_F(WebImage, OnlyTheLastLoadOfAViewShowsWhateverAnswersLast) {
    // The first answer is held until the second has shown.
    service.hold("/img/note/1.jpg");
    Heard first, second;
    setImageWithURL(*view, url("note/1.jpg"), placeholder, first.block());
    // The first request has to be at the server before the second load starts; otherwise nothing
    // would be left to answer late.
    ASSERT_TRUE(spin([&] { return service.heldCount("/img/note/1.jpg") == 1; }));
    setImageWithURL(*view, url("u/3.jpg"), placeholder, second.block());
    ASSERT_TRUE(spin([&] { return second.calls == 1; }));
    advance(0.6);
    EXPECT_EQ(sizeOf(view->image()), (orv::Size{120, 120}));
    service.release("/img/note/1.jpg");
    // The late answer must be fully dealt with before the checks, and the extra second would let a
    // wrongly started fade land.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    advance(1);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(sizeOf(view->image()), (orv::Size{120, 120}));

    // A fade still running when a cached picture comes: the fade goes and never lands.
    Heard fading;
    auto other = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 50, 50));
    setImageWithURL(*other, url("icon/4.png"), placeholder, fading.block());
    ASSERT_TRUE(spin([&] { return fading.calls == 1; }));
    ASSERT_EQ(other->subviews().size(), 1u);
    // This picture was loaded above and comes from memory, so it shows within the call, while the
    // fade of the other is still running.
    setImageWithURL(*other, url("u/3.jpg"), placeholder, {});
    EXPECT_TRUE(other->subviews().empty());
    // Long enough for the dropped fade to have ended; a size of 60 by 60 afterwards would mean
    // that it had landed after all.
    advance(1);
    EXPECT_EQ(sizeOf(other->image()), (orv::Size{120, 120}));
}

TEST_F(WebImage, FailuresKeepThePlaceholderAndTheFilterSeesImageViewLoadsOnly) {
    std::vector<std::pair<std::string, bool>> filtered;
    // Runs for successes and failures alike, and for answers from memory too. It collects the part
    // of the address after "/img/", which is five characters long, and whether there was a
    // picture.
    setWebImageCompletedFilter([&](const std::shared_ptr<orv::UIImage>& image, const std::string& address,
                                   const orv::ErrorPtr&, orv::ImageCacheType, bool finished) {
        EXPECT_TRUE(finished);
        // First, before the view changes.
        EXPECT_EQ(view->image(), placeholder);
        filtered.emplace_back(address.substr(address.find("/img/") + 5), image != nullptr);
    });
    Heard broken;
    setImageWithURL(*view, url("broken.png"), placeholder, broken.block());
    ASSERT_TRUE(spin([&] { return broken.calls == 1; }));
    EXPECT_FALSE(broken.image);
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(broken.error->code, 1);  // not a picture that shows: not stored either
    EXPECT_FALSE(orv::ImageCache::sharedImageCache().diskImageExistsWithKey(url("broken.png")));
    EXPECT_EQ(view->image(), placeholder);
    Heard missing;
    setImageWithURL(*view, url("none.png"), placeholder, missing.block());
    ASSERT_TRUE(spin([&] { return missing.calls == 1; }));
    // Code 2 stands for a reply without a picture, as against 1 for bytes that do not decode.
    EXPECT_EQ(missing.error->code, 2);
    Heard good;
    setImageWithURL(*view, url("note/2.jpg"), placeholder, good.block());
    ASSERT_TRUE(spin([&] { return good.calls == 1; }));
    advance(1);
    // The filter expects the placeholder in the view each time it runs, so the picture that has
    // just faded in is taken out before the next load.
    view->setImage(placeholder);
    setImageWithURL(*view, url("note/2.jpg"), placeholder, good.block());  // from memory

    auto button = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 98, 98));
    Heard tile;
    // The same kind of load on a button; it must leave no entry in the filtered list.
    setImageWithURL(*button, url("u/3.jpg"), orv::UIControlStateNormal, tile.block());
    ASSERT_TRUE(spin([&] { return tile.calls == 1; }));
    EXPECT_EQ(sizeOf(button->imageForState(orv::UIControlStateNormal)), (orv::Size{120, 120}));
    EXPECT_EQ(filtered, (std::vector<std::pair<std::string, bool>>{
                            {"broken.png", false}, {"none.png", false}, {"note/2.jpg", true}, {"note/2.jpg", true}}));
}

// A reply cut short (bytes that end before the picture does, its header whole): no picture is
// shown or kept, and the next load asks for it again.
TEST_F(WebImage, APictureCutShortIsNotKeptAndIsAskedForAgain) {
    for (const char* path : {"note/1.jpg", "icon/4.png"}) {
        SCOPED_TRACE(path);
        const std::string whole = orv::test::sampleImageBytes(path);
        const std::string cut = "cut/" + std::string(path);
        serve("/img/" + cut, whole.substr(0, whole.size() / 2));
        // The request count has to equal the number of loads: a failure is neither answered from a
        // cache nor remembered as a reason not to ask.
        for (size_t load = 1; load <= 2; ++load) {
            Heard heard;
            setImageWithURL(*view, url(cut), placeholder, heard.block());
            ASSERT_TRUE(spin([&] { return heard.calls == 1; }));
            EXPECT_FALSE(heard.image);
            ASSERT_TRUE(heard.error);
            EXPECT_EQ(heard.error->code, 1);
            EXPECT_EQ(view->image(), placeholder);
            EXPECT_FALSE(orv::ImageCache::sharedImageCache().diskImageExistsWithKey(url(cut)));
            EXPECT_EQ(service.requestCount("/img/" + cut), load);
        }
    }
}

// Pictures that failed while their server was down (nothing listening) keep their placeholder
// and are asked again once it is back: those of image views and buttons when a request of the
// process succeeds again, and one whose view moves into a window again when it does, before
// any other request. A picture that failed with a reply (no picture there) waits for none.
TEST_F(WebImage, PicturesThatFailedForWantOfTheNetworkAreAskedAgainWhenARequestSucceedsOrTheirViewShows) {
    // Kept so that the service can come back on the same port, where the addresses already given
    // to the views will work again.
    const int port = service.port();
    auto button = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 98, 98));
    Heard pictureOfView, pictureOfButton, missing;
    // This one fails while the server is up, with a reply, and is the one that must not be asked
    // for again.
    setImageWithURL(*view, url("missing.png"), placeholder, missing.block());
    ASSERT_TRUE(spin([&] { return missing.calls == 1; }));
    service.stop();
    setImageWithURL(*view, url("note/1.jpg"), placeholder, pictureOfView.block());
    setBackgroundImageWithURL(*button, url("u/3.jpg"), orv::UIControlStateNormal, placeholder,
                              orv::WebImageRetryFailed, pictureOfButton.block());
    ASSERT_TRUE(spin([&] { return pictureOfView.calls == 1 && pictureOfButton.calls == 1; }));
    EXPECT_TRUE(pictureOfView.error && !pictureOfView.image);
    EXPECT_TRUE(pictureOfButton.error && !pictureOfButton.image);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(button->backgroundImageForState(orv::UIControlStateNormal), placeholder);

    ASSERT_TRUE(service.start(port));
    bool answered = false;
    orv::HttpRequest request;
    request.url = url("icon/4.png");
    // A request that has nothing to do with the pictures; its success is what sets off the
    // repeated loads.
    auto plain = orv::HttpClient::shared().send(std::move(request), [&](const orv::HttpResponse&) { answered = true; });
    // The repeat reports through the same block as the failure did, so each count goes from 1 to
    // 2. A completion may thus run more than once for one call.
    ASSERT_TRUE(spin([&] { return answered && pictureOfView.calls == 2 && pictureOfButton.calls == 2; }));
    EXPECT_EQ(sizeOf(pictureOfView.image), (orv::Size{212, 140}));
    EXPECT_EQ(sizeOf(pictureOfButton.image), (orv::Size{120, 120}));
    EXPECT_EQ(sizeOf(button->backgroundImageForState(orv::UIControlStateNormal)), (orv::Size{120, 120}));
    advance(1);
    EXPECT_EQ(sizeOf(view->image()), (orv::Size{212, 140}));
    // Still the single request from the start.
    EXPECT_EQ(service.requestCount("/img/missing.png"), 1u);

    // Down again: a view off screen fails; back, it is asked again as it shows.
    service.stop();
    auto shown = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 106, 70));
    Heard pictureShown;
    setImageWithURL(*shown, url("note/2.jpg"), placeholder, pictureShown.block());
    ASSERT_TRUE(spin([&] { return pictureShown.calls == 1; }));
    EXPECT_EQ(shown->image(), placeholder);
    ASSERT_TRUE(service.start(port));
    auto window = std::make_shared<orv::UIWindow>();
    // Moving into a window is the only trigger here, as no other request has been made since the
    // service came back.
    window->addSubview(shown);
    ASSERT_TRUE(spin([&] { return pictureShown.calls == 2; }));
    EXPECT_EQ(sizeOf(pictureShown.image), (orv::Size{212, 140}));
    // The failed attempt found nobody listening, so the server has counted the repeat alone.
    EXPECT_EQ(service.requestCount("/img/note/2.jpg"), 1u);
}

TEST_F(WebImage, AButtonHasOneLoadForImagesAndBackgrounds) {
    auto button = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 98, 98));
    service.hold("/img/note/1.jpg");
    Heard image, background;
    setImageWithURL(*button, url("note/1.jpg"), orv::UIControlStateNormal, placeholder, orv::WebImageRetryFailed,
                    image.block());
    EXPECT_EQ(button->imageForState(orv::UIControlStateNormal), placeholder);
    ASSERT_TRUE(spin([&] { return service.heldCount("/img/note/1.jpg") == 1; }));
    // The new load takes the place of the held one, although it is for the background and for
    // another state. A button therefore cannot load an image and a background side by side.
    setBackgroundImageWithURL(*button, url("icon/4.png"), orv::UIControlStateHighlighted, background.block());
    ASSERT_TRUE(spin([&] { return background.calls == 1; }));
    // Set at once, without a fade.
    EXPECT_EQ(sizeOf(button->backgroundImageForState(orv::UIControlStateHighlighted)), (orv::Size{60, 60}));
    // A fade would have put one more view on the button.
    EXPECT_TRUE(button->subviews().size() == 3u);
    service.release("/img/note/1.jpg");
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    // The replaced load stays silent: no completion, and its placeholder remains.
    EXPECT_EQ(image.calls, 0);
    EXPECT_EQ(button->imageForState(orv::UIControlStateNormal), placeholder);

    // One call reaches the selected and highlighted states too.
    setImage(*button, background.image, false);
    EXPECT_EQ(button->imageForState(orv::UIControlStateSelected), background.image);
    EXPECT_EQ(button->imageForState(orv::UIControlStateHighlighted), background.image);
}

TEST_F(WebImage, AFadeInCrossesFromTheOldPictureOrFromNothing) {
    auto picture = orv::UIImage::imageWithData(orv::test::sampleImageBytes("icon/4.png"));
    auto empty = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 50, 50));
    // With no old picture the new one rises in a subview, and the image itself stays null until
    // the fade is over.
    setImageWithFadein(*empty, picture);
    EXPECT_FALSE(empty->image());
    ASSERT_EQ(empty->subviews().size(), 1u);
    advance(0.7);
    EXPECT_EQ(empty->image(), picture);
    EXPECT_TRUE(empty->subviews().empty());

    setImageWithFadein(*empty, picture);  // already shown: nothing
    EXPECT_TRUE(empty->subviews().empty());

    auto other = orv::UIImage::imageWithData(orv::test::sampleImageBytes("u/3.jpg"));
    // With an old picture it goes the other way round: the new one is set first and the old one
    // leaves on top of it, so image is already right during the fade.
    setImageWithFadein(*empty, other);
    EXPECT_EQ(empty->image(), other);  // at once, under the old one fading out
    ASSERT_EQ(empty->subviews().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<orv::UIImageView>(empty->subviews()[0])->image(), picture);
    advance(0.71);
    EXPECT_TRUE(empty->subviews().empty());
}

TEST_F(WebImage, AnimationImagesJoinAsTheyArrive) {
    // The middle address does not decode. It leaves no gap and does not stop the others, so two
    // pictures of three arrive and the animation runs with them.
    setAnimationImagesWithURLs(*view, {url("note/1.jpg"), url("broken.png"), url("u/3.jpg")});
    ASSERT_TRUE(spin([&] { return view->animationImages().size() == 2; }));
    ASSERT_TRUE(orv::test::untilNetworkQuiet());  // the broken one has been heard too
    EXPECT_EQ(view->animationImages().size(), 2u);
    EXPECT_TRUE(view->isAnimating());
    cancelCurrentArrayLoad(*view);
}

}  // namespace
