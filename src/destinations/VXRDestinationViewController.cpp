/*
 * Runs the destination screen: a grid of six sections fed from one item, which comes first from
 * the cache and then from the service. viewWillAppear starts both loads, setItem takes in
 * whichever copy arrives, reloads the grid and asks for the weather, and the grid callbacks read
 * the current item whenever a cell or a size is needed. The want-to-go toggle has its own path: a
 * tap may lead through sign-in to an add or remove request, and favoriteRequest_ is both the
 * handle of that request and the sign that the toggle is busy. Replies from the network hold the
 * screen weakly, so a closed screen is not kept alive by them.
 */
#include "destinations/VXRDestinationViewController.h"

#include "platform/foundation/ThreadCheck.h"
#include "views/VXRLoadingView.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "destinations/DestinationViewSupport.h"
#include "destinations/VXRDestinationCells.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/ContentItems.h"
#include "store/items/MddItem.h"
#include "store/models/InstantModels.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"

namespace orv::destinations {

using orv::store::MddItem;
using orv::store::MddModuleItem;

namespace {

// The values are the section indexes of the grid, so their order is the order on screen. The
// layout functions, moduleAt and the index paths built below all rely on them.
enum Section : int64_t { Head = 0, Title = 1, PoiTitle = 2, Pois = 3, Modules = 4, Mdds = 5 };

// One presenter shared by all instances of the screen, empty until setSignInPresenter fills it. It
// is returned by reference so that the setter can assign to it.
VXRDestinationViewController::SignInPresenter& signInPresenter() {
    static VXRDestinationViewController::SignInPresenter presenter;
    return presenter;
}

// The class name doubles as the reuse identifier, and dequeue below asks for the same name. A new
// cell type must therefore be registered in viewDidLoad before the grid can hand it out.
template <class Cell>
void registerCell(orv::UICollectionView& grid) {
    grid.registerClassForCellWithReuseIdentifier<Cell>(Cell::staticClassName());
}

template <class Cell>
std::shared_ptr<Cell> dequeue(orv::UICollectionView& grid, const orv::NSIndexPath& path) {
    return std::dynamic_pointer_cast<Cell>(grid.dequeueReusableCellWithReuseIdentifier(Cell::staticClassName(), path));
}

// A list that is absent counts as an empty one.
size_t countOf(const MddItem::Modules& modules) { return modules ? modules->size() : 0; }

// What a failed wish says: a change this device could not keep was never sent, and says so in
// words of its own (with the disk's, where it refused the write); the network's words are for
// a request that failed.
std::string wishFailureTipOf(const orv::ErrorPtr& error, bool adding) {
    if (orv::store::VXRIsFavoriteNotKeptError(error))
        return views::failureTipOf(error, adding ? "加入想去列表失败" : "从想去列表中移除失败");
    return views::failureTipOf(error);
}

}  // namespace

// ---- section arithmetic ----------------------------------------------------------------------

int64_t VXRDestinationLayout::numberOfItems(int64_t section, const VXRDestinationSectionCounts& counts) {
    // The head and the two title cells are there even before an item has come, so the screen has
    // its shape while it loads. The title line over the hot places appears just when there are hot
    // places.
    switch (section) {
        case Head: return 1;
        case Title: return 2;
        case PoiTitle: return counts.pois > 0 ? 1 : 0;
        case Pois: return static_cast<int64_t>(counts.pois);
        case Modules: return static_cast<int64_t>(counts.modules);
        case Mdds: return static_cast<int64_t>(counts.mdds);
        default: return 0;
    }
}

orv::Size VXRDestinationLayout::itemSize(const orv::NSIndexPath& path, double width,
                                         const VXRDestinationSectionCounts& counts) {
    switch (path.section) {
        case Head: return {width, 180};
        // The title takes a fixed 256 points and the toggle the rest: 64 on a width of 320.
        case Title: return path.row == 0 ? orv::Size{256, 74} : orv::Size{width - 256, 74};
        case PoiTitle: return {width, 13};
        // The hot places share one row between the 10-point insets: four of them on a width of 320
        // get (320 - 20) / 4 = 75 each. The test for zero prevents a division by zero.
        case Pois: return counts.pois ? orv::Size{(width - 20) / static_cast<double>(counts.pois), 110} : orv::Size{};
        case Modules: {
            // Two modules to a row, and a last one without a neighbour takes the whole width. With
            // 5 modules on a width of 320, rows 0 to 3 are 160 wide and row 4 is 320.
            const bool lastOfOdd = counts.modules % 2 == 1 && static_cast<size_t>(path.row) + 1 == counts.modules;
            return {lastOfOdd ? width : width / 2, 61};
        }
        // Three tiles fill a width of 320 exactly: 10 + 3 * 98 + 2 * 3 + 10, using the insets and
        // the spacing below.
        case Mdds: return {98, 98};
        default: return {};
    }
}

// The order is top, left, bottom, right. The side insets of the hot places are the 20 points that
// itemSize subtracts, so the two must change together.
orv::EdgeInsets VXRDestinationLayout::insets(int64_t section) {
    if (section == Pois) return {0, 10, 0, 10};
    if (section == Mdds) return {0, 10, 10, 10};
    return {};
}

// Serves as line spacing and as spacing between items. It has to be 0 for the title, the hot
// places and the modules, whose widths add up to the full row: a gap would push the last tile onto
// the next line.
double VXRDestinationLayout::spacing(int64_t section) { return section == Mdds ? 3 : 0; }

// A zero size means no header. The condition matches the one under which the supplementary view
// callback returns a header.
orv::Size VXRDestinationLayout::headerSize(int64_t section, double width, const VXRDestinationSectionCounts& counts) {
    return section == Mdds && counts.mdds > 0 ? orv::Size{width, 45} : orv::Size{};
}

// ---- screen --------------------------------------------------------------------------------------

VXRDestinationViewController::~VXRDestinationViewController() {
    // The grid exists only once the view has loaded. It may be held elsewhere for longer than the
    // screen, so it is detached first and asks this object nothing more.
    if (scrollView_) {
        scrollView_->setDelegate({});
        scrollView_->setDataSource({});
    }
    // The completion holds the screen weakly, and a weak reference can no longer be locked at this
    // point, so a completion set off by the cancel does nothing here.
    if (favoriteRequest_) favoriteRequest_->cancel();
    favoriteRequest_.reset();
}

std::shared_ptr<VXRDestinationViewController> VXRDestinationViewController::initWithId(const Text& mddId,
                                                                                        const Text& title) {
    ORV_DCHECK_MAIN_THREAD();
    // The arguments travel as JSON to the operation that registerScreen defines under this name,
    // which ends in keepArguments. A missing text is passed as a JSON null, which keeps it apart
    // from an empty one.
    return app::VXRCallInitialiser(*this, "initWithId:title:", {mddId ? orv::Json(*mddId) : orv::Json(),
                                                               title ? orv::Json(*title) : orv::Json()});
}

std::shared_ptr<VXRDestinationViewController> VXRDestinationViewController::keepArguments(const Text& mddId,
                                                                                           const Text& title) {
    mddId_ = mddId;
    // A title given by the caller stands until setItem replaces it with the item's own name;
    // without one the title is left as it is.
    if (title) setTitle(*title);
    return std::static_pointer_cast<VXRDestinationViewController>(shared_from_this());
}

std::string VXRDestinationViewController::MddId() const {
    ORV_DCHECK_MAIN_THREAD();
    // A missing or empty id becomes "0", so the cache, the list request, the weather and the wish
    // list are all asked with the same non-empty key.
    return mddId_ && !mddId_->empty() ? *mddId_ : std::string("0");
}

// For callbacks that may outlive the screen: they lock this first and do nothing if the screen has
// gone. The screen must already be owned by a shared_ptr.
std::weak_ptr<VXRDestinationViewController> VXRDestinationViewController::weakSelf() {
    return std::static_pointer_cast<VXRDestinationViewController>(shared_from_this());
}

void VXRDestinationViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    view()->setBackgroundColor(orv::UIColor::whiteColor());
    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    // Zero defaults for the whole layout; the delegate methods below answer with the real values
    // of each section.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    layout->setHeaderReferenceSize({0, 0});
    layout->setFooterReferenceSize({0, 0});
    layout->setSectionInset({});
    scrollView_ = std::make_shared<orv::UICollectionView>(view()->bounds(), layout);
    scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    scrollView_->setBackgroundColor(orv::UIColor::clearColor());
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAccessibilityLabel("目的地页面");
    // The grid gets weak references to the screen as data source and delegate. The screen owns the
    // grid, so strong ones would form a cycle and neither would be released.
    auto self = std::static_pointer_cast<VXRDestinationViewController>(shared_from_this());
    scrollView_->setDataSource(std::weak_ptr<orv::UICollectionViewDataSource>(self));
    scrollView_->setDelegate(std::weak_ptr<orv::UICollectionViewDelegate>(self));
    registerCell<VXRDestinationHeadViewCell>(*scrollView_);
    registerCell<VXRDestinationTitleCell>(*scrollView_);
    registerCell<VXRDestinationTitleViewButtonCell>(*scrollView_);
    registerCell<VXRDestinationHotPoiTitleCell>(*scrollView_);
    registerCell<VXRDestinationHotPoiCell>(*scrollView_);
    registerCell<VXRDestinationCatalogCell>(*scrollView_);
    registerCell<VXRDestinationMddCell>(*scrollView_);
    scrollView_->registerClassForSupplementaryViewOfKind<VXRDestinationMddHeaderView>(
        orv::UICollectionElementKindSectionHeader, VXRDestinationMddHeaderView::staticClassName());
    view()->addSubview(scrollView_);
    // Comes after the registrations, because the reload may ask for cells. At this point item_ may
    // still be null, and the cells then show empty texts.
    scrollView_->reloadData();
    // The want-to-go toggle follows the wish list wherever it changes (another screen, a
    // refresh, sign-out).
    auto weak = weakSelf();
    orv::store::UserMddModel::defaultModel()->observeChanges(orv::WeakReference(self), [weak] {
        auto screen = weak.lock();
        // While a request runs the toggle stays busy. The completion of the request clears the
        // handle and refreshes the toggle itself, so the change is not lost.
        if (screen && !screen->favoriteRequest_) screen->setFavoriteState();
    });
}

void VXRDestinationViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // An animated push lays the stack out only once the move has ended; the grid starts under
    // the bar from its first frame on.
    adjustScrollViewInsetsIfNeeded();
    // Coming back from a screen pushed over this one asks nothing again.
    if (!isMovingToParentViewController() && !isBeingPresented()) return;
    // The order matters: the cached copy fills the screen at once, and whether item_ is set
    // decides how refreshData reports a failure, with a strip over the content or with a reload
    // button.
    loadCacheData();
    refreshData();
}

void VXRDestinationViewController::loadCacheData() {
    ORV_DCHECK_MAIN_THREAD();
    // Nothing in the cache leaves the screen as it is, and the reply of refreshData fills it.
    if (auto cached = orv::store::CacheCenter::getMddItem(MddId())) setItem(cached);
}

void VXRDestinationViewController::refreshData() {
    ORV_DCHECK_MAIN_THREAD();
    // Held weakly: a screen that was closed is not kept alive by its request, and a reply that
    // comes after it has gone fills nothing. (Completions run, and are released, on the main
    // thread only, a cancelled request's too.)
    auto weak = weakSelf();
    orv::store::ListMddModel::managedModelInstance()->requestListByIds(
        {MddId()}, [weak](const auto&, const std::optional<orv::store::ItemArray>& items, const orv::ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            // One id was asked for, so the first entry is the answer. An empty list, or an entry
            // of another type, is handled like a failed request.
            auto first = items && !items->empty() ? std::dynamic_pointer_cast<MddItem>(items->front()) : nullptr;
            if (first) {
                // Success takes down both signs of failure, the reload button and the strip. The
                // strip goes before setItem, so the grid has its full height again when it
                // reloads.
                if (const auto& root = self->viewIfLoaded()) views::removeSubErrorButton(*root);
                self->removeNetworkNotice();
                self->setItem(first);
            } else if (!self->item_ && self->viewIfLoaded()) {
                views::addSubErrorButtonWithBlock(*self->view(), [weak] {
                    if (auto screen = weak.lock()) screen->refreshData();
                }, views::failureTipOf(error));
            } else if (self->item_ && self->viewIfLoaded()) {
                // The copy stays, but it may be an older or slimmer one than the service's
                // (pictures, modules): say, for as long as it shows, that the rest needs the
                // network.
                self->showNetworkNotice(views::failureTipOf(error));
            }
        });
}

