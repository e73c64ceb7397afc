/*
 * Runs the guide reader's screen: a pager holding the current page and its two neighbours as web
 * views, a catalog list over them and a bar at the bottom. Opening goes from loadBook, which finds
 * the book item on the device or asks the store, to setBookItem, which reads the chapters, and on
 * to loadIndex, which fills the pager. tryLoadWebView starts one page at a time and is called
 * again when a page finishes. A sideways pan moves the pages together and ends in turnPage, while
 * vertical scrolling shows or hides the bars through setShowMenu, which lays the pages out again.
 */
#include "guides/reader/VXRCityChapterViewController.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <cmath>

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlRouter.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/reader/VXRErrorCorrectViewController.h"
#include "views/VXRTel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "sdk/utils/UIApplicationShowNetwork.h"
#include "store/items/BookItem.h"
#include "store/models/ListModels.h"
#include "views/KSVImageBrowser.h"
#include "views/UIImageEffects.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewControllerBarButtonItem.h"
#include "views/VXRLoadingView.h"

namespace orv::guides {

namespace {

constexpr const char* kNetworkKey = "ChapterViewNetworkVisibleKey";
constexpr const char* kCityChapterTag = "VXRCityChapterViewController";
constexpr const char* kPageName = "攻略详情";
// Height of the bottom bar, width of its report button, and the navigation bar height getInset
// assumes when there is no such bar.
constexpr double kBarHeight = 44;
constexpr double kTurnSeconds = 0.3;
// Sideways speed, in points a second, beyond which a release counts as a flick even after a short
// pull.
constexpr double kFlickSpeed = 100;
constexpr double kCatalogSeconds = 0.4;
// The product's account on the social networks, named at the end of every share text.
constexpr const char* kAccountMention = "@OrviantaApp家族";
// The pan mode lives for the process, as one gesture at a time turns pages.
int32_t gPanMode = VXRCityChapterViewController::PanUndecided;

}  // namespace

// ---- bottom bar ------------------------------------------------------------------------------

VXRCityChapterBottomView::VXRCityChapterBottomView(const orv::Rect& frame) : orv::UIView(frame) {}

// Builds the bar from two buttons: the report button takes the last 44 points and the catalog
// button the rest, so 276 and 44 in a bar 320 wide. The tap handlers hold the bar weakly, because
// the bar owns the buttons and a strong capture would keep it alive for good.
std::shared_ptr<VXRCityChapterBottomView> VXRCityChapterBottomView::initWithFrame(const orv::Rect& frame) {
    auto bar = std::make_shared<VXRCityChapterBottomView>(frame);
    double w = frame.size.width, h = frame.size.height;
    std::weak_ptr<VXRCityChapterBottomView> weak = bar;

    bar->catalogButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    bar->catalogButton_->setFrame(orv::makeRect(0, 0, w - kBarHeight, h));
    bar->catalogButton_->setImage(orv::UIImage::imageNamed("icon_catalog"), orv::UIControlStateNormal);
    // Pushes the icon to the right end of the button by leaving a square as wide as the bar is
    // high: for 320 by 44 the left inset is 276 - 44 = 232.
    bar->catalogButton_->setImageEdgeInsets(orv::EdgeInsets{0, (w - kBarHeight) - h, 0, 0});
    bar->catalogButton_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleWidth |
                                             orv::UIViewAutoresizingFlexibleHeight);
    bar->catalogButton_->setAccessibilityLabel("目录");
    bar->catalogButton_->addTarget(orv::WeakReference(bar), [weak](const auto&, auto) {
        // The callback is looked up at the tap, so the screen can set it after the bar is made, as
        // viewDidLoad does.
        if (auto self = weak.lock(); self && self->onChapterClick) self->onChapterClick();
    }, orv::UIControlEventTouchUpInside);

    bar->reportButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    bar->reportButton_->setFrame(orv::makeRect(w - kBarHeight, 0, kBarHeight, h));
    bar->reportButton_->setImage(orv::UIImage::imageNamed("reportError"), orv::UIControlStateNormal);
    bar->reportButton_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleRightMargin | orv::UIViewAutoresizingFlexibleHeight);
    bar->reportButton_->setAccessibilityLabel("纠错");
    bar->reportButton_->addTarget(orv::WeakReference(bar), [weak](const auto&, auto) {
        if (auto self = weak.lock(); self && self->onReportClick) self->onReportClick();
    }, orv::UIControlEventTouchUpInside);

    auto line = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("line_bg"));
    line->setFrame(orv::makeRect(0, 0, w, 1));
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleBottomMargin);
    // A thin line on the report button's left edge, 11 points short of the top and bottom of a 44
    // point bar, so 22 high.
    auto separator = std::make_shared<orv::UIView>(orv::makeRect(0, 11, 0.5, kBarHeight - 22));
    separator->setBackgroundColor(orv::UIColor::colorWithRGB(0xA4A4A4));
    separator->setAlpha(0.4);

    bar->addSubview(bar->catalogButton_);
    bar->addSubview(bar->reportButton_);
    bar->addSubview(line);
    bar->reportButton_->addSubview(separator);
    return bar;
}

// ---- screen ----------------------------------------------------------------------------------

int32_t VXRCityChapterViewController::panMode() { return gPanMode; }

VXRCityChapterViewController::VXRCityChapterViewController() = default;

// The last owner is gone by now, so shared_from_this cannot be used here, nor any method that
// calls it; the pages are reached through the pager directly.
VXRCityChapterViewController::~VXRCityChapterViewController() {
    // No page may call back into a screen that is gone.
    if (scrollView_) {
        for (const auto& page : {scrollView_->curPage(), scrollView_->nextPage(), scrollView_->prevPage()})
            if (auto web = std::dynamic_pointer_cast<KSVSectionWebView>(page)) web->stopAndClear();
    }
    orv::sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, kNetworkKey);
}

std::shared_ptr<VXRCityChapterViewController> VXRCityChapterViewController::initWithBookID(const Text& bookID,
                                                                                          const Text& title) {
    ORV_DCHECK_MAIN_THREAD();
    // An absent value is passed on as a default Json, so the initialiser can tell it from an empty
    // text.
    auto arg = [](const Text& t) { return t ? orv::Json(*t) : orv::Json(); };
    return app::VXRCallInitialiser(*this, "initWithBookID:title:", app::VXRInitArguments{arg(bookID), arg(title)});
}

