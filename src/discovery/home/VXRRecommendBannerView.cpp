/*
 * Shows advertisements as cycling pages with a strip below that marks the current page, and turns
 * the pages by a timer. Ads come first from the shared model and later from a refresh; both go
 * through setAdsData, which stops the timer, reloads the pager, resets the strip and starts the
 * timer again. Touches, drags and leaving the window stop the timer, and their counterparts
 * restart it through startAutoPaging. The timer flag, the off-screen flag and the paused flag
 * together decide whether paging runs. A tap on a page reaches the banner's delegate with the ad
 * and its index.
 */
#include "discovery/home/VXRRecommendBannerView.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "sdk/engine/KSVHttpTask.h"
#include "store/items/ContentItems.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kBannerRGB = 0xFBD497;
constexpr double kScreenWidth = 320;
// The pager fills y 0 to 124 and the strip 124 to 128.
constexpr double kPagerHeight = 124;
constexpr double kStripHeight = 4;
constexpr double kCursorAnimation = 0.4;
constexpr const char* kRoundIcon = "vxr_icon_round";

}  // namespace

// ---- AdsCanvasView ----------------------------------------------------------------------------

bool AdsCanvasView::beginTracking(const orv::Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    const bool tracks = orv::UIButton::beginTracking(point);
    // The delegate hears of the touch whether or not the button goes on tracking it, so automatic
    // paging stops as soon as a finger is down.
    if (auto d = delegate()) d->adsCanvasTouched(*this, true);
    return tracks;
}

void AdsCanvasView::endTracking(const orv::Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::endTracking(point);
    if (auto d = delegate()) d->adsCanvasTouched(*this, false);
}

// ---- BannerPageIndicatorView ------------------------------------------------------------------

BannerPageIndicatorView::BannerPageIndicatorView(const orv::Rect& frame) : orv::UIView(frame) {
    auto& style = views::VXRUIStyleConfig::sharedInstance();
    setBackgroundColor(*style.colorDFDFDF());
    cursorView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 0, frame.size.height));
    cursorView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight);
    cursorView_->setBackgroundColor(*style.colorFA9F00());
    addSubview(cursorView_);
}

// Must run again whenever the page count or the strip's width changes, because the cursor width is
// derived here. No pages hides the strip and returns before the division; a page out of range
// falls back to 0.
void BannerPageIndicatorView::resetInitialPage(uint32_t page, uint32_t totalPage) {
    ORV_DCHECK_MAIN_THREAD();
    totalPage_ = totalPage;
    if (totalPage == 0) {
        setHidden(true);
        return;
    }
    // The width is cut to whole points: 320 over 3 pages gives 106.
    cursorWidth_ = static_cast<uint32_t>(bounds().size.width / totalPage);
    orv::Rect cursor = cursorView_->frame();
    cursor.origin.x = 0;
    cursor.size.width = cursorWidth_;
    cursorView_->setFrame(cursor);
    currentPage_ = page < totalPage ? page : 0;
    moveCursor(false);
    setHidden(false);
}

void BannerPageIndicatorView::setCurrentPage(uint32_t page, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Repeated and out-of-range pages are ignored, so the scrolling callbacks can report the same
    // page more than once without starting another animation.
    if (page == currentPage_ || page >= totalPage_) return;
    currentPage_ = page;
    moveCursor(animated);
}

void BannerPageIndicatorView::moveCursor(bool animated) {
    const uint32_t page = currentPage_;
    orv::Rect cursor = cursorView_->frame();
    // The last page is aligned to the right edge to take up the points lost in rounding. With
    // three pages on 320 points the cursor stands at 0, 106 and 214 rather than 212.
    cursor.origin.x = page + 1 == totalPage_ ? bounds().size.width - cursorWidth_
                                             : static_cast<double>(cursorWidth_) * page;
    auto view = cursorView_;
    if (animated)
        orv::UIView::animateWithDuration(kCursorAnimation, [view, cursor] { view->setFrame(cursor); });
    else
        view->setFrame(cursor);
}