void VXRDestinationViewController::showNetworkNotice(const std::string& words) {
    ORV_DCHECK_MAIN_THREAD();
    constexpr double kHeight = 36;
    const orv::Rect bounds = view()->bounds();
    // The strip is created once and stays until removeNetworkNotice. Further failures change its
    // words alone, so the grid is not shortened a second time.
    if (!networkNotice_) {
        networkNotice_ = std::make_shared<orv::UIButton>(
            orv::makeRect(0, bounds.size.height - kHeight, bounds.size.width, kHeight));
        networkNotice_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth |
                                            orv::UIViewAutoresizingFlexibleTopMargin);
        networkNotice_->setBackgroundColor(orv::UIColor::colorWithRGB(0xFFF6E5));
        networkNotice_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(12));
        networkNotice_->setTitleColor(orv::UIColor::colorWithRGB(0xF39C11), orv::UIControlStateNormal);
        networkNotice_->setAccessibilityLabel("需要联网");
        auto weak = weakSelf();
        networkNotice_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto screen = weak.lock()) screen->refreshData();
        }, orv::UIControlEventTouchUpInside);
        view()->addSubview(networkNotice_);
        // The grid ends above the strip, so that its last row can still be scrolled into view.
        if (scrollView_) {
            orv::Rect grid = scrollView_->frame();
            // A grid 568 high becomes 532. The max keeps the height from going negative in a very
            // low view.
            grid.size.height = std::max(0.0, grid.size.height - kHeight);
            scrollView_->setFrame(grid);
        }
    }
    networkNotice_->setTitle(words + " 其余内容需要联网，点击重试", orv::UIControlStateNormal);
}

