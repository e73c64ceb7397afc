// A place's comments: one comment's layout and height, its date, its photos full screen (also
// with a full-size list shorter than its thumbnails), and the comment section of the place page
// with its show-more and refresh rows.
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "app/Utils_Time.h"
#include "places/VXRPOICommentGroupView.h"
#include "places/VXRPOICommentView.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "store/items/PoiItem.h"
#include "support/service/LocalService.h"

using namespace orv::places;
using orv::Json;

namespace {

// Thumbnails point at a closed loopback port; their loads end before the test does.
class CommentViews : public placestest::PlacesTest {
protected:
    // The wait comes before the base fixture is torn down, so a thumbnail load started by the test
    // body has ended by then. It is an EXPECT, not an ASSERT, so the base TearDown still runs when
    // the wait fails.
    void TearDown() override {
        EXPECT_TRUE(orv::test::untilNetworkQuiet());
        placestest::PlacesTest::TearDown();
    }
};
using Comment = std::shared_ptr<orv::store::PoiCommentItem>;

// Slot i gets the path /c/i plus the suffix, so a tap's recorded address tells both the slot and
// the list it came from: /c/2_s.jpg is thumbnail 2, /c/0.jpg is full-size photo 0. A count of 0
// gives an empty array, not null.
Json photoList(int count, const char* suffix) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back("http://127.0.0.1:9/c/" + std::to_string(i) + suffix);
    return list;
}

// A negative origins means as many full-size photos as thumbnails. With photos 3 and origins 1 the
// item has three thumbnails but only one full-size address; origins 0 would be a real, empty list.
Json commentJson(const std::string& text, int photos = 0, const std::string& noteName = "",
                 const std::string& noteId = "", int origins = -1) {
    return Json{{"id", "1"},
             {"comment", text},
             {"ctime", "2014-11-10 10:20:00"},
             {"rank", "4"},
             {"user", {{"name", "背包阿楠"}, {"logo", ""}}},
             {"images", photoList(photos, "_s.jpg")},
             {"images_origin", photoList(origins < 0 ? photos : origins, ".jpg")},
             {"travelnote_name", noteName},
             {"travelnote_id", noteId}};
}

Comment item(const Json& json) { return orv::store::BaseItem::withDictionary<orv::store::PoiCommentItem>(json); }

Comment comment(const std::string& text, int photos = 0, const std::string& noteName = "", const std::string& noteId = "",
                int origins = -1) {
    return item(commentJson(text, photos, noteName, noteId, origins));
}

// The height of 1 is only a placeholder. sizeToFit must follow setItem, because the height depends
// on the text, photos and note line of the item; the width stays 320.
std::shared_ptr<VXRPOICommentView> shown(const Comment& item) {
    auto view = std::make_shared<VXRPOICommentView>(orv::makeRect(0, 0, 320, 1));
    view->setItem(item);
    view->sizeToFit();
    return view;
}

// Expected frames are written relative to this measured height, so the tests do not depend on the
// metrics of the font.
double textHeight(const VXRPOICommentView& view) { return view.commentLabel()->frame().size.height; }

