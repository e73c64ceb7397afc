// The reader under a person's hands, through the window's pointer: pictures opened from a page
// and closed with a tap, sideways drags wherever they start, taps on links, the selection menu
// of a long press, and pages that fill the screen while the bars are hidden.
#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "guides/reader/VXRErrorCorrectViewController.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/window/PointerInput.h"
#include "support/screens/ScreenStandIns.h"
#include "views/KSVImageBrowser.h"

namespace {

using readertest::ReaderFixture;

class ReaderInputTest : public ReaderFixture {
protected:
    // The middle of a page element, on the screen (a loaded current page). The page's element
    // rectangles come scaled by its body's width; the view shows one point per CSS pixel.
    orv::Point elementCentre(const std::string& id) {
        orv::Rect r = page(0)->getElementRectById(id);
        const double scale = page(0)->webViewGetScale();
        EXPECT_GT(r.size.width, 0) << id;
        orv::Point p{(r.origin.x + r.size.width / 2) / scale, (r.origin.y + r.size.height / 2) / scale};
        return page(0)->convertPointToView(p, nullptr);
    }

    // The window's pointer pressed at `from`, moved by `dx` in eight moves 20 ms apart, let go.
    void pointerDrag(orv::Point from, double dx) {
        clock += 1;
        pointer.press(from, clock);
        for (int i = 1; i <= 8; ++i) {
            clock += 0.02;
            orv::RunLoop::main().advance(0.02);
            pointer.move(orv::Point{from.x + dx * i / 8, from.y + (i % 2)}, clock);
        }
        pointer.release(orv::Point{from.x + dx, from.y}, clock + 0.01);
        settle();
    }

    void pointerTap(orv::Point at) {
        clock += 1;
        pointer.press(at, clock);
        pointer.release(at, clock + 0.08);
    }

    bool openInstalled(const std::string& id) {
        installGuide(id);
        openReader(id);
        return pageState(0, 2);
    }