void VXRDestinationViewController::removeNetworkNotice() {
    ORV_DCHECK_MAIN_THREAD();
    // Without a strip the grid was not shortened, so there is no height to give back. This also
    // makes repeated calls harmless.
    if (!networkNotice_) return;
    // Read before the strip is released below; the grid gets this much back, 532 + 36 = 568.
    const double height = networkNotice_->frame().size.height;
    networkNotice_->removeFromSuperview();
    networkNotice_.reset();
    if (scrollView_) {
        orv::Rect grid = scrollView_->frame();
        grid.size.height += height;
        scrollView_->setFrame(grid);
    }
}

bool VXRDestinationViewController::showsLoadFailure() const {
    ORV_DCHECK_MAIN_THREAD();
    // viewIfLoaded does not load the view just to answer the question. The strip of
    // showNetworkNotice does not count as a load failure, since content is showing then.
    const auto& root = viewIfLoaded();
    return root && views::errReloadButton(*root) != nullptr;
}

void VXRDestinationViewController::setItem(const std::shared_ptr<MddItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // Must come before item_ is assigned: it reports the visit with the first item, so a cached
    // copy followed by the service's reply counts once.
    if (!item_ && item) app::VXRClickHelper::event_mdd_at_trigger(triggerPrevious(), item);
    // Compares the objects and not their contents. The service's reply reloads the grid if it is a
    // new object, even when it says the same as the cached copy.
    const bool changed = item != item_;
    item_ = item;
    // A null item is stored, but the title, the grid and the share button are left alone.
    if (!item_) return;
    setTitle(item_->name());
    if (changed && scrollView_) scrollView_->reloadData();

    // Added with the first item, since there is nothing to share before that. Later items find the
    // button in place, and shareClick reads item_ at the time of the tap.
    if (!navigationItem()->rightBarButtonItem()) {
        auto share = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 30, 30));
        share->setImage(orv::UIImage::imageNamed("icon_share"), orv::UIControlStateNormal);
        share->setAccessibilityLabel("分享");
        auto weak = weakSelf();
        share->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto screen = weak.lock()) screen->shareClick();
        }, orv::UIControlEventTouchUpInside);
        navigationItem()->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(share));
    }
    // Left out while a request runs, so that the busy look stays. The not-wanted look needs no
    // call here, because a toggle cell takes its state when the grid builds it.
    if (!favoriteRequest_ && orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin() &&
        orv::store::UserMddModel::defaultModel()->isFavorite(item_->id()))
        setFavoriteState();
    loadWeather();
}