std::shared_ptr<VXRCityChapterViewController> VXRCityChapterViewController::setUpWithBookID(const Text& bookID,
                                                                                           const Text& title) {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    // An absent id becomes "", which viewWillAppear answers with an alert instead of a load.
    bookID_ = bookID.value_or("");
    if (title) setTitle(*title);
    std::weak_ptr<VXRCityChapterViewController> weak = self;
    orv::views::setBarButtonWithNormalImg(*this, "icon_share", std::nullopt, orv::WeakReference(self),
                                          [weak](const auto&, auto) { if (auto s = weak.lock()) s->shareClick(); }, 0);
    orv::views::setBarButtonWithNormalImg(*this, "icon_back", std::nullopt, orv::WeakReference(self),
                                          [weak](const auto&, auto) { if (auto s = weak.lock()) s->popClick(); }, 1);
    setShowMenu(true);
    return self;
}

// Space taken at the top and bottom of the view, without the bottom bar, which pageArea subtracts
// itself. With a navigation bar 44 high the top is 20 + 44 = 64.
orv::EdgeInsets VXRCityChapterViewController::getInset() const {
    ORV_DCHECK_MAIN_THREAD();
    double top = 20;
    if (auto nav = navigationController(); nav && nav->navigationBar()) top += nav->navigationBar()->frame().size.height;
    else top += kBarHeight;
    return orv::EdgeInsets{top, 0, bottomLayoutGuide().length, 0};
}

// The rectangle left for the pages between the bars. In a view of 320 by 568 with insets of 64 and
// 0, it starts at y = 64 and is 568 - 64 - 0 - 44 = 460 high. It depends on showMenu_, so
// layoutPageArea has to run after that changes.
orv::Rect VXRCityChapterViewController::pageArea() {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect b = view()->bounds();
    // With the bars hidden nothing covers the page: it fills the screen.
    if (!showMenu_) return b;
    orv::EdgeInsets inset = getInset();
    // A view smaller than its bars would give a negative height; it is held at 0.
    double height = std::max(0.0, b.size.height - inset.top - inset.bottom - kBarHeight);
    return orv::makeRect(0, inset.top, b.size.width, height);
}

// The order in which the views are added is their stacking order: the pager at the back, the
// catalog over it, and the bottom bar in front of both.
void VXRCityChapterViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    std::weak_ptr<VXRCityChapterViewController> weak = self;
    const auto& root = view();
    root->setClipsToBounds(true);
    orv::Rect bounds = root->bounds();

    // The engine draws a page at its view's size, and the page does not slide out from under
    // the bars as a scroll view's insets would have it: so the pages lie between the bars,
    // which would otherwise hide their first and last lines.
    scrollView_ = std::make_shared<orv::views::KSVBufferScrollView>(pageArea());
    scrollView_->setBackgroundColor(orv::UIColor::whiteColor());
    scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    scrollView_->setAccessibilityLabel("攻略页面");
    scrollView_->setDatasource(std::static_pointer_cast<orv::views::KSVBufferScrollViewDateSource>(self));
    root->addSubview(scrollView_);

    panGest_ = std::make_shared<orv::UIPanGestureRecognizer>();
    panGest_->addTarget(orv::WeakReference(self), [weak](orv::UIGestureRecognizer& r) {
        if (auto s = weak.lock()) s->panGestAction(r);
    });
    // As the delegate, the screen lets a page's own scrolling pan run beside this one until the
    // direction of the drag is known.
    panGest_->setDelegate(std::static_pointer_cast<orv::UIGestureRecognizerDelegate>(self));
    orv::addGestureRecognizer(*scrollView_, panGest_);

    catalogView_ = VXRCatalogView::initWithFrame(bounds);
    catalogView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    catalogView_->setContentInset(orv::EdgeInsets{64, 0, 0, 0});
    catalogView_->setDelegate(std::static_pointer_cast<VXRCatalogViewDelegate>(self));
    root->addSubview(catalogView_);
    // bottomView_ is not made yet at this point; setCatalogShow checks for that.
    setCatalogShow(false, 0, 0);

    bottomView_ = VXRCityChapterBottomView::initWithFrame(
        orv::makeRect(0, bounds.size.height - kBarHeight, bounds.size.width, kBarHeight));
    bottomView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    bottomView_->onReportClick = [weak] {
        // The trigger is made at the tap, so it carries the book item the screen has by then.
        if (auto s = weak.lock()) s->reportErrorWithClickTrigger(s->trigger("工具栏"));
    };
    bottomView_->onChapterClick = [weak] {
        if (auto s = weak.lock()) s->chapterBtnClick();
    };
    root->addSubview(bottomView_);
}

// Shows the bars and lays out at every appearance, but opens the book at the first one alone:
// coming back from a pushed screen keeps the page being read.
void VXRCityChapterViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    setShowMenu(true);
    // setShowMenu returns early when the bars are already shown, so the layout is asked for here
    // as well.
    viewDidLayoutSubviews();
    if (appeared_) return;
    // Set before the id is checked, so the alert for an empty id is not shown again at a later
    // appearance.
    appeared_ = true;
    if (bookID_.empty()) {
        std::weak_ptr<VXRCityChapterViewController> weak =
            std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
        auto alert = orv::UIAlertView::initWithTitle("错误", "书籍ID错误", {}, std::string("返回"));
        alert->setClickedHandler([weak](orv::UIAlertView&, int64_t) {
            if (auto s = weak.lock(); s && s->navigationController()) s->navigationController()->popViewControllerAnimated(true);
        });
        alert->show();
        return;
    }
    loadBook(bookID_);
}

void VXRCityChapterViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // A page may still be loading when another screen covers this one; the indicator would
    // otherwise stay on over that screen.
    orv::sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, kNetworkKey);
}

void VXRCityChapterViewController::viewDidLayoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    layoutPageArea();
}