    orv::PointerInput pointer;
    double clock = 100;
};

std::shared_ptr<orv::views::KSVImageBrowser> browserOver(const orv::UIView& view) {
    for (const auto& sub : view.subviews())
        if (auto b = std::dynamic_pointer_cast<orv::views::KSVImageBrowser>(sub)) return b;
    return nullptr;
}

TEST_F(ReaderInputTest, APictureOpensFullScreenAndASingleTapClosesItBackIntoThePage) {
    ASSERT_TRUE(openInstalled("101"));
    pointerTap(elementCentre("pic"));
    ASSERT_TRUE(orv::webtest::waitFor([&] { return browserOver(*reader->view()) != nullptr; }));
    auto browser = browserOver(*reader->view());
    settle();  // the picture has grown to the screen
    ASSERT_NE(browser->imageView()->image(), nullptr);

    pointerTap(orv::Point{160, 300});
    settle();
    EXPECT_EQ(browserOver(*reader->view()), nullptr) << "a single tap closes the picture";
    EXPECT_EQ(nav->topViewController(), reader) << "and leaves the reader where it was";
    EXPECT_EQ(reader->scrollView()->curIndex(), 0);
}

TEST_F(ReaderInputTest, SidewaysDragsTurnPagesWhereverTheyStartAndATapOnALinkFollowsIt) {
    ASSERT_TRUE(openInstalled("101"));
    struct Start {
        const char* name;
        std::function<orv::Point()> at;
    } starts[] = {
        {"a link's box", [&] { return elementCentre("to-food"); }},
        {"the picture's link", [&] { return elementCentre("pic"); }},
        {"the heading's text", [&] {
             orv::Rect r = page(0)->convertRectToView(page(0)->bounds(), nullptr);
             return orv::Point{r.origin.x + 60, r.origin.y + 30};
         }},
        {"empty space below the text", [&] {
             orv::Rect r = page(0)->convertRectToView(page(0)->bounds(), nullptr);
             return orv::Point{r.origin.x + 160, r.origin.y + r.size.height - 20};
         }},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(pageState(0, 2));
        const orv::Point from = s.at();
        pointerDrag(from, -200);
        EXPECT_EQ(reader->scrollView()->curIndex(), 1);
        ASSERT_TRUE(pageState(0, 2));
        pointerDrag(from, 200);
        EXPECT_EQ(reader->scrollView()->curIndex(), 0);
        EXPECT_EQ(nav->topViewController(), reader);
    }
    // A tap on the link to the food page follows it.
    ASSERT_TRUE(pageState(0, 2));
    pointerTap(elementCentre("to-food"));
    EXPECT_TRUE(spin([&] { return reader->scrollView()->curIndex() == 2; }, 20)) << reader->scrollView()->curIndex();
}

// A person's tap on a call, mail, message or store link in a guide hands it to the system at
// once; the reader asks nothing first.
TEST_F(ReaderInputTest, ATappedCallMailMessageOrStoreLinkGoesToTheSystemAtOnce) {
    ASSERT_TRUE(openInstalled("101"));
    const std::string links[] = {"tel:10086", "mailto:a@b.c", "sms:10000", "itms-apps://itunes.apple.com/app/id1"};
    std::string html;
    for (size_t i = 0; i < std::size(links); ++i)
        html += "<a id=\"sys" + std::to_string(i) + "\" href=\"" + links[i] +
                "\" style=\"position:fixed;left:20px;width:200px;height:40px;top:" + std::to_string(60 + 50 * i) +
                "px;background:#ccc\">link</a>";
    page(0)->stringByEvaluatingJavaScriptFromString("document.body.insertAdjacentHTML('beforeend', '" + html + "')");
    auto& application = *orv::UIApplication::sharedApplication();
    for (size_t i = 0; i < std::size(links); ++i) {
        SCOPED_TRACE(links[i]);
        const size_t opened = application.openedURLs().size();
        pointerTap(elementCentre("sys" + std::to_string(i)));
        ASSERT_TRUE(spin([&] { return application.openedURLs().size() > opened; }, 20));
        EXPECT_EQ(application.openedURLs().back(), links[i]);
        EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
        EXPECT_EQ(nav->topViewController(), reader);
    }
}

// The alert of a guide page's script dialog, once it shows with this message.
std::shared_ptr<orv::UIAlertView> guideDialog(const std::string& message) {
    std::shared_ptr<orv::UIAlertView> found;
    orv::webtest::waitFor([&] {
        orv::RunLoop::main().runUntilIdle();
        for (const auto& alert : orv::UIAlertView::visibleAlertViews())
            if (alert->message() == message) found = alert;
        return found != nullptr;
    });
    return found;
}

TEST_F(ReaderInputTest, AGuidePagesScriptDialogsAreAnsweredAndTheLinksStillFollowATap) {
    ASSERT_TRUE(openInstalled("101"));
    auto shown = page(0);
    shown->evaluateJavaScript("setTimeout(function () { alert('注意'); "
                              "document.title = 'c-' + confirm('继续？') + ' p-' + prompt('名字', 'x'); }, 0)",
                              {});
    auto alert = guideDialog("注意");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "本地网页") << "a page of this device's, not an untitled one";
    ASSERT_EQ(alert->numberOfButtons(), 1);
    ASSERT_TRUE(orv::DeviceInput::tapView(alert->buttons()[0]));
    auto confirm = guideDialog("继续？");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(orv::DeviceInput::tapView(confirm->buttons()[size_t(confirm->firstOtherButtonIndex())]));
    ASSERT_TRUE(orv::webtest::waitFor([&] {
        orv::RunLoop::main().runUntilIdle();
        return shown->title() == "c-true p-null";
    })) << shown->title();
    settle();
    EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());

    // A tap on the link to the food page follows it.
    pointerTap(elementCentre("to-food"));
    EXPECT_TRUE(spin([&] { return reader->scrollView()->curIndex() == 2; }, 20)) << reader->scrollView()->curIndex();
}