TEST_F(CommentViews, ACommentIsItsTextPlusPhotosAndNoteLine) {
    const std::string longText(20, 'x');
    struct Case {
        const char* name;
        Comment item;
        double extra;  // beyond the text
        size_t thumbs;
        bool noteShown;
    };
    // A comment costs 80 beyond its text. Photos add 108, a gap of 18 and a picture of 90, however
    // many there are. The note line adds 24 under bare text but 19 under photos, so the fourth
    // case comes to 80 + 108 + 19 = 207. A title without an id still takes the height of the line,
    // though its button is not shown.
    const std::vector<Case> cases = {
        {"plain", comment("雪后的故宫太美了"), 80, 0, false},
        {"five photos show three", comment("角楼", 5), 80 + 108, 3, false},
        {"note without photos", comment("角楼", 0, "雪后故宫", "31001"), 80 + 24, 0, true},
        {"note after photos", comment("角楼", 2, "雪后故宫", "31001"), 80 + 108 + 19, 2, true},
        {"note title without id", comment("角楼", 0, "雪后故宫", ""), 80 + 24, 0, false},
        {"note title without id after photos", comment("角楼", 1, "雪后故宫", ""), 80 + 108 + 19, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = shown(c.item);
        // Every expectation below adds to the text height, so a label that measured 0 would let
        // them pass without any text laid out.
        ASSERT_GT(textHeight(*view), 0);
        EXPECT_EQ(view->frame().size, (orv::Size{320, textHeight(*view) + c.extra}));
        size_t visible = 0;
        // All three buttons exist whatever the item holds; the ones without a photo are hidden.
        // That is why the loop may index them even for a plain comment.
        for (size_t i = 0; i < 3; ++i) {
            const bool on = !view->imageButtons()[i]->isHidden();
            visible += on;
            if (on) {
                // Thumbnails are 90 wide and step by 92, which puts them at x 23, 115 and 207. The
                // third ends at 297, leaving the same margin of 23 on the right as on the left.
                EXPECT_EQ(view->imageButtons()[i]->frame(),
                          orv::makeRect(23 + 92.0 * i, 70 + textHeight(*view) + 18, 90, 90));
            }
        }
        EXPECT_EQ(visible, c.thumbs);
        const auto& note = view->noteNameButton();
        // An unused note button is recognised by its zero width, not by isHidden.
        EXPECT_EQ(note->frame().size.width > 0, c.noteShown);
        if (c.noteShown) {
            EXPECT_EQ(note->frame().origin.x + note->frame().size.width, 320 - 23);
            // The note sits 6 under the photos, or 11 under the text when there are none. For a
            // text of height h that is h + 184 or h + 81.
            const double top = c.thumbs ? 70 + textHeight(*view) + 18 + 90 + 6 : 70 + textHeight(*view) + 11;
            EXPECT_EQ(note->frame().origin.y, top);
        }
    }
    // A long text wraps within 320 - 46 and grows the row.
    auto longer = shown(comment(std::string(400, 'w')));
    EXPECT_EQ(longer->commentLabel()->frame().size.width, 274);
    EXPECT_GT(textHeight(*longer), 3 * 14);
    // A long note title is cut to the text width and stays on the right edge.
    auto titled = shown(comment("角楼", 0, std::string(60, 'N'), "31001"));
    // At the full text width of 274 the left edge falls on 23, so the right edge is 23 + 274 =
    // 297, the same as for a short title.
    EXPECT_EQ(titled->noteNameButton()->frame().size.width, 320 - 46);
    EXPECT_EQ(titled->noteNameButton()->frame().origin.x, 23);
}

TEST_F(CommentViews, TheCommentTimeParsesInQuotesAndBlanks) {
    // The expected text goes through the same conversion as the view, so this test is about
    // cleaning the input and not about the short format itself.
    const std::string expected =
        orv::app::Utils_Time::convert2ShortTime(*orv::app::Utils_Time::getDateByString("2014-11-30 18:40:21"));
    // The last form nests the two kinds: a line end outside the quotes and a blank inside them.
    // Trimming blanks once and then the quotes would not be enough.
    for (const char* ctime : {"2014-11-30 18:40:21", "\"2014-11-30 18:40:21\"", "  2014-11-30 18:40:21 \n",
                              "\" 2014-11-30 18:40:21\"\r\n"}) {
        SCOPED_TRACE(ctime);
        Json json = commentJson("x");
        json["ctime"] = ctime;
        EXPECT_EQ(shown(item(json))->dateLabel()->text(), expected);
    }
    // A time that cannot be parsed leaves the label empty; the raw text is not shown in its place.
    Json broken = commentJson("x");
    broken["ctime"] = "昨天";
    EXPECT_EQ(shown(item(broken))->dateLabel()->text(), "");
}

// Records photo taps for the tests of a single comment and of the section. The callback runs
// within sendActionsForControlEvents, so tests read the result right after sending the event,
// without moving the clock.
class PhotoTaps : public VXRPOICommentGroupViewDelegate {
public:
    void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view, const std::shared_ptr<orv::UIImageView>&,
                                            const std::string& url, uint64_t index) override {
        // The comment view has opened its own window before it tells anyone.
        windowOpen.push_back(view.imageWindow() != nullptr);
        taps.emplace_back(url, index);
    }
    // Both lists grow in the same call, so windowOpen[i] belongs to taps[i].
    std::vector<std::pair<std::string, uint64_t>> taps;
    std::vector<bool> windowOpen;
};