// Moves the pager to pageArea() and takes the pages along. It is called from layout passes,
// appearances and bar changes, so an unchanged area returns at once.
void VXRCityChapterViewController::layoutPageArea() {
    if (!scrollView_) return;
    const orv::Rect from = scrollView_->frame(), to = pageArea();
    if (from == to) return;
    // Setting an offset below can call scrollViewDidScroll. The flag makes that method ignore it,
    // or the move could switch the bars and start another layout from inside this one.
    layingOutPages_ = true;
    scrollView_->setFrame(to);
    // The pages beside the current one keep their size on their own: all three take the new
    // one, and the text being read stays where it is on the screen as the page's top moves.
    const double w = to.size.width, shift = to.origin.y - from.origin.y;
    pagesAround([&](const std::shared_ptr<KSVSectionWebView>& page) {
        // The sign of the distance from the pager's centre tells which side a page is on. At an
        // unchanged width of 320, pages centred at 160, 480 and -160 give 0, 320 and -320, and are
        // placed in the middle, to the right and to the left.
        const double dx = page->center().x - from.size.width / 2;
        page->setBounds(orv::makeRect(0, 0, w, to.size.height));
        setView(*page, dx == 0 ? 0 : dx > 0 ? w : -w);
        if (const auto& scroll = page->scrollView(); scroll && shift != 0) {
            orv::Point offset = scroll->contentOffset();
            const orv::Point lo = scroll->minimumContentOffset(), hi = scroll->maximumContentOffset();
            // Hiding the bars moves the top from 64 to 0, so shift is -64 and an offset of 200
            // becomes 136. A line at 250 in the content was at 250 - 200 + 64 = 114 on the screen
            // and is at 250 - 136 + 0 = 114 afterwards. The inner max keeps the upper bound from
            // falling below the lower one, which std::clamp does not allow.
            offset.y = std::clamp(offset.y + shift, lo.y, std::max(lo.y, hi.y));
            scroll->setContentOffset(offset);
        }
    });
    layingOutPages_ = false;
}

// Visits the current page, then the next, then the previous, skipping empty places in the pager.
// tryLoadWebView depends on this order. The list holds its own references, so a page stays alive
// through its call even if the callback changes the pager.
void VXRCityChapterViewController::pagesAround(
    const std::function<void(const std::shared_ptr<KSVSectionWebView>&)>& each) const {
    if (!scrollView_) return;
    for (const auto& page : {scrollView_->curPage(), scrollView_->nextPage(), scrollView_->prevPage()})
        if (auto web = std::dynamic_pointer_cast<KSVSectionWebView>(page)) each(web);
}

std::shared_ptr<app::VXRClickTrigger> VXRCityChapterViewController::trigger(const std::optional<std::string>& point) const {
    return triggerAtPoint(point, bookItem_);
}

// ---- opening ---------------------------------------------------------------------------------

void VXRCityChapterViewController::loadBook(const std::string& bookID) {
    ORV_DCHECK_MAIN_THREAD();
    auto list = DownloadBookModel::defaultModel();
    // An installed guide needs no store request: its item comes from the download list and
    // setBookItem runs before this method returns. For another guide the loading view stays up
    // until the store answers.
    if (list->bookStatus(bookID) == BookStatusInstalled) {
        setBookItem(list->getBookItem(bookID));
        return;
    }
    setState(StateLoading);
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    orv::store::ListBookModel::managedModelInstance()->requestListByIds(
        {bookID}, [weak](const auto&, const auto& items, const orv::ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            // An error, an empty answer and a first item of another type all fall through to the
            // error state, whose button calls loadBook again.
            if (!error && items && !items->empty()) {
                if (auto book = std::dynamic_pointer_cast<orv::store::BookItem>(items->front())) {
                    self->setBookItem(book);
                    return;
                }
            }
            self->setState(StateError);
        });
}

// Keeps the loading view and the error button from showing together: entering one state removes
// the view of the other, and any further state removes both. The bottom bar is visible in
// StateRead alone, since its buttons need a guide that opened.
void VXRCityChapterViewController::setState(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    state_ = state;
    auto& root = *view();
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    switch (state) {
        case StateLoading:
            orv::views::removeSubErrorButton(root);
            orv::views::addSubLoadingViewUseVXRStyle(root);
            break;
        case StateError:
            orv::views::removeSubLoadinView(root);
            orv::views::addSubErrorButtonWithBlock(root, [weak] {
                if (auto s = weak.lock()) s->loadBook(s->bookID_);
            });
            break;
        default:
            orv::views::removeSubLoadinView(root);
            orv::views::removeSubErrorButton(root);
            break;
    }
    if (bottomView_) bottomView_->setHidden(state != StateRead);
}

void VXRCityChapterViewController::setBookItem(const std::shared_ptr<orv::store::BookItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // Taken before bookItem_ is replaced. A retry after a guide without pages comes through here
    // again, and the opening events below must go out once.
    bool first = !bookItem_;
    bookItem_ = item;
    if (item && !item->title().empty()) setTitle(item->title());
    // A new manager for each load, because a second loadBookID on the same one would append to its
    // lists and double the pages.
    chapters_ = std::make_shared<VXRChapterItemManager>();
    chapters_->loadBookID(bookID_);
    std::vector<std::string> titles;
    // A row without a title still gets an empty text: the row number is used as the page number in
    // VXRCatalogView_didSelectIndex, so leaving one out would shift the rows after it.
    for (const auto& entry : chapters_->catalog()) titles.push_back(entry->title.value_or(""));
    catalogView_->setTitles(std::move(titles));
    setCatalogShow(false, 0, 0);
    // A guide without a page to show (a package refused for its size, a catalog that does not
    // read, none online) says it failed, with the retry of any failed opening, instead of
    // showing a blank page.
    setState(chapters_->pages().empty() ? StateError : StateRead);
    // The data source methods read chapters_, so the new manager has to be filled before the pager
    // is asked to load.
    loadIndex(static_cast<int32_t>(index_));
    if (first) {
        app::VXRClickHelper::event_book_at_trigger(triggerPrevious(), bookItem_);
        // getCurTitle looks at the pager's current page, so this event comes after loadIndex.
        app::VXRClickHelper::event_book_chapter_read_at_trigger(trigger(std::nullopt), bookItem_, getCurTitle(), "首次");
    }
}

void VXRCityChapterViewController::loadIndex(int32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // The order matters: the pager must hold its pages before tryLoadWebView can choose one, and
    // curPageDidChange sets the network indicator from the state the current page has after that.
    scrollView_->loadIndex(index);
    tryLoadWebView();
    curPageDidChange();
}

// ---- pages -----------------------------------------------------------------------------------