// ---- VXRRecommendBannerView -------------------------------------------------------------------

VXRRecommendBannerView::VXRRecommendBannerView(const orv::Rect& frame) : orv::UIView(frame) {}

VXRRecommendBannerView::~VXRRecommendBannerView() {
    // The timer, the model's observer list and the running request are all held outside the
    // banner, so each is released here.
    if (pagingTimer_ != 0) orv::RunLoop::main().cancel(pagingTimer_);
    store::ListAdvertiseModel::removeDataObserver(this);
    if (requestTask_) requestTask_->cancel();
}

std::shared_ptr<VXRRecommendBannerView> VXRRecommendBannerView::self() {
    return std::static_pointer_cast<VXRRecommendBannerView>(shared_from_this());
}

// The way to create a working banner: the constructor builds no subviews, and _bannerInit needs
// self(), which works only once a shared_ptr owns the object.
std::shared_ptr<VXRRecommendBannerView> VXRRecommendBannerView::initWithFrame(const orv::Rect& frame) {
    auto banner = std::make_shared<VXRRecommendBannerView>(frame);
    banner->_bannerInit();
    return banner;
}

void VXRRecommendBannerView::_bannerInit() {
    ORV_DCHECK_MAIN_THREAD();
    setBackgroundColor(orv::UIColor::colorWithRGB(kBannerRGB, 1));
    placeholder_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, kScreenWidth, kPagerHeight));
    placeholder_->setImage(orv::UIImage::imageNamed(kRoundIcon));
    placeholder_->setContentMode(orv::UIViewContentMode::Center);
    addSubview(placeholder_);
    pageScrollView_ = std::make_shared<views::KSVCyclePagingView>(orv::makeRect(0, 0, kScreenWidth, kPagerHeight));
    // A clear background lets the placeholder underneath show through while there are no pages.
    pageScrollView_->setBackgroundColor(orv::UIColor::clearColor());
    pageScrollView_->setDataSource(self());
    pageScrollView_->setDelegate(self());
    addSubview(pageScrollView_);
    indicatorView_ = std::make_shared<BannerPageIndicatorView>(orv::makeRect(0, kPagerHeight, kScreenWidth, kStripHeight));
    addSubview(indicatorView_);
    store::ListAdvertiseModel::addDataObserver(self());
    adsModel_ = store::ListAdvertiseModel::managedModelInstance();
    // Comes last because setAdsData uses the pager and the strip. It shows what the model returns
    // for its own data id, without waiting for a refresh; with no model the list is empty.
    setAdsData(std::make_shared<const store::ItemArray>(
        adsModel_ ? adsModel_->listModelItemForDataId(adsModel_->dataId()) : store::ItemArray{}));
}

void VXRRecommendBannerView::refresh() {
    ORV_DCHECK_MAIN_THREAD();
    if (!adsModel_) return;
    // Keeping only the newest task means that the result of an earlier refresh no longer matches
    // and is ignored.
    requestTask_ = adsModel_->requestRefresh(adsModel_->argParams());
}

void VXRRecommendBannerView::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                                    const std::shared_ptr<sdk::KSVDataModel>&, const std::string&,
                                                    int32_t, const sdk::KSVItemArray& itemArray, bool,
                                                    const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // The observer is registered with the model class, so results of requests made elsewhere are
    // filtered out by comparing tasks.
    if (!task || !requestTask_ || !task->isEqual(*requestTask_)) return;
    requestTask_ = nullptr;
    // An empty result, whatever its cause, leaves the present ads in place.
    if (itemArray.empty()) return;
    auto ads = std::make_shared<store::ItemArray>();
    for (const auto& object : itemArray)
        if (auto item = std::dynamic_pointer_cast<store::BaseItem>(object)) ads->push_back(item);
    if (!ads->empty()) setAdsData(ads);
}