TEST_F(CommentViews, AThumbnailOpensItsPhotoFullScreenEvenWhenFullSizesRunShort) {
    auto view = shown(comment("御花园的古柏", 3, "", "", 1));
    auto taps = std::make_shared<PhotoTaps>();
    view->setDelegate(taps);
    showInWindow(view);
    auto app = orv::UIApplication::sharedApplication();

    // Slot 2 has no full-size entry: its thumbnail's address is shown instead of a crash.
    view->imageButtons()[2]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(taps->taps.size(), 1u);
    EXPECT_EQ(taps->taps[0], (std::pair<std::string, uint64_t>{"http://127.0.0.1:9/c/2_s.jpg", 2}));
    EXPECT_EQ(taps->windowOpen, std::vector<bool>{true});
    // This is a second owner of the window. The view drops its own when the photo closes, and the
    // window's hidden state is still checked after that.
    auto window = view->imageWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(app->isIgnoringInteractionEvents());  // growing out of the thumbnail
    // Moves the clock just past the opening animation, which holds the lock on touches until it
    // ends. Closing takes less, hence the 0.21 further down.
    advance(0.31);
    EXPECT_FALSE(app->isIgnoringInteractionEvents());
    // The photo is the window's second subview; reordering the viewer's subviews breaks this index
    // and the one in the download test.
    EXPECT_EQ(window->subviews()[1]->frame(), window->bounds());  // the photo fills the screen

    // A tap anywhere closes it; touches wait until it has faded.
    ASSERT_TRUE(orv::DeviceInput::tapAt(orv::makePoint(300, 20)));
    EXPECT_TRUE(app->isIgnoringInteractionEvents());
    advance(0.21);
    EXPECT_FALSE(view->imageWindow());
    EXPECT_TRUE(window->isHidden());
    // The count is checked rather than the flag: opening and closing each take a lock, and each
    // has to give back exactly its own.
    EXPECT_EQ(app->ignoringInteractionEventsCount(), 0);

    // Slot 0 does have a full-size entry, so the address reported is the one without _s. It also
    // shows that the viewer opens again after being closed.
    view->imageButtons()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(taps->taps.back(), (std::pair<std::string, uint64_t>{"http://127.0.0.1:9/c/0.jpg", 0}));
    // A view that goes while its photo opens leaves no window and no lock behind.
    view->removeFromSuperview();
    view.reset();
    advance(0.31);
    EXPECT_EQ(app->ignoringInteractionEventsCount(), 0);
    // The view is gone and the window variable still names the first viewer, so a leftover second
    // window can only be found by its label among the application's windows.
    for (const auto& w : app->windows()) EXPECT_NE(w->accessibilityLabel(), "点评大图");
}