int32_t VXRCityChapterViewController::KSVBufferScorllViewNumberOfPage(orv::views::KSVBufferScrollView&) {
    ORV_DCHECK_MAIN_THREAD();
    // Until setBookItem has made the manager, the pager is told there are no pages.
    return chapters_ ? static_cast<int32_t>(chapters_->pages().size()) : 0;
}

std::shared_ptr<orv::UIView> VXRCityChapterViewController::KSVBufferScrollView_pageAtIndex(
    orv::views::KSVBufferScrollView& pager, int32_t i) {
    ORV_DCHECK_MAIN_THREAD();
    double w = pager.bounds().size.width;
    // The place is relative to the current index: with page 5 current and a width of 320, page 6
    // starts at x = 320 and page 4 at x = -320.
    orv::Rect frame = orv::makeRect((i - pager.curIndex()) * w, 0, w, pager.bounds().size.height);
    // The index is used unchecked, so it must be below the count given to the pager. value_or
    // returns a temporary, which the const reference keeps alive until the method ends.
    const std::string& file = chapters_->pages()[static_cast<size_t>(i)]->file.value_or("");
    // A file of an installed guide's package shares the engine's process for local files and
    // opens without starting one; a web page of its catalog keeps a process of its own.
    const bool packageFile = chapters_->isLocal() && VXRUrl::URLWithString(file).scheme().empty();
    auto page = KSVSectionWebView::initWithFrame(
        frame, packageFile ? orv::UIWebViewProcess::LocalFiles : orv::UIWebViewProcess::Own);
    auto self = std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    if (page->scrollView()) page->scrollView()->setBackgroundColor(orv::UIColor::whiteColor());
    page->setBackgroundColor(orv::UIColor::whiteColor());
    page->setKSVDelegate(std::static_pointer_cast<KSVSectionWebViewDelegate>(self));
    page->setScalesPageToFit(true);

    std::string url = file;
    // KSVSectionView_willOpenUnkonwUrl reads this folder back to decide whether a link to a file
    // may turn the page.
    if (chapters_->isLocal()) page->setConfinedFolder(chapters_->packageRoot());
    if (packageFile) url = file.empty() ? "" : KSVFileURLForPath(file);
    // The address is only handed over here. The load starts when tryLoadWebView picks the page,
    // which keeps the neighbours from loading at the same time as the current page.
    page->setDelayLoadRequest(url);
    if (page->scrollView()) page->scrollView()->setDelegate(std::static_pointer_cast<orv::UIScrollViewDelegate>(self));
    setView(*page, frame.origin.x);
    return page;
}

// Centres a page dx points from the middle of the pager: at a width of 320, dx = -320 puts the
// centre at -160, just out of sight on the left. The mask follows the side: a page at 0 resizes
// with the pager, one on the right keeps its distance to the right edge, and one on the left its
// distance to the left edge. During a pan the current page has a side's mask too, until it is back
// at 0.
void VXRCityChapterViewController::setView(orv::UIView& page, double dx) {
    orv::Rect b = scrollView_->bounds();
    page.setCenter(orv::makePoint(b.size.width / 2 + dx, b.size.height / 2));
    uint32_t mask = dx == 0   ? orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight
                    : dx > 0 ? orv::UIViewAutoresizingFlexibleLeftMargin
                             : orv::UIViewAutoresizingFlexibleRightMargin;
    page.setAutoresizingMask(mask);
}

std::shared_ptr<KSVSectionWebView> VXRCityChapterViewController::curPage() const {
    ORV_DCHECK_MAIN_THREAD();
    return scrollView_ ? std::dynamic_pointer_cast<KSVSectionWebView>(scrollView_->curPage()) : nullptr;
}

void VXRCityChapterViewController::tryLoadWebView() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<KSVSectionWebView>> window;
    pagesAround([&](const auto& page) { window.push_back(page); });
    // One load at a time: while a page of the window is at state 1, nothing is started. The finish
    // of that page calls this method again.
    for (const auto& page : window)
        if (page->state() == 1) return;
    // The window keeps the order of pagesAround, so the current page goes first. With the current
    // page at 2 and both neighbours at 0, the next page is started now and the previous one when
    // that has finished.
    for (const auto& page : window)
        if (page->state() == 0) {
            page->loadRequest();
            return;
        }
}

void VXRCityChapterViewController::curPageDidChange() {
    ORV_DCHECK_MAIN_THREAD();
    updateTitle();
    auto page = curPage();
    // On while the current page is at any state but 2, and off when there is no page.
    orv::sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(page && page->state() != 2, kNetworkKey);
}

void VXRCityChapterViewController::updateTitle() {
    ORV_DCHECK_MAIN_THREAD();
    // Gives the catalog the index of the page now current and closes it without animation, so a
    // list left open does not stay over a new page.
    setCatalogShow(false, scrollView_->curIndex(), 0);
}

std::shared_ptr<VXRChapterItem> VXRCityChapterViewController::curChapterItem() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!chapters_ || !scrollView_) return nullptr;
    // A negative index would turn into a very large size_t, so the one comparison below refuses
    // both ends.
    auto i = static_cast<size_t>(scrollView_->curIndex());
    return i < chapters_->pages().size() ? chapters_->pages()[i] : nullptr;
}

VXRCityChapterViewController::Text VXRCityChapterViewController::getCurTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    // Climbs from the page through its parents to the first node with a title, so a hidden page
    // under the chapter "A" gives "A". At a root the weak parent locks to null and the loop ends
    // without a title.
    for (auto node = curChapterItem(); node; node = node->parentItem.lock())
        if (node->title) return node->title;
    return std::nullopt;
}

void VXRCityChapterViewController::KSVSectionViewFinishLoad(KSVSectionWebView& page) {
    ORV_DCHECK_MAIN_THREAD();
    if (&page == curPage().get()) {
        // The pages around it load once it shows: they share its page process, and would
        // hold its first picture back.
        std::weak_ptr<VXRCityChapterViewController> weak =
            std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
        page.refreshSnapshot([weak](bool) {
            if (auto self = weak.lock()) self->tryLoadWebView();
        });
    } else {
        // A neighbour is not on show, so the next waiting page can start without a snapshot first.
        tryLoadWebView();
    }
    // A neighbour that finishes must not switch the indicator off while the current page is still
    // loading.
    if (&page == curPage().get())
        orv::sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, kNetworkKey);
}

