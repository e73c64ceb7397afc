// The error report of a guide page: the request it sends, the thanks and the closing only after
// the service took it, a failure that keeps the screen and its text, the event of each ending,
// and the mark screen's one-time guide layer.
#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "app/VXRUrl.h"
#include "guides/reader/VXRErrorCorrectViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "views/UIImageEffects.h"

namespace {

using namespace orv::guides;
using readertest::ReaderFixture;

constexpr const char* kPath = "/nb/orvianta/book_correct.php";

class ErrorCorrectTest : public ReaderFixture {
protected:
    std::shared_ptr<VXRErrorCorrectViewController> openReport() {
        loadCatalog({"101"});  // the events name the catalog copy of the guide
        auto picture = orv::views::saveImage(*root->view());
        auto screen = std::make_shared<VXRErrorCorrectViewController>()->initWithBookId(
            std::string("101"), std::string("3.2"), std::string("概览"), false, picture);
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
        settle();
        return screen;
    }

    // The texts of the tips the window shows now.
    std::vector<std::string> tips() const {
        std::vector<std::string> out;
        for (const auto& sub : window->subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }
};

TEST_F(ErrorCorrectTest, SendPostsTheSixFieldsAndThanksOnlyOnceTaken) {
    service.hold(kPath);
    auto screen = openReport();
    EXPECT_EQ(screen->errorFeedbackTextView()->placeholder(), VXRErrorCorrectViewController::kPlaceholder);
    screen->commitClick();  // an empty text is sent too
    settle();
    EXPECT_EQ(nav->topViewController(), screen) << "the screen waits for the reply";
    EXPECT_FALSE(screen->rightBarButton()->isEnabled());
    EXPECT_TRUE(tips().empty()) << "no thanks before the reply";
    ASSERT_TRUE(spin([&] { return service.heldCount(kPath) == 1; }));
    screen->commitClick();  // a second tap while it is on its way sends nothing more
    service.release(kPath);
    ASSERT_TRUE(spin([&] { return !tips().empty(); }));
    EXPECT_EQ(tips(), (std::vector<std::string>{VXRErrorCorrectViewController::kThanks}));
    settle();
    EXPECT_NE(nav->topViewController(), screen);
    EXPECT_EQ(service.requestCount(kPath), 1u);

    auto sent = service.lastRequest(kPath);
    EXPECT_EQ(sent.param("book_id"), "101");
    EXPECT_EQ(sent.param("chapter_name"), orv::app::URLEncodeString("概览"));  // escaped once more, as every field
    EXPECT_EQ(sent.param("ver"), "3.2");
    EXPECT_EQ(sent.param("is_online"), "0");
    EXPECT_TRUE(sent.hasParam("user_content"));
    EXPECT_EQ(sent.param("user_content"), "");
    ASSERT_EQ(sent.files.size(), 1u);
    EXPECT_EQ(sent.files[0].name, "img");
    EXPECT_EQ(sent.files[0].content.substr(1, 3), "PNG");
    auto ended = events("book_correct");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0]["status"], "1");
}

// A report that does not arrive (an error reply, the service stopped) says so and keeps the
// screen with its text; sent again once the service is back, it goes.
TEST_F(ErrorCorrectTest, FailureKeepsTheScreenAndTextAndBackRecordsZero) {
    service.setStatus(kPath, 500);
    auto screen = openReport();
    screen->errorFeedbackTextView()->setText("门票价格已变");
    screen->commitClick();
    ASSERT_TRUE(spin([&] { return !tips().empty(); }));
    EXPECT_EQ(tips(), (std::vector<std::string>{VXRErrorCorrectViewController::kFailed}));
    EXPECT_EQ(service.lastRequest(kPath).param("user_content"), orv::app::URLEncodeString("门票价格已变"));
    auto ended = events("book_correct");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0]["status"], "-1");
    settle();
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(screen->errorFeedbackTextView()->text(), "门票价格已变");
    EXPECT_TRUE(screen->rightBarButton()->isEnabled());

    service.clearBehaviours(kPath);
    const int port = service.port();
    service.stop();
    settle(3);  // the earlier tip has gone
    screen->commitClick();
    ASSERT_TRUE(spin([&] { return !tips().empty(); }));
    EXPECT_EQ(tips(), (std::vector<std::string>{VXRErrorCorrectViewController::kFailed}));
    settle();
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(screen->errorFeedbackTextView()->text(), "门票价格已变");
    ASSERT_EQ(events("book_correct").size(), 2u);

    ASSERT_TRUE(service.start(port));
    settle(3);
    screen->commitClick();
    ASSERT_TRUE(spin([&] { return tips() == std::vector<std::string>{VXRErrorCorrectViewController::kThanks}; }));
    settle();
    EXPECT_NE(nav->topViewController(), screen);
    ended = events("book_correct");
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[2]["status"], "1");

    size_t sends = service.requestCount(kPath);
    auto again = openReport();
    nav->navigationBarPop();
    settle();
    ended = events("book_correct");
    ASSERT_EQ(ended.size(), 4u);
    EXPECT_EQ(ended[3]["status"], "0");
    EXPECT_EQ(service.requestCount(kPath), sends);
}

TEST_F(ErrorCorrectTest, MarkingStartsFromTheCleanPictureAndTheGuideLayerShowsOnce) {
    orv::UserDefaults::standardUserDefaults().removeObject(kUserDefaultCheckErrorCorrectGuide);
    auto screen = openReport();
    auto clean = screen->screenShotImage();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        screen->editScreenShotImage();
        settle();
        auto mark = std::dynamic_pointer_cast<VXRErrorMarkViewController>(nav->topViewController());
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->inputImage, clean);
        EXPECT_EQ(mark->guideLayer() != nullptr, round == 0);
        if (mark->guideLayer()) {
            ASSERT_TRUE(orv::DeviceInput::tapView(std::shared_ptr<orv::UIView>(mark->guideLayer())));
        }
        settle();
        EXPECT_EQ(mark->guideLayer(), nullptr);
        // A stroke across the picture.
        auto touch = orv::DeviceInput::touchDown(mark->handDrawView(), orv::Point{40, 100});
        ASSERT_TRUE(touch);
        for (int i = 1; i <= 5; ++i) orv::DeviceInput::touchMove(touch, orv::Point{40.0 + 30 * i, 100.0 + 10 * i});
        orv::DeviceInput::touchUp(touch);
        EXPECT_EQ(mark->handDrawView()->pathHistory().size(), 1u);
        mark->completeClicked();
        settle();
        EXPECT_EQ(nav->topViewController(), screen);
        EXPECT_NE(screen->screenShotImageView()->image(), clean);
        EXPECT_EQ(screen->screenShotImage(), clean);
    }
}

}  // namespace