// A guide page that asks again after every answer holds no one: the second dialog offers to
// stop the page's dialogs, the page's asks are then answered unseen, and the back button
// leaves the guide; the next guide opened reads as before.
TEST_F(ReaderInputTest, AGuidePageThatAsksAgainAfterEveryAnswerIsLeftWithinTwoAnswers) {
    struct Loop {
        const char* name;
        const char* script;
        bool confirm;
        bool busy = true;  // the page's script never returns (nor lets its page draw)
    } loops[] = {
        {"an alert loop", "for (;;) { ask(); alert('x'); }", false},
        {"a confirm loop", "for (;;) { ask(); confirm('x'); }", true},
        {"an alert a timer arms again", "(function again() { ask(); alert('x'); setTimeout(again, 300); })()", false, false},
    };
    installGuide("101");
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        openReader("101");
        ASSERT_TRUE(pageState(0, 2));
        auto shown = page(0);
        // The title counts the asks (at most every 50 ms).
        shown->evaluateJavaScript(std::string("var asks = 0, told = 0;"
                                              "function ask() { ++asks; if (asks < 3 || Date.now() - told > 50) {"
                                              " told = Date.now(); document.title = 'asks ' + asks; } }"
                                              "setTimeout(function () {") +
                                      loop.script + "}, 0)",
                                  {});
        const auto asks = [&] {
            const std::string title = shown->title();
            return title.rfind("asks ", 0) == 0 ? std::atol(title.c_str() + 5) : 0L;
        };
        auto first = guideDialog("x");
        ASSERT_TRUE(first);
        ASSERT_EQ(first->numberOfButtons(), loop.confirm ? 2 : 1);
        ASSERT_TRUE(orv::DeviceInput::tapView(first->buttons()[0]));
        auto second = guideDialog("x");
        ASSERT_TRUE(second);
        ASSERT_NE(second, first);
        ASSERT_EQ(second->buttonTitleAtIndex(second->numberOfButtons() - 1), "不再显示此页的对话框");
        ASSERT_TRUE(orv::DeviceInput::tapView(second->buttons().back()));

        if (!loop.busy) {
            const long stoppedAt = asks();
            ASSERT_TRUE(orv::webtest::waitFor([&] {
                orv::RunLoop::main().runUntilIdle();
                return asks() >= stoppedAt + 3;
            })) << shown->title();
        }
        for (const auto& alert : orv::UIAlertView::visibleAlertViews()) EXPECT_NE(alert->message(), "x");
        orv::RunLoop::main().advance(0.3);  // the dialog has gone
        auto back = reader->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(back && back->customView());
        ASSERT_TRUE(orv::DeviceInput::tapView(back->customView()));
        settle();
        EXPECT_EQ(nav->topViewController(), root);
        shown.reset();
        reader.reset();
        settle();
    }
    // The guide's pages still load.
    openReader("101");
    EXPECT_TRUE(pageState(0, 2));
    EXPECT_TRUE(pageState(1, 2));
}

// Pages of one guide that each ask as they load (the page shown, then its neighbour as it
// loads behind it) ask as one screen: the second dialog offers to stop the reader's dialogs,
// whichever page asks and whatever kind; chosen, the back button leaves the guide, within two
// answers, also when back is tapped at once after each answer.
TEST_F(ReaderInputTest, GuidePagesThatEachAskAsTheyLoadAreLeftWithinTwoAnswers) {
    struct Row {
        const char* name;
        const char* first;   // what the first page asks as it loads
        const char* second;  // and the page beside it
        bool backAtOnce;
    } rows[] = {
        {"an alert on each page", "alert('x')", "alert('y')", false},
        {"a confirm, then an alert on the next page", "confirm('x')", "alert('y')", false},
        {"an alert on each page, back at once after each answer", "alert('x')", "alert('y')", true},
    };
    installGuide("101");
    const std::string overview = folder("101") + "/pkg/data/概览 overview.html";
    const std::string sights = folder("101") + "/pkg/data/pages/景点.html";
    const auto original = [](const std::string& path) { return orv::readFile(path).value_or(""); };
    const std::string pages[] = {original(overview), original(sights)};
    // The page as installed, asking as it loads.
    const auto asking = [](const std::string& path, const std::string& html, const std::string& ask) {
        const size_t end = html.rfind("</body>");
        ASSERT_NE(end, std::string::npos) << path;
        ASSERT_EQ(orv::writeFileAtomically(path, html.substr(0, end) + "<script>" + ask + "</script>" + html.substr(end)),
                  nullptr);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        asking(overview, pages[0], row.first);
        asking(sights, pages[1], row.second);
        settle(10);
        openReader("101");
        const auto tapBack = [&] {
            orv::RunLoop::main().advance(0.3);  // the answered dialog has gone
            auto back = reader->navigationItem()->leftBarButtonItem();
            ASSERT_TRUE(back && back->customView());
            ASSERT_TRUE(orv::DeviceInput::tapView(back->customView()));
            settle();
        };
        orv::webtest::answerDialogsUntilStopped({"x", "y"}, [&] { return nav->topViewController() != reader; },
                                                row.backAtOnce, tapBack);
        ASSERT_FALSE(HasFatalFailure());
        if (nav->topViewController() == reader) tapBack();
        EXPECT_EQ(nav->topViewController(), root);
        EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
        reader.reset();
        settle();
    }
}