void VXRCityChapterViewController::KSVSectionViewLoadFailed(KSVSectionWebView& page) {
    ORV_DCHECK_MAIN_THREAD();
    auto button = orv::views::VXRRefreshButton::button();
    orv::Rect b = page.bounds();
    button->setCenter(orv::makePoint(b.size.width / 2, b.size.height / 2));
    button->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleBottomMargin);
    std::weak_ptr<KSVSectionWebView> weakPage = std::static_pointer_cast<KSVSectionWebView>(page.shared_from_this());
    std::weak_ptr<orv::UIButton> weakButton = button;
    // The button goes before the load starts, so a second failure adds one new button instead of
    // stacking them. The page owns the button and the button owns this handler, so strong captures
    // would form a cycle.
    button->addTarget(orv::WeakReference(button), [weakPage, weakButton](const auto&, auto) {
        if (auto b = weakButton.lock()) b->removeFromSuperview();
        if (auto p = weakPage.lock()) p->loadRequest();
    }, orv::UIControlEventTouchUpInside);
    page.addSubview(button);
}

// ---- turning ---------------------------------------------------------------------------------

void VXRCityChapterViewController::panGestAction(orv::UIGestureRecognizer& recognizer) {
    // panGest_ is the one recognizer given this action in viewDidLoad, so the cast holds.
    auto& pan = static_cast<orv::UIPanGestureRecognizer&>(recognizer);
    orv::UIView* root = view().get();
    switch (pan.state()) {
        case orv::UIGestureRecognizerState::Began:
            // The mode outlives the last gesture, so it is reset here; otherwise the direction of
            // the new drag would not be decided at all.
            gPanMode = PanUndecided;
            break;
        case orv::UIGestureRecognizerState::Changed: {
            orv::Point t = pan.translationInView(root);
            if (gPanMode == PanPaging) {
                onPanMoveWithPoint(t.x);
            } else if (gPanMode == PanUndecided) {
                // A move of less than 2 points both ways is too short to show a direction: (1.5,
                // 1) waits for the next event, (3, 1) goes on.
                if (std::fabs(t.x) < 2 && std::fabs(t.y) < 2) break;
                orv::Point v = pan.velocityInView(root);
                // Without a speed yet (moves of one instant), the way the finger went decides.
                bool sideways = (v.x == 0 && v.y == 0) ? std::fabs(t.x) > std::fabs(t.y) : std::fabs(v.x) > std::fabs(v.y);
                // The larger speed decides: (300, -120) turns pages and (80, 200) scrolls. Equal
                // speeds count as scrolling. Once chosen, the mode stays for the rest of the drag.
                if (sideways) {
                    // Ends the page's own scrolling pan, so the text does not move up or down
                    // while the pages slide sideways.
                    clearOtherPanGest(true);
                    gPanMode = PanPaging;
                    // The page moves away from a selection's menu.
                    if (auto menu = orv::UIMenuController::sharedMenuController(); menu->isMenuVisible()) {
                        menu->setMenuVisible(false);
                        if (auto page = curPage()) page->deselectString();
                    }
                    // The move that settled the direction is applied too, so the pages do not wait
                    // one event behind the finger.
                    onPanMoveWithPoint(t.x);
                } else {
                    clearOtherPanGest(false);
                    // Set before the recognizer is switched off below, so that a Cancelled event
                    // caused by it finds PanScrolling and moves no page.
                    gPanMode = PanScrolling;
                    // Switching a recognizer off and on drops its present gesture but leaves it
                    // ready for the next one. The rest of this drag belongs to the page's
                    // scrolling.
                    panGest_->setEnabled(false);
                    panGest_->setEnabled(true);
                }
            }
            break;
        }
        case orv::UIGestureRecognizerState::Ended:
        case orv::UIGestureRecognizerState::Cancelled:
        case orv::UIGestureRecognizerState::Failed: {
            if (gPanMode != PanPaging) break;
            double vx = pan.velocityInView(root).x, tx = pan.translationInView(root).x;
            double w = root->bounds().size.width;
            // s is the direction to turn, from two votes: the flick and a pull of more than a
            // third of the width. At a width of 320, a pull of 150 to the right votes -1, and a
            // flick back at -200 votes 1; the sum is 0 and the page slides back. When both agree s
            // is 2 or -2, which still turns one page.
            int s = vx > kFlickSpeed ? -1 : vx < -kFlickSpeed ? 1 : 0;
            if (tx > w / 3) s -= 1;
            else if (tx < -w / 3) s += 1;
            if (s >= 1) tryPageDown();
            else if (s <= -1) tryPageUp();
            else animatePan(0, {});
            break;
        }
        default:
            break;
    }
}

bool VXRCityChapterViewController::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    orv::UIGestureRecognizer& recognizer, orv::UIGestureRecognizer& other) {
    ORV_DCHECK_MAIN_THREAD();
    // Answers for the page-turning pan; for any other recognizer this screen grants nothing.
    if (&recognizer != panGest_.get()) return false;
    // A finger that rests long enough to select and then moves sideways still turns the page.
    bool selects = false;
    pagesAround([&](const std::shared_ptr<KSVSectionWebView>& page) { selects |= &other == page->selectGest().get(); });
    if (selects) return true;
    bool isPan = dynamic_cast<orv::UIPanGestureRecognizer*>(&other) != nullptr;
    // Other pans are let in because the direction of the drag is not known yet. They are
    // remembered so that clearOtherPanGest can end them if the drag turns out to be sideways.
    if (isPan) conflictPanGests_.push_back(std::static_pointer_cast<orv::UIGestureRecognizer>(other.shared_from_this()));
    return isPan;
}

// Settles the pans that were let in beside this one. With cancel they lose their present gesture;
// without it they are just forgotten and keep the drag. The list is emptied both ways, so the next
// gesture collects its own.
void VXRCityChapterViewController::clearOtherPanGest(bool cancel) {
    if (cancel)
        for (const auto& weak : conflictPanGests_)
            if (auto pan = weak.lock(); pan && pan->isEnabled()) {
                // A recognizer that was already off is passed over by the check above, as this
                // pair would leave it switched on.
                pan->setEnabled(false);
                pan->setEnabled(true);
            }
    conflictPanGests_.clear();
}