// The full-size photo comes from the service, which holds it back: the viewer is closed, and
// the view gone, while the download still runs.
TEST_F(CommentViews, APhotoClosedBeforeItArrivesIsNotKeptByItsDownload) {
    orv::test::LocalService service;
    ASSERT_TRUE(service.start());
    service.setVerifySignatures(false);
    // The hold has to be in place before the tap, or the photo could arrive before the viewer is
    // closed.
    service.hold("/c/0.jpg");
    Json json = commentJson("御花园的古柏");
    // The thumbnail keeps the closed port and only the full-size address points at the service, so
    // the held request is the viewer's download.
    json["images"] = Json::array({"http://127.0.0.1:9/c/0_s.jpg"});
    json["images_origin"] = Json::array({service.url("/c/0.jpg")});
    auto view = shown(item(json));
    showInWindow(view);
    view->imageButtons()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    // Waiting for the held request proves that the download is running. Without it the checks
    // below could pass with nothing in flight.
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return service.heldCount("/c/0.jpg") == 1; },
                                              orv::test::kWaitBound));
    advance(0.31);
    // The window and the photo are kept as weak pointers so that the test does not keep them alive
    // itself; each lock() lasts only for its own statement.
    std::weak_ptr<orv::UIWindow> window = view->imageWindow();
    ASSERT_FALSE(window.expired());
    ASSERT_EQ(window.lock()->subviews().size(), 4u);
    std::weak_ptr<orv::UIView> photo = window.lock()->subviews()[1];

    ASSERT_TRUE(orv::DeviceInput::tapAt(orv::makePoint(300, 20)));  // closed
    advance(0.21);
    view->removeFromSuperview();
    view.reset();
    // Work already queued on the run loop may still hold the view or its window, so it is run
    // before their release is checked.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(window.expired());
    EXPECT_TRUE(photo.expired()) << "the photo is held by its own download";

    // Its picture arriving later finds nothing to show it in.
    service.release("/c/0.jpg");
    // The released reply has to be fully handled before the last check, and the test must end with
    // no load running.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    EXPECT_TRUE(photo.expired());
}

// Odd comments carry one photo and are 108 taller, so stacking by a fixed row height would fail.
// They all share the id "1", which means the section must not merge comments by id.
std::vector<Comment> comments(int n) {
    std::vector<Comment> out;
    for (int i = 0; i < n; ++i) out.push_back(comment("第" + std::to_string(i) + "条", i % 2));
    return out;
}

double heights(const VXRPOICommentGroupView& group) {
    double sum = 0;
    for (const auto& cell : group.cells()) sum += cell->frame().size.height;
    return sum;
}

TEST_F(CommentViews, TheSectionShowsFiveCommentsAndTheShowMoreRowByTheirCount) {
    struct Case {
        int held;
        uint64_t total;
        size_t shown;
        bool more;
    };
    // At most five comments are shown. The row appears when the total exceeds the number shown, as
    // with 8 of 8 or 3 of 4, and also when the total is 0 while comments are held. With 8 held and
    // a total of 5 it stays away: the total decides, not the list.
    for (const Case& c : std::vector<Case>{{8, 8, 5, true}, {3, 3, 3, false}, {3, 0, 3, true}, {3, 4, 3, true},
                                           {8, 5, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.held) + "/" + std::to_string(c.total));
        auto group = std::make_shared<VXRPOICommentGroupView>(orv::makeRect(0, 0, 320, 100));
        EXPECT_EQ(group->sizeThatFits({}).height, 53);  // title, count line, spinner
        group->setCommentItems(comments(c.held), c.total);
        group->sizeToFit();
        // Arriving comments remove the spinner altogether, while a failed load only hides it.
        EXPECT_FALSE(group->loadingView());
        ASSERT_EQ(group->cells().size(), c.shown);
        EXPECT_EQ(group->commentViewPanel()->frame(), orv::makeRect(0, 52, 320, heights(*group)));
        // The panel begins under a header of 52 and the strip with the row adds 40 below it;
        // without the row the section ends at the last comment.
        EXPECT_EQ(group->frame().size, (orv::Size{320, 52 + heights(*group) + (c.more ? 40 : 0)}));
        EXPECT_EQ(static_cast<bool>(group->showMoreView()), c.more);
        EXPECT_EQ(group->controlView()->isHidden(), !c.more);
        if (c.more) {
            EXPECT_EQ(group->controlView()->frame().origin.y, group->frame().size.height - 40);
        }
        // Each comment sits under the one before.
        for (size_t i = 1; i < group->cells().size(); ++i)
            EXPECT_EQ(group->cells()[i]->frame().origin.y,
                      group->cells()[i - 1]->frame().origin.y + group->cells()[i - 1]->frame().size.height);
    }
    auto group = std::make_shared<VXRPOICommentGroupView>(orv::makeRect(0, 0, 320, 100));
    group->setCommentItems(comments(2));  // no count: the row always applies
    EXPECT_TRUE(group->showMore());
    // No comments and a count of 0 collapse the section to nothing, header included, unlike a
    // count of 0 with comments held.
    group->setCommentItems({}, 0);
    group->sizeToFit();
    EXPECT_EQ(group->frame().size, (orv::Size{0, 0}));
    // Comments after an empty list still take the page's width.
    group->setCommentItems(comments(1), 1);
    group->sizeToFit();
    EXPECT_EQ(group->frame().size.width, 320);
}