TEST_F(ReaderInputTest, ALongPressOffersTheSelectionMenuAndItsThreeEntriesWork) {
    orv::app::ShareServicesInterface::setSharedServices(orv::account::KSVShare::sharedInstance());
    orv::account::KSVShare::sharedInstance()->connectMail();
    ASSERT_TRUE(openInstalled("101"));
    const auto& menu = orv::UIMenuController::sharedMenuController();
    auto pressText = [&] {
        orv::Rect r = page(0)->convertRectToView(page(0)->bounds(), nullptr);
        // The paragraph under the heading.
        EXPECT_TRUE(orv::DeviceInput::longPressAt(orv::Point{r.origin.x + 40, r.origin.y + 75}));
        return menu->isMenuVisible();
    };

    ASSERT_TRUE(pressText());
    std::vector<std::string> titles;
    for (const auto& b : menu->itemButtons()) titles.push_back(orv::DeviceInput::textOfView(*b));
    EXPECT_EQ(titles, (std::vector<std::string>{"复制攻略", "分享攻略", "纠错"}));
    // Over the page, the bubble clear of the status bar.
    EXPECT_GE(menu->menuFrame().origin.y, 20.0);
    // What the menu acts on is marked, line by line, over the pressed point, in the page's
    // scrolling content.
    const auto& marks = page(0)->selectionMarks();
    ASSERT_FALSE(marks.empty());
    bool covered = false;
    for (const auto& mark : marks) {
        EXPECT_EQ(mark->superview(), page(0)->scrollView());
        EXPECT_FALSE(mark->isUserInteractionEnabled());
        const orv::Rect onScreen = mark->convertRectToView(mark->bounds(), nullptr);
        const orv::Rect r = page(0)->convertRectToView(page(0)->bounds(), nullptr);
        covered = covered || orv::rectContainsPoint(onScreen, orv::Point{r.origin.x + 40, r.origin.y + 75});
    }
    EXPECT_TRUE(covered);
    // The menu going away (as a touch beside it makes it) takes the marks with it.
    menu->setMenuVisible(false);
    EXPECT_TRUE(page(0)->selectionMarks().empty());

    // The copy says so.
    ASSERT_TRUE(pressText());
    ASSERT_TRUE(orv::DeviceInput::tap("复制攻略"));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_TRUE(page(0)->selectionMarks().empty());
    auto copied = orv::UIPasteboard::generalPasteboard()->string();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->find("城市概况"), std::string::npos) << *copied;
    ASSERT_TRUE(reader->tip());
    EXPECT_EQ(reader->tip()->text(), "已复制");

    ASSERT_TRUE(pressText());
    ASSERT_TRUE(orv::DeviceInput::tap("分享攻略"));
    auto sheet = orv::ShareKit::shared().lastShareSheet();
    ASSERT_TRUE(sheet);
    std::string shared = (*sheet->content)["content"];
    EXPECT_EQ(shared.rfind(*copied, 0), 0u) << shared;
    EXPECT_NE(shared.find("-摘选自Kestrova#"), std::string::npos) << shared;
    ASSERT_TRUE(orv::DeviceInput::tap("取消"));
    settle();

    ASSERT_TRUE(pressText());
    ASSERT_TRUE(orv::DeviceInput::tap("纠错"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<VXRErrorCorrectViewController>(nav->topViewController()));

    orv::ShareKit::shared().reset();
    orv::account::KSVShareManager::sharedInstance().resetForTesting();
    orv::app::ShareServicesInterface::setSharedServices(nullptr);
}