void VXRCityChapterViewController::onPanMoveWithPoint(double dx) {
    ORV_DCHECK_MAIN_THREAD();
    double w = view()->bounds().size.width;
    // With no page on that side the current one follows at half the distance, so a pull of 100 on
    // the first page moves it 50 and the reader feels the end.
    if ((dx < 0 && !scrollView_->nextPage()) || (dx > 0 && !scrollView_->prevPage())) dx /= 2;
    // dx is the distance from the pages' resting place, not from the last move, so repeated calls
    // do not add up. The neighbours stay one width away on their sides.
    if (auto p = scrollView_->curPage()) setView(*p, dx);
    if (auto p = scrollView_->nextPage()) setView(*p, dx + w);
    if (auto p = scrollView_->prevPage()) setView(*p, dx - w);
}

// Calls onPanMoveWithPoint inside the animation, so the pages slide as one: a target of 0 brings
// them back to rest, and a full width completes a turn. The completion flag is ignored, so `then`
// also runs after an animation that was cut short; it may be empty.
void VXRCityChapterViewController::animatePan(double target, std::function<void()> then) {
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    orv::UIView::animateWithDuration(
        kTurnSeconds, 0, orv::UIViewAnimationOptionCurveEaseOut,
        [weak, target] {
            if (auto s = weak.lock()) s->onPanMoveWithPoint(target);
        },
        [then = std::move(then)](bool) {
            if (then) then();
        });
}

void VXRCityChapterViewController::readEvent(const std::string& switchType, const std::optional<std::string>& point) {
    // Reports the title of the page current at the call, so callers turn the page first.
    app::VXRClickHelper::event_book_chapter_read_at_trigger(trigger(point), bookItem_, getCurTitle(), switchType);
}

void VXRCityChapterViewController::tryPageDown() {
    ORV_DCHECK_MAIN_THREAD();
    turnPage(true);
}
void VXRCityChapterViewController::tryPageUp() {
    ORV_DCHECK_MAIN_THREAD();
    turnPage(false);
}

void VXRCityChapterViewController::turnPage(bool forward) {
    // Decided once and captured below, so the slide and the step after it agree even if the pager
    // changes during the animation.
    bool can = forward ? scrollView_->canPageDown() : scrollView_->canPageUp();
    double w = view()->bounds().size.width;
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    // Going forward moves the pages left by one width, which brings in the next one from the
    // right. With nothing to turn to, the target is 0: the page returns to its place and a tip
    // follows.
    animatePan(can ? (forward ? -w : w) : 0, [weak, can, forward] {
        auto s = weak.lock();
        if (!s) return;
        if (can) {
            s->setShowMenu(true);
            // Has to come before pageDown, while curPage() is still the page being left; its
            // selection would otherwise remain.
            if (auto page = s->curPage()) page->deselectString();
            // The argument gives the direction: despite the method's name, false goes back a page.
            s->scrollView_->pageDown(forward);
            s->curPageDidChange();
            s->readEvent("横扫", std::string("nil"));
        } else {
            s->showTip(forward ? "最后一页" : "第一页");
        }
        // A turn can bring in a neighbour that has not been loaded, so the queue is started again.
        s->tryLoadWebView();
    });
}

void VXRCityChapterViewController::showTip(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect b = view()->bounds();
    tip_ = orv::views::showTip(*view(), text, orv::makeSize(8, 8), false, 1.0, 16,
                               orv::makePoint(b.size.width / 2, b.size.height / 2));
}

// ---- bars ------------------------------------------------------------------------------------

void VXRCityChapterViewController::setShowMenu(bool show) {
    ORV_DCHECK_MAIN_THREAD();
    if (show == showMenu_) return;
    // Set before layoutPageArea at the end, as pageArea reads it to choose between the full screen
    // and the space between the bars.
    showMenu_ = show;
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    orv::UIView::animateWithDuration(0.3, [weak, show] {
        auto s = weak.lock();
        if (!s) return;
        // The bars may not exist yet, as setUpWithBookID can call this before viewDidLoad. Alpha
        // is separate from the hidden flag setState uses, so a bottom bar hidden for its state
        // stays hidden here.
        if (s->bottomView_) s->bottomView_->setAlpha(show ? 1 : 0);
        if (s->catalogView_) s->catalogView_->setAlpha(show ? 1 : 0);
        s->setNeedsStatusBarAppearanceUpdate();
    });
    if (auto nav = navigationController()) nav->setNavigationBarHidden(!show, true);
    layoutPageArea();
}

void VXRCityChapterViewController::scrollViewWillBeginDragging(orv::UIScrollView&) {
    ORV_DCHECK_MAIN_THREAD();
    // The largest double means that no starting point is known; the next scroll under the finger
    // records its own offset as the start.
    scrollViewMoveOffset_ = std::numeric_limits<double>::max();
}

void VXRCityChapterViewController::scrollViewWillEndDragging(orv::UIScrollView&, orv::Point, orv::Point*) {
    ORV_DCHECK_MAIN_THREAD();
    scrollViewMoveOffset_ = std::numeric_limits<double>::max();
}

void VXRCityChapterViewController::scrollViewDidScroll(orv::UIScrollView& scroll) {
    ORV_DCHECK_MAIN_THREAD();
    // The page area's own moves of the offset are not the finger's.
    if (!scroll.isTracking() || layingOutPages_) return;
    double y = scroll.contentOffset().y;
    if (scrollViewMoveOffset_ == std::numeric_limits<double>::max()) scrollViewMoveOffset_ = y;
    // The bars change after more than 3 points from the recorded offset: from 200, an offset of
    // 196 shows them and 204 hides them, while 197 to 203 changes nothing, so a trembling finger
    // does not make them flicker.
    if (scrollViewMoveOffset_ > y + 3) {
        setShowMenu(true);
        // Read again instead of using y: setShowMenu may have moved this scroll view while laying
        // out the pages, and the old value would make that shift look like a movement of the
        // finger.
        scrollViewMoveOffset_ = scroll.contentOffset().y;
    } else if (scrollViewMoveOffset_ < y - 3) {
        setShowMenu(false);
        scrollViewMoveOffset_ = scroll.contentOffset().y;
    }
}

// ---- catalog ---------------------------------------------------------------------------------