void VXRDestinationViewController::loadWeather() {
    ORV_DCHECK_MAIN_THREAD();
    // Once a day has been kept it is not asked for again. A failed or unusable reply leaves
    // weatherItem_ empty, so the next setItem tries again.
    if (weatherItem_) return;
    auto weak = weakSelf();
    orv::store::InstantWeatherModel::requestRecentWeatherByMddId(
        MddId(), [weak](const auto&, const std::optional<orv::store::ItemArray>& days, const orv::ErrorPtr& error) {
            auto screen = weak.lock();
            // Weather is an extra: on an error or an empty list the strip simply stays hidden, and
            // the user is told nothing.
            if (!screen || error || !days || days->empty()) return;
            auto day = std::dynamic_pointer_cast<orv::store::WeatherItem>(days->front());
            // A day is used only if it has both temperatures; otherwise nothing is stored.
            if (hasBothTemperatures(day.get())) screen->setWeatherItem(day);
        });
}

void VXRDestinationViewController::setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day) {
    ORV_DCHECK_MAIN_THREAD();
    // Kept as well as shown, because the head cell may not exist now or may be built anew later;
    // the cell callback then applies the day from here.
    weatherItem_ = day;
    if (!scrollView_) return;
    // The grid returns null for a cell that is not on screen.
    if (auto head = std::dynamic_pointer_cast<VXRDestinationHeadViewCell>(
            scrollView_->cellForItemAtIndexPath(orv::NSIndexPath{Head, 0})))
        head->view()->setWeatherItem(day);
}

VXRDestinationSectionCounts VXRDestinationViewController::counts() const {
    // Counted afresh from item_ on each call, so the number of items, their sizes and the header
    // follow the same item. Without an item all counts are 0 and hasItem is false.
    VXRDestinationSectionCounts c;
    if (!item_) return c;
    c.hasItem = true;
    c.pois = countOf(item_->modules_poi());
    c.modules = countOf(item_->modules_else());
    c.mdds = countOf(item_->modules_mdd());
    return c;
}

// Returns null for a missing item, an index out of range or a section without modules, so callers
// need just one check. The three lists are picked by the same sections that numberOfItems counts.
std::shared_ptr<MddModuleItem> VXRDestinationViewController::moduleAt(int64_t section, int64_t index) const {
    if (!item_ || index < 0) return nullptr;
    MddItem::Modules modules;
    if (section == Pois) modules = item_->modules_poi();
    if (section == Modules) modules = item_->modules_else();
    if (section == Mdds) modules = item_->modules_mdd();
    // For a section other than the three above, modules is still null here. The index was checked
    // for being negative first, which makes the cast to size_t valid.
    if (!modules || static_cast<size_t>(index) >= modules->size()) return nullptr;
    return (*modules)[static_cast<size_t>(index)];
}

// ---- grid ----------------------------------------------------------------------------------------

int64_t VXRDestinationViewController::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRDestinationLayout::numberOfItems(section, counts());
}

std::shared_ptr<orv::UICollectionViewCell> VXRDestinationViewController::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& grid, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    switch (path.section) {
        case Head: {
            auto cell = dequeue<VXRDestinationHeadViewCell>(grid, path);
            orv::views::setImageWithURL(*cell->view()->imageView(), item_ ? Text(item_->img()) : std::nullopt);
            // A head cell that is dequeued again knows nothing of the weather, so the stored day
            // is applied to it once more.
            if (weatherItem_) cell->view()->setWeatherItem(weatherItem_);
            return cell;
        }
        case Title: {
            if (path.row == 0) {
                auto cell = dequeue<VXRDestinationTitleCell>(grid, path);
                // Before an item arrives the cell shows empty texts, and an empty count hides the
                // line under the title.
                cell->titleView()->setTitle(item_ ? item_->name() : "", item_ ? item_->p_mddname() : "",
                                            item_ ? item_->num_want_go() : "");
                return cell;
            }
            auto cell = dequeue<VXRDestinationTitleViewButtonCell>(grid, path);
            // The cell is passed in directly, so the toggle has its look before the grid gets it
            // back.
            setFavoriteStateForCell(cell);
            return cell;
        }
        case PoiTitle: return dequeue<VXRDestinationHotPoiTitleCell>(grid, path);
        case Pois: {
            auto cell = dequeue<VXRDestinationHotPoiCell>(grid, path);
            if (auto module = moduleAt(Pois, path.row)) {
                // The picture goes first and the caption second: setTitle of the tile picks the
                // replacement icon again once the new caption is known.
                cell->view()->setImageUrl(module->img());
                cell->view()->setTitle(module->title());
            }
            return cell;
        }
        case Modules: {
            auto cell = dequeue<VXRDestinationCatalogCell>(grid, path);
            if (auto module = moduleAt(Modules, path.row))
                cell->setTitle(module->title(), module->subtitle_prefix(), module->subtitle(), module->img());
            // Modules fill two columns from left to right, so even rows are the left column, and
            // rows 0 and 1 form the first line of the section.
            if (path.row % 2 == 0) cell->setShowSubline(true);
            if (path.row < 2) cell->setShowTopLine(true);
            return cell;
        }
        // The remaining section is Mdds, the sub-destinations.
        default: {
            auto cell = dequeue<VXRDestinationMddCell>(grid, path);
            if (auto module = moduleAt(Mdds, path.row)) {
                cell->view()->setImageUrl(module->img());
                cell->view()->setTitle(module->title());
            }
            return cell;
        }
    }
}