TEST_F(ReaderInputTest, HiddenBarsLeaveTheWholeScreenToThePages) {
    installGuide("101");
    // A page long enough to scroll.
    std::string body;
    for (int i = 0; i < 80; ++i) body += "<p>第" + std::to_string(i) + "行：胡同里的早点铺。</p>";
    ASSERT_EQ(orv::writeFileAtomically(folder("101") + "/pkg/data/概览 overview.html",
                                       "<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>"),
              nullptr);
    openReader("101");
    ASSERT_TRUE(pageState(0, 2));
    ASSERT_TRUE(pageState(1, 2));
    ASSERT_TRUE(orv::webtest::waitFor([&] {
        orv::RunLoop::main().runUntilIdle();
        return page(0)->scrollView()->contentSize().height > 1000;
    }));
    const orv::Rect screen = reader->view()->convertRectToView(reader->view()->bounds(), nullptr);
    auto onScreen = [](const std::shared_ptr<KSVSectionWebView>& p) { return p->convertRectToView(p->bounds(), nullptr); };
    auto betweenBars = [&] {
        orv::Rect bar = nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), nullptr);
        orv::Rect bottom = reader->bottomView()->convertRectToView(reader->bottomView()->bounds(), nullptr);
        return orv::makeRect(screen.origin.x, bar.origin.y + bar.size.height, screen.size.width,
                             bottom.origin.y - bar.origin.y - bar.size.height);
    };
    const orv::Rect shown = betweenBars();
    EXPECT_EQ(onScreen(page(0)), shown);

    // Scrolling down the page hides the bars: the pages (this one and the next) fill the screen.
    clock += 1;
    pointer.press(orv::Point{160, 300}, clock);
    for (int i = 1; i <= 6; ++i) pointer.move(orv::Point{160, 300.0 - 20 * i}, clock += 0.02);
    pointer.release(orv::Point{160, 180}, clock += 0.5);
    settle();
    ASSERT_FALSE(reader->showMenu());
    EXPECT_EQ(onScreen(page(0)), screen);
    EXPECT_EQ(page(1)->bounds().size, screen.size);

    // Back up: the bars return and the pages lie between them again.
    clock += 1;
    pointer.press(orv::Point{160, 200}, clock);
    for (int i = 1; i <= 3; ++i) pointer.move(orv::Point{160, 200.0 + 20 * i}, clock += 0.02);
    pointer.release(orv::Point{160, 260}, clock += 0.5);
    settle();
    ASSERT_TRUE(reader->showMenu());
    EXPECT_EQ(onScreen(page(0)), shown);
    EXPECT_EQ(page(1)->bounds().size, shown.size);
}

}  // namespace

TEST_F(ReaderInputTest, TheGuidesWebsiteLinkOpensTheBrowserAboveTheReader) {
    ASSERT_TRUE(openInstalled("101"));
    reader->loadIndex(3);
    settle();
    ASSERT_TRUE(pageState(0, 2));
    ASSERT_EQ(reader->getCurTitle(), "交通？常见问题");
    pointerTap(elementCentre("web"));
    ASSERT_TRUE(spin([&] { return nav->topViewController() != reader; }, 20)) << "the tap on 官方网站 was lost";
    auto browser = std::dynamic_pointer_cast<orv::app::VXRBrowserController>(nav->topViewController());
    ASSERT_TRUE(browser) << nav->topViewController()->className();
    EXPECT_EQ(browser->url(), service.url("/"));
}