void VXRCityChapterViewController::setCatalogShow(bool show, int64_t index, double animationTime) {
    ORV_DCHECK_MAIN_THREAD();
    // catalogView_ is used unchecked, so this may be called only after viewDidLoad has made it.
    catalogView_->setShow(show, index, animationTime);
    // The bottom bar is the opposite of the catalog: it fades out as the list comes in and returns
    // when the list goes. With an animation time of 0 it changes at once.
    double alpha = show ? 0 : 1;
    if (animationTime > 0) {
        std::weak_ptr<VXRCityChapterBottomView> bar = bottomView_;
        orv::UIView::animateWithDuration(animationTime, [bar, alpha] {
            if (auto b = bar.lock()) b->setAlpha(alpha);
        });
    } else if (bottomView_) {
        bottomView_->setAlpha(alpha);
    }
}

void VXRCityChapterViewController::chapterBtnClick() {
    ORV_DCHECK_MAIN_THREAD();
    setCatalogShow(!catalogView_->show(), scrollView_->curIndex(), kCatalogSeconds);
}

void VXRCityChapterViewController::VXRCatalogView_didSelectIndex(VXRCatalogView&, uint32_t index) {
    ORV_DCHECK_MAIN_THREAD();
    setCatalogShow(false, index, kCatalogSeconds);
    // The page is changed before the event is sent, so the event names the chapter that was
    // picked.
    loadIndex(static_cast<int32_t>(index));
    readEvent("目录", std::nullopt);
}

void VXRCityChapterViewController::popClick() {
    ORV_DCHECK_MAIN_THREAD();
    // With the catalog open, the back button closes it and stays on the screen; the next tap
    // leaves the guide.
    if (catalogView_ && catalogView_->show()) {
        setCatalogShow(false, scrollView_->curIndex(), kCatalogSeconds);
        return;
    }
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- links -----------------------------------------------------------------------------------

void VXRCityChapterViewController::pushScreen(const std::shared_ptr<orv::UIViewController>& screen,
                                              const std::shared_ptr<app::VXRClickTrigger>& how) {
    // Creating a screen can give null, so callers may pass the result on without a check of their
    // own.
    if (!screen) return;
    if (auto nav = navigationContext()) nav->pushViewControllerWithTrigger(how, screen, true);
}

void VXRCityChapterViewController::KSVSectionView_didOpenImage(KSVSectionWebView& page, const std::string& path,
                                                               const std::string& imageID, const orv::Rect& rect) {
    ORV_DCHECK_MAIN_THREAD();
    auto image = orv::UIImage::imageWithContentsOfFile(path);
    // Made with its gestures: without them no tap could close it.
    auto browser = orv::views::KSVImageBrowser::make(view()->bounds(), image);
    view()->addSubview(browser);
    // The picture is hidden in the page while the browser shows it, so it seems to move out of the
    // text instead of appearing twice. The callback below shows it again by the same id.
    page.hideImageByID(imageID);
    // rect is in the page's coordinates, while the browser lies in the screen's view.
    orv::Rect from = page.convertRectToView(rect, view().get());
    std::weak_ptr<KSVSectionWebView> weakPage = std::static_pointer_cast<KSVSectionWebView>(page.shared_from_this());
    std::weak_ptr<orv::views::KSVImageBrowser> weakBrowser = browser;
    // The callback removes the browser and puts the picture back. It holds the page and the
    // browser weakly, as either may be gone by then, but keeps the image itself, which the copy
    // left in the page needs.
    browser->showInRect(from, [weakPage, weakBrowser, imageID, image] {
        auto p = weakPage.lock();
        auto b = weakBrowser.lock();
        if (p) p->showImageByID(imageID);
        if (!b) return;
        // Worked out before the browser is removed, because converting between two views needs
        // both of them in the same window.
        orv::Rect landing = p && p->scrollView() && b->imageView()
                                ? b->imageView()->convertRectToView(b->imageView()->bounds(), p->scrollView().get())
                                : orv::Rect{};
        b->removeFromSuperview();
        if (!p || !p->scrollView()) return;
        // The picture seems to land back in the page.
        auto still = std::make_shared<orv::UIImageView>(image);
        still->setFrame(landing);
        // Added to the scroll view, so the copy moves with the text if the reader scrolls during
        // the half second it stays.
        p->scrollView()->addSubview(still);
        std::weak_ptr<orv::UIImageView> weakStill = still;
        orv::RunLoop::main().postDelayed(0.5, [weakStill] {
            if (auto s = weakStill.lock()) s->removeFromSuperview();
        });
    });
}

void VXRCityChapterViewController::KSVSectionView_didOpenPOI(KSVSectionWebView&, const std::string& poiID) {
    ORV_DCHECK_MAIN_THREAD();
    // Made by its class name, so this screen does not depend on that class directly. When nothing
    // is created the tap has no effect.
    auto screen = orv::ClassRegistry::create<app::VXRBaseViewController>("VXRPOIDetailViewController");
    if (!screen) return;
    // The object the initialiser returns is the one pushed, as it need not be the one it was
    // called on.
    auto made = app::VXRCallInitialiser(*screen, "initWithPOIID:BookID:FromPage:",
                                        app::VXRInitArguments{orv::Json(poiID), orv::Json(bookID_), orv::Json(kPageName)});
    pushScreen(made, trigger(std::nullopt));
}

void VXRCityChapterViewController::KSVSectionView_willOpenTelWithCCode(KSVSectionWebView&, const Text& cCode,
                                                                       const Text& aCode, const Text& number,
                                                                       const Text& ext) {
    ORV_DCHECK_MAIN_THREAD();
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    // Missing parts of the number are passed as empty texts. The event takes its parts from the
    // tel object the callback brings, not from the page, and is not sent without one.
    orv::views::VXRTelCenter::openTelWithCCode(
        cCode.value_or(""), aCode.value_or(""), number.value_or(""), ext.value_or(""),
        [weak](const std::shared_ptr<orv::views::VXRTel>& tel) {
            auto s = weak.lock();
            if (!s || !tel) return;
            app::VXRClickHelper::event_open_book_phone_at_trigger(s->trigger(std::nullopt), s->bookItem_, tel->cCode(),
                                                                  tel->aCode(), tel->number(), tel->ext());
        });
}

bool VXRCityChapterViewController::turnToFile(const std::string& path) {
    // Pages of an online catalog are addressed by URL, so a path on disk has nothing to match
    // there.
    if (!chapters_ || !chapters_->isLocal()) return false;
    const auto& pages = chapters_->pages();
    // Compares the texts exactly, so the path must be spelled as in the catalog. If two pages name
    // the same file, the first is opened. A page with an empty address was refused when the
    // catalog was read and is passed over.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->file && !pages[i]->file->empty() && *pages[i]->file == path) {
            loadIndex(static_cast<int32_t>(i));
            readEvent("链接", std::nullopt);
            return true;
        }
    return false;
}