std::shared_ptr<orv::UICollectionReusableView> VXRDestinationViewController::collectionViewViewForSupplementaryElementOfKind(
    orv::UICollectionView& grid, const std::string& kind, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The same condition as in headerSize: a header is built just for the sub-destinations, and
    // just when there are some.
    if (kind != orv::UICollectionElementKindSectionHeader || path.section != Mdds || counts().mdds == 0) return nullptr;
    auto header = grid.dequeueReusableSupplementaryViewOfKind(kind, VXRDestinationMddHeaderView::staticClassName(), path);
    if (header) header->setBackgroundColor(orv::UIColor::whiteColor());
    return header;
}

std::optional<orv::Size> VXRDestinationViewController::collectionViewLayoutSizeForItemAtIndexPath(
    orv::UICollectionView&, orv::UICollectionViewLayout&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The sizes are worked out from the width of the screen's view and the current counts, so they
    // are right for the item that the next reload will show.
    return VXRDestinationLayout::itemSize(path, view()->bounds().size.width, counts());
}

std::optional<orv::EdgeInsets> VXRDestinationViewController::collectionViewLayoutInsetForSectionAtIndex(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRDestinationLayout::insets(section);
}

std::optional<double> VXRDestinationViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    // The gap between rows and the gap between tiles come from the same function, so the 3 points
    // of the sub-destinations apply in both directions.
    return VXRDestinationLayout::spacing(section);
}

std::optional<double> VXRDestinationViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRDestinationLayout::spacing(section);
}

std::optional<orv::Size> VXRDestinationViewController::collectionViewLayoutReferenceSizeForHeaderInSection(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRDestinationLayout::headerSize(section, view()->bounds().size.width, counts());
}

bool VXRDestinationViewController::canSelectByIndex(const orv::NSIndexPath& path) const {
    ORV_DCHECK_MAIN_THREAD();
    switch (path.section) {
        case Head:
        case PoiTitle: return false;
        // Of the two title cells just the toggle in row 1 reacts, and not before an item is there
        // or while a wish is being sent.
        case Title: return path.row == 1 && item_ && !favoriteRequest_;
        case Pois:
        case Modules:
        case Mdds: return true;
        default: return false;
    }
}

void VXRDestinationViewController::openModule(const std::shared_ptr<MddModuleItem>& module, const std::string& point) {
    auto nav = navigationContext();
    // moduleAt gives null for an index that no longer exists, and a screen outside a navigation
    // stack has no context; in both cases the tap opens nothing.
    if (!module || !nav) return;
    nav->pushViewControllerWithURL(module->url(), triggerAtPoint(point, item_));
}