void VXRRecommendBannerView::setAdsData(const AdsArray& ads) {
    ORV_DCHECK_MAIN_THREAD();
    // Passing the same array again is a no-op, so the position and timer are kept. Since source_
    // holds the array, its address cannot be reused by a new one. A null array does go on and
    // clears the banner.
    if (ads && ads == source_) return;
    source_ = ads;
    adsData_.clear();
    if (ads)
        for (const auto& item : *ads)
            if (auto ad = std::dynamic_pointer_cast<store::AdsItem>(item)) adsData_.push_back(ad);
    invalidateTimerPaging();
    // The reload follows the filling of adsData_, because the pager's data source methods answer
    // from it.
    pageScrollView_->reloadData();
    indicatorView_->resetInitialPage(0, static_cast<uint32_t>(adsData_.size()));
    startAutoPaging();
}

std::shared_ptr<orv::UIView> VXRRecommendBannerView::cyclePagingView_pageAtPageIndex(views::KSVCyclePagingView& pager,
                                                                                     uint32_t pageIndex) {
    ORV_DCHECK_MAIN_THREAD();
    auto page = std::make_shared<AdsCanvasView>(orv::makeRect(0, 0, pager.bounds().size.width,
                                                              pager.bounds().size.height));
    page->setDelegate(self());
    page->setAdjustsImageWhenHighlighted(false);
    page->setBackgroundColor(orv::UIColor::colorWithRGB(kBannerRGB, 1));
    page->setTag(static_cast<int32_t>(pageIndex) + AdsCanvasView::kTagBase);
    if (pageIndex < adsData_.size()) page->setAdsData(adsData_[pageIndex]);
    // The round icon is the foreground image and the ad's picture the background. Setting the icon
    // before the load starts lets the completion have the last word: it removes the icon on
    // success and puts it back on failure.
    page->setImage(orv::UIImage::imageNamed(kRoundIcon), orv::UIControlStateNormal);
    // The page may be gone when the picture arrives, so the completion must not keep it alive.
    std::weak_ptr<AdsCanvasView> weak = page;
    views::setBackgroundImageWithURL(
        *page, page->adsData() ? std::optional<std::string>(page->adsData()->img()) : std::nullopt,
        orv::UIControlStateNormal,
        [weak](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&, orv::ImageCacheType) {
            auto canvas = weak.lock();
            if (!canvas) return;
            canvas->setImage(image ? nullptr : orv::UIImage::imageNamed(kRoundIcon), orv::UIControlStateNormal);
        });
    page->addTarget(self(), &VXRRecommendBannerView::bannerClicked, orv::UIControlEventTouchUpInside);
    return page;
}

int32_t VXRRecommendBannerView::numberOfcyclePagingView(views::KSVCyclePagingView&) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int32_t>(adsData_.size());
}

void VXRRecommendBannerView::bannerClicked(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto canvas = std::dynamic_pointer_cast<AdsCanvasView>(sender);
    auto d = delegate();
    if (!canvas || !d) return;
    // Undoes the offset added when the page was made; the clamp below keeps a negative result from
    // turning into a huge unsigned index.
    const int32_t index = canvas->tag() - AdsCanvasView::kTagBase;
    d->recommendBannerViewSelectedBannerData(*this, canvas->adsData(), static_cast<uint32_t>(std::max(0, index)));
}

void VXRRecommendBannerView::startAutoPaging() {
    ORV_DCHECK_MAIN_THREAD();
    // Calling this repeatedly is harmless: one timer runs at a time, and fewer than two ads need
    // none. Off screen the wish is only noted, for didMoveToWindow to carry out.
    if (timerCounting_ || adsData_.size() < 2) return;
    if (offScreen_) {
        pagingPaused_ = true;
        return;
    }
    timerCounting_ = true;
    // Held weakly: the timer neither keeps the banner alive nor outlives it.
    std::weak_ptr<VXRRecommendBannerView> weak = self();
    auto& loop = orv::RunLoop::main();
    pagingTimer_ = loop.scheduleRepeating(kPagingInterval, [weak] {
        if (auto banner = weak.lock()) banner->fireNextPage();
    }, this);
}