void VXRCityChapterViewController::KSVSectionView_willOpenUnkonwUrl(KSVSectionWebView& page, const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    // The router sorts the link. A case that handles it returns; those that break, a refused link
    // or a file outside the guide, reach the log line at the end.
    const app::VXRUrlRouting routing = app::VXRUrlRouter::route(url);
    switch (routing.route) {
        case app::VXRUrlRoute::Screen:
        case app::VXRUrlRoute::Browser:
            if (auto nav = navigationContext()) nav->pushViewControllerWithURL(routing.url, trigger("章节浏览器"));
            return;
        case app::VXRUrlRoute::GuidePage: {
            // A link to another page of the same guide turns to it; nothing else of the disk opens.
            auto path = KSVPathOfFileURL(routing.url);
            // The link must name a file, the page must have a folder it is confined to, and the
            // file must lie inside that folder. The folder is set for installed guides alone, so a
            // file link in an online page fails the second test.
            if (path && !page.confinedFolder().empty() && orv::isInside(page.confinedFolder(), *path)) {
                // A file inside the folder that is no page of the catalog leaves the reader on the
                // present page.
                turnToFile(*path);
                return;
            }
            break;
        }
        case app::VXRUrlRoute::System:
        case app::VXRUrlRoute::AppStore:
            // Calls, mail, messages and store links go to the system (only a person's tap
            // reaches here).
            orv::UIApplication::sharedApplication()->openURL(routing.url);
            return;
        case app::VXRUrlRoute::Refused: break;
    }
    app::VXRUrlRouter::logNotOpened(routing, kCityChapterTag);
}

// ---- share and error report ------------------------------------------------------------------

std::string VXRCityChapterViewController::shareUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    // The slashes at the end of the configured host are cut off, since the path added below begins
    // with its own.
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMainHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/mobile/public/sharejump.php?share_type=1&id=" + bookID_;
}

std::string VXRCityChapterViewController::shareText() const {
    ORV_DCHECK_MAIN_THREAD();
    return "最近好想去旅游，我刚用#KestrovaOrvianta#客户端下载了#" + bookTitle() +
           "Orvianta# 靠谱又实用，各种推荐~ " + shareUrl() + "（分享自 " + kAccountMention + "）";
}

std::string VXRCityChapterViewController::bookTitle() const {
    // Until the book item has arrived, the title the screen was given is used.
    return bookItem_ ? bookItem_->title() : title();
}

// Common path for the toolbar and the long-press menu. point names the place of the tap, and is
// kept for the event sent when the share service reports back with its type, state and error; if
// the screen is gone by then, no event is sent.
void VXRCityChapterViewController::share(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                                         const std::optional<std::string>& imageUrl, const std::string& title,
                                         const std::string& point) {
    std::weak_ptr<VXRCityChapterViewController> weak =
        std::static_pointer_cast<VXRCityChapterViewController>(shared_from_this());
    app::ShareServicesInterface::sharedServices()->shareText(
        text, image, imageUrl, shareUrl(), title, std::static_pointer_cast<orv::UIViewController>(shared_from_this()),
        [weak, point](int32_t type, int32_t state, const std::optional<std::string>& error) {
            auto s = weak.lock();
            if (!s) return;
            app::VXRClickHelper::event_global_book_share_at_trigger(s->trigger(point), s->bookItem_, type, state, error);
        });
}

void VXRCityChapterViewController::shareClick() {
    ORV_DCHECK_MAIN_THREAD();
    // Left absent, not empty, when there is no book item or it has no cover.
    std::optional<std::string> cover;
    if (bookItem_ && !bookItem_->cover().empty()) cover = bookItem_->cover();
    share(shareText(), nullptr, cover, "分享", "工具栏");
}

void VXRCityChapterViewController::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image) {
    ORV_DCHECK_MAIN_THREAD();
    share(text, image, std::nullopt, "", "长按菜单");
}

void VXRCityChapterViewController::KSVSectionViewCopyAction(KSVSectionWebView&) {
    ORV_DCHECK_MAIN_THREAD();
    // The pasteboard is read back, so the tip appears only if something other than blanks was
    // copied.
    const auto& copied = orv::UIPasteboard::generalPasteboard()->string();
    if (copied && !orv::trimmed(*copied).empty()) showTip("已复制");
}

void VXRCityChapterViewController::KSVSectionView_didShareString(KSVSectionWebView&, const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    shareText(text + " -摘选自Kestrova#" + bookTitle() + "#，靠谱又实用，各种推荐！+" + shareUrl() + " （分享自" +
                  kAccountMention + "）",
              nullptr);
}

void VXRCityChapterViewController::KSVSectionView_didShareImage(KSVSectionWebView&,
                                                                const std::shared_ptr<orv::UIImage>& image) {
    ORV_DCHECK_MAIN_THREAD();
    shareText("-摘选自Kestrova#" + bookTitle() + "#，靠谱又实用，各种推荐！+" + shareUrl() + " （分享自" + kAccountMention +
                  "）",
              image);
}

void VXRCityChapterViewController::KSVSectionView_didClickReportErrorRect(KSVSectionWebView&, const orv::Rect&) {
    ORV_DCHECK_MAIN_THREAD();
    // The selected rectangle is not passed on: the report carries a picture of the whole screen.
    reportErrorWithClickTrigger(trigger("长按菜单"));
}

void VXRCityChapterViewController::reportErrorWithClickTrigger(const std::shared_ptr<app::VXRClickTrigger>& how) {
    ORV_DCHECK_MAIN_THREAD();
    // Taken before the report screen is pushed, so it shows the page being reported.
    auto picture = orv::views::saveImage(*view());
    // Without a book item the report uses the id the screen was opened with and an empty version.
    // The flag after the title is true unless the chapters came from an installed package, so it
    // is also true when there are no chapters yet.
    auto screen = std::make_shared<VXRErrorCorrectViewController>()->initWithBookId(
        bookItem_ ? bookItem_->id() : bookID_, bookItem_ ? bookItem_->ver() : std::string(), getCurTitle(),
        !(chapters_ && chapters_->isLocal()), picture);
    pushScreen(screen, how);
}

}  // namespace orv::guides