void VXRDestinationViewController::collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& grid,
                                                                          const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    switch (path.section) {
        case Title:
            // Does not look at the row: canSelectByIndex answers true for row 1 of this section
            // alone. The request and the item are checked again here.
            if (!favoriteRequest_ && item_) {
                // Read once, before anything changes, so that the reported value and the action
                // agree: "0" goes with a removal and "1" with an add. The event goes out before
                // the request, whatever its outcome.
                const bool wanted = orv::store::UserMddModel::defaultModel()->isFavorite(MddId());
                app::VXRClickHelper::event_favorite_mdd_at_trigger(triggerAtPoint(std::nullopt, item_), item_,
                                                                   std::string(wanted ? "0" : "1"));
                if (wanted)
                    removeFavorite();
                else
                    addFavorite();
            }
            break;
        case Pois: openModule(moduleAt(Pois, path.row), "分类指南"); break;
        case Modules:
            // Unlike openModule, this names the trigger after the module's own title and reports a
            // click event. Event and opened page share the same trigger, and the event is sent
            // even if there is no navigation context.
            if (auto module = moduleAt(Modules, path.row)) {
                auto trigger = triggerAtPoint(module->title(), item_);
                app::VXRClickHelper::event_page_mdd_click_module_else_at_trigger(trigger, item_, module->title());
                if (auto nav = navigationContext()) nav->pushViewControllerWithURL(module->url(), trigger);
            }
            break;
        case Mdds: openModule(moduleAt(Mdds, path.row), "热门目的地"); break;
        default: break;
    }
    // Runs for each section, also where the tap did nothing, so that no cell stays highlighted.
    grid.deselectItemAtIndexPath(path, true);
}

// ---- want to go ------------------------------------------------------------------------------------

void VXRDestinationViewController::addFavorite() {
    ORV_DCHECK_MAIN_THREAD();
    // Without a login the sign-in screens come first, and the add follows if they report success.
    // No request exists in the meantime, so the toggle does not look busy while the user signs in.
    if (!orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) {
        if (!signInPresenter()) return;  // no sign-in screens in this build: as if closed
        auto weak = weakSelf();
        signInPresenter()(triggerAtPoint(std::nullopt, item_), [weak](bool signedIn) {
            auto screen = weak.lock();
            if (screen && signedIn) screen->requestAdd();
        });
        return;
    }
    requestAdd();
}

void VXRDestinationViewController::requestAdd() {
    // One request at a time: a second add (a sign-in that ends while another runs) waits for nothing.
    if (favoriteRequest_ || !item_) return;
    auto weak = weakSelf();
    // The handle is kept for two reasons: the destructor can cancel the request, and as long as it
    // is set the toggle shows busy and further taps are refused.
    favoriteRequest_ = orv::store::UserMddModel::defaultModel()->requestAdd(item_, [weak](bool success, const orv::ErrorPtr& error) {
        auto screen = weak.lock();
        if (!screen) return;
        // Must come before setFavoriteState at the end: with the handle still set, the toggle
        // would be drawn as busy again instead of taking its look from the wish list.
        screen->favoriteRequest_.reset();
        if (success) {
            screen->showTip("已成功加入想去列表");
            // The count moves on success alone; after a failure the number on screen is still
            // right.
            screen->setNumber(true);
        } else {
            screen->showTip(wishFailureTipOf(error, true));
        }
        screen->setFavoriteState();
    });
    // Called after favoriteRequest_ has been assigned, which is what turns the toggle busy.
    setFavoriteState();
}

void VXRDestinationViewController::removeFavorite() {
    ORV_DCHECK_MAIN_THREAD();
    // The same guard as in requestAdd, so an add and a removal cannot overlap.
    if (favoriteRequest_ || !item_) return;
    auto weak = weakSelf();
    favoriteRequest_ =
        orv::store::UserMddModel::defaultModel()->requestRemove(item_, [weak](bool success, const orv::ErrorPtr& error) {
            auto screen = weak.lock();
            if (!screen) return;
            // As in requestAdd, the handle is cleared before the toggle is refreshed.
            screen->favoriteRequest_.reset();
            if (success) {
                screen->setNumber(false);
                screen->showTip("已从想去列表中移除");
            } else {
                screen->showTip(wishFailureTipOf(error, false));
            }
            screen->setFavoriteState();
        });
    setFavoriteState();
}

void VXRDestinationViewController::setNumber(bool added) {
    ORV_DCHECK_MAIN_THREAD();
    // Nothing to adjust before the view has loaded or an item has come.
    if (!scrollView_ || !item_) return;
    auto cell = std::dynamic_pointer_cast<VXRDestinationTitleCell>(
        scrollView_->cellForItemAtIndexPath(orv::NSIndexPath{Title, 0}));
    // The title cell may be scrolled out of view; then there is no label to change and the call
    // does nothing.
    if (!cell) return;
    // Works from the count the label shows, not from the item: "12" becomes 13 after an add and 11
    // after a removal. The max stops at 0, and setTitle then hides the line but keeps the "0", so
    // a following add gives 1.
    const int32_t count = std::max(0, orv::intValue(cell->titleView()->number()) + (added ? 1 : -1));
    cell->titleView()->setTitle(item_->name(), item_->p_mddname(), std::to_string(count));
}