// Also drops a noted wish to resume. New ads set while off screen therefore clear the paused flag
// here, and startAutoPaging sets it again if there are at least two.
void VXRRecommendBannerView::invalidateTimerPaging() {
    ORV_DCHECK_MAIN_THREAD();
    pagingPaused_ = false;
    if (!timerCounting_) return;
    timerCounting_ = false;
    orv::RunLoop::main().cancel(pagingTimer_);
    pagingTimer_ = 0;
}

void VXRRecommendBannerView::willMoveToWindow(orv::UIView* newWindow) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::willMoveToWindow(newWindow);
    // Only a real departure counts: moving straight to another window, or having no window yet,
    // changes nothing.
    if (newWindow || !window()) return;
    // Read before the timer is stopped, as invalidateTimerPaging clears both this flag and the
    // paused flag; the paused flag is then set last.
    const bool counting = timerCounting_;
    invalidateTimerPaging();
    offScreen_ = true;
    pagingPaused_ = counting;
}

void VXRRecommendBannerView::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::didMoveToWindow();
    if (!window() || !offScreen_) return;
    // Has to be cleared before startAutoPaging, which would otherwise just mark the banner as
    // paused again.
    offScreen_ = false;
    if (!pagingPaused_) return;
    pagingPaused_ = false;
    startAutoPaging();
}

void VXRRecommendBannerView::fireNextPage() {
    ORV_DCHECK_MAIN_THREAD();
    // The timer's turn is skipped while a finger is dragging, so the two do not compete for the
    // scroll position.
    if (pageScrollView_->scrollView()->isDragging()) return;
    const uint32_t count = static_cast<uint32_t>(adsData_.size());
    if (count == 0) return;
    const uint32_t current = pageScrollView_->currentPage();
    // Wraps at the end: with three ads the pages go 0, 1, 2, 0.
    const uint32_t next = current + 1 < count ? current + 1 : 0;
    pageScrollView_->scrollPageTo(next, true);
    indicatorView_->setCurrentPage(next, true);
}

void VXRRecommendBannerView::cyclePagingViewDidScroll(views::KSVCyclePagingView& pager) {
    ORV_DCHECK_MAIN_THREAD();
    // The timer's own animated scroll may arrive here too, so only a drag by the user stops the
    // timer.
    if (pager.scrollView()->isDragging()) invalidateTimerPaging();
}

void VXRRecommendBannerView::cyclePagingViewWillBeginDecelerating(views::KSVCyclePagingView& pager) {
    ORV_DCHECK_MAIN_THREAD();
    // Moves the strip as soon as the finger lets go; the end of the deceleration sets it again in
    // case the page has changed since.
    indicatorView_->setCurrentPage(pager.currentPage(), true);
}

void VXRRecommendBannerView::cyclePagingViewDidEndDecelerating(views::KSVCyclePagingView& pager) {
    ORV_DCHECK_MAIN_THREAD();
    indicatorView_->setCurrentPage(pager.currentPage(), true);
    startAutoPaging();
}

void VXRRecommendBannerView::cyclePagingViewDidEndDragging(views::KSVCyclePagingView& pager, bool decelerate) {
    ORV_DCHECK_MAIN_THREAD();
    // Without deceleration the end-of-deceleration step is run by hand, or the timer stopped by
    // the drag would not be restarted here.
    if (!decelerate) cyclePagingViewDidEndDecelerating(pager);
}

void VXRRecommendBannerView::adsCanvasTouched(AdsCanvasView&, bool touched) {
    ORV_DCHECK_MAIN_THREAD();
    if (touched) invalidateTimerPaging();
    else startAutoPaging();
}

}  // namespace orv::discovery