TEST_F(CommentViews, TheStripKeepsOneRowOfEachKind) {
    auto group = std::make_shared<VXRPOICommentGroupView>(orv::makeRect(0, 0, 320, 100));
    group->setLoadfail(true);
    // The repeated call must reuse the refresh row; a second one would make the strip's subview
    // count 2.
    group->setLoadfail(true);
    group->sizeToFit();
    EXPECT_EQ(group->frame().size.height, 52 + 1 + 40);
    // The spinner is hidden, not removed, so clearing the failure can show it again while no
    // comments have come. It still counts for 1 in the height: 52 + 1 + 40 = 93.
    EXPECT_TRUE(group->loadingView()->isHidden());
    EXPECT_EQ(group->controlView()->subviews().size(), 1u);
    EXPECT_EQ(group->refreshView()->currentTitle(), "点击刷新");
    group->setLoadfail(false);
    EXPECT_TRUE(group->controlView()->subviews().empty());
    EXPECT_FALSE(group->loadingView()->isHidden());

    group->setCommentItems(comments(5), 9);
    // New comments over old ones keep the single show-more row, since 9 is still more than the
    // five shown.
    group->setCommentItems(comments(6), 9);
    EXPECT_EQ(group->controlView()->subviews().size(), 1u);
    // Now the strip holds both rows. The next comments take away show-more but leave refresh,
    // because setCommentItems does not clear a failure; only setLoadfail(false) does.
    group->setLoadfail(true);
    group->setCommentItems(comments(2), 2);  // no more to show: the show-more row goes
    ASSERT_EQ(group->controlView()->subviews().size(), 1u);
    EXPECT_EQ(group->controlView()->subviews()[0], group->refreshView());
    group->setLoadfail(false);
    group->sizeToFit();
    EXPECT_TRUE(group->controlView()->subviews().empty());
    EXPECT_TRUE(group->controlView()->isHidden());
}

TEST_F(CommentViews, TheSectionRunsItsOwnersBlocks) {
    auto group = std::make_shared<VXRPOICommentGroupView>(orv::makeRect(0, 0, 320, 100));
    auto taps = std::make_shared<PhotoTaps>();
    std::vector<std::string> ran;
    group->setDelegate(taps);
    group->setClickShowMoreBlock([&] { ran.push_back("more"); });
    group->setClickRefresh([&] { ran.push_back("refresh"); });
    group->setOnClickNote([&](const std::string& id) { ran.push_back("note " + id); });
    // One comment of 9 brings the show-more row and the failure adds the refresh row, so both can
    // be used in one layout.
    group->setCommentItems({comment("故宫", 1, "雪后故宫", "31001")}, 9);
    group->setLoadfail(true);
    group->sizeToFit();
    showInWindow(group);

    group->showMoreView()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    // This is a real touch at the row's place on screen, so it needs the sizing and the window set
    // up above; the other events are sent straight to their controls.
    ASSERT_TRUE(orv::DeviceInput::tapView(group->refreshView()));
    group->cells()[0]->noteNameButton()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(ran, (std::vector<std::string>{"more", "refresh", "note 31001"}));
    // Photo taps in a cell reach the section's delegate, whereas notes, show-more and refresh go
    // to the blocks.
    group->cells()[0]->imageButtons()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(taps->taps.size(), 1u);
    EXPECT_EQ(taps->taps[0].first, "http://127.0.0.1:9/c/0.jpg");
    // Lets the opening animation finish, so that the lock on touches, which belongs to the shared
    // application, does not reach the next test.
    advance(0.31);
}

}  // namespace