void VXRDestinationViewController::setFavoriteState() {
    ORV_DCHECK_MAIN_THREAD();
    if (!scrollView_) return;
    // A toggle that is off screen gives null, which the method called here accepts. It gets its
    // state when the grid builds the cell again.
    setFavoriteStateForCell(std::dynamic_pointer_cast<VXRDestinationTitleViewButtonCell>(
        scrollView_->cellForItemAtIndexPath(orv::NSIndexPath{Title, 1})));
}

void VXRDestinationViewController::setFavoriteStateForCell(const std::shared_ptr<VXRDestinationTitleViewButtonCell>& cell) {
    ORV_DCHECK_MAIN_THREAD();
    if (!cell) return;
    // A running request wins over the wish list, so the toggle does not jump to a state that is
    // not settled yet.
    if (favoriteRequest_)
        cell->view()->setStyle(VXRDestinationTitleViewButton::Busy);
    else
        cell->view()->setStyle(orv::store::UserMddModel::defaultModel()->isFavorite(MddId())
                                   ? VXRDestinationTitleViewButton::Wanted
                                   : VXRDestinationTitleViewButton::NotWanted);
}

void VXRDestinationViewController::showTip(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Rect frame = view()->frame();
    // The tip is centred in the view by taking half of its width and height.
    orv::views::showTip(*view(), text, {160, 44}, true, 0.5, 12, {frame.size.width / 2, frame.size.height / 2});
}

// ---- share -----------------------------------------------------------------------------------------

std::string VXRDestinationViewController::shareUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return {};
    // Slashes at the end of the configured host are dropped, because the path added below begins
    // with one. A host ending in "//" loses both.
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMobileHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/nb/public/sharejump.php?type=10&id=" + item_->id();
}

std::string VXRDestinationViewController::shareTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    return item_ ? "好想去" + item_->name() + "旅行，来看看OrviantaApp～" : std::string();
}

std::string VXRDestinationViewController::shareText() const {
    ORV_DCHECK_MAIN_THREAD();
    // Without an item the text is empty altogether, not a sentence with a gap where the name
    // belongs.
    if (!item_) return {};
    return "最近好想去" + item_->name() +
           "旅行，刚在Kestrova＃OrviantaApp＃找到了最详尽的吃喝玩乐攻略，自助游出行必备，感兴趣的也来看看呗。 " +
           shareUrl() + " （分享自 " + kShareAccountMention + "）";
}

void VXRDestinationViewController::shareClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    // Held strongly, unlike in the other callbacks: the screen stays alive until the share
    // services let go of the callback, so the outcome can still be reported with its trigger and
    // item.
    auto self = std::static_pointer_cast<VXRDestinationViewController>(shared_from_this());
    app::ShareServicesInterface::sharedServices()->shareText(
        shareText(), nullptr, item_->img(), shareUrl(), shareTitle(), self,
        [self](int32_t type, int32_t state, const std::optional<std::string>& error) {
            app::VXRClickHelper::event_mdd_share_at_trigger(self->triggerAtPoint(std::nullopt, self->item_),
                                                            self->item_, type, state, error);
        });
}

// ---- registration ----------------------------------------------------------------------------------

void VXRDestinationViewController::setSignInPresenter(SignInPresenter presenter) {
    // Applies to every instance of the screen. While no presenter is set, a tap on the toggle
    // without a login has no further effect than the click event.
    signInPresenter() = std::move(presenter);
}

// Has to run before initWithId is used, because that call looks up the operation defined here by
// its name.
void VXRDestinationViewController::registerScreen() {
    orv::registerClass<VXRDestinationViewController>();
    orv::defineInstanceOperation<VXRDestinationViewController, app::VXRInitOperation>(
        "initWithId:title:",
        [](VXRDestinationViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
            // The order is the one initWithId packs: the id first, then the title.
            return self.keepArguments(text(0), text(1));
        });
}

}  // namespace orv::destinations
