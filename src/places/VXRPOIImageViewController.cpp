/*
 * Shows a place's photos in a full-screen horizontal pager, with a panel of thumbnails that is
 * pulled up over it. Loading the view builds both grids, registers for the model's replies and
 * sends the request; the reply passes through setItems to loadArr, which fills the two grids in
 * the same order. Taps and drags on the panel's handle end in setShowThumb, which moves the panel
 * and the pager together through setThumbHeight. Picking a thumbnail turns the pager to that photo
 * and lowers the panel. The place id has to be set before the view loads, because the request is
 * made from there.
 */
#include "places/VXRPOIImageViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "sdk/engine/KSVTask.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRLoadingView.h"

namespace orv::places {

namespace fr = orv::views;

namespace {
// Each grid registers its cell class and dequeues under the same identifier; the static casts on
// the dequeued cells rely on that.
constexpr const char* kPageCell = "ImageDetailViewCell";
constexpr const char* kThumbCell = "cellID";
// Height of the strip at the panel's top that takes taps and drags; the thumbnails start directly
// below it.
constexpr double kHandleHeight = 80;
constexpr double kPanelSeconds = 0.25;
constexpr uint32_t kAllAutoresizing =
    orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleWidth |
    orv::UIViewAutoresizingFlexibleRightMargin | orv::UIViewAutoresizingFlexibleTopMargin |
    orv::UIViewAutoresizingFlexibleHeight | orv::UIViewAutoresizingFlexibleBottomMargin;
// Both grids: one size of item, no header or footer, no scroll indicators.
void setUpFlow(orv::UICollectionView& grid, orv::UICollectionViewFlowLayout& layout, const orv::Size& item,
               orv::UICollectionViewScrollDirection direction, double spacing, double inset) {
    layout.setItemSize(item);
    layout.setScrollDirection(direction);
    // The same spacing goes to both directions. In the pager each page forms a line of its own, so
    // the line spacing is the gap between pages, and it has to be 0 for page n to start at exactly
    // n widths.
    layout.setMinimumInteritemSpacing(spacing);
    layout.setMinimumLineSpacing(spacing);
    layout.setHeaderReferenceSize(orv::Size{0, 0});
    layout.setFooterReferenceSize(orv::Size{0, 0});
    layout.setSectionInset(orv::EdgeInsets{inset, inset, inset, inset});
    grid.setShowsHorizontalScrollIndicator(false);
    grid.setShowsVerticalScrollIndicator(false);
}

}  // namespace

// ---- pager ----------------------------------------------------------------------------------

ImageDetailViewCell::ImageDetailViewCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    setBackgroundColor(orv::UIColor::blackColor());
    imageView_ = std::make_shared<orv::UIImageView>(contentView()->bounds());
    imageView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    // The whole photo is fitted into the page, and what it leaves free stays black; the thumbnails
    // crop instead.
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFit);
    contentView()->addSubview(imageView_);
}

void ImageDetailViewCell::loadImage(const std::string& imageUrl, const std::string& thumbUrl) {
    ORV_DCHECK_MAIN_THREAD();
    auto& cache = orv::ImageCache::sharedImageCache();
    const std::string key = orv::ImageCache::cacheKeyForURL(thumbUrl);
    // The preview is looked up on disk first and then in memory, without a request of its own. If
    // found, it stands in while the full photo loads; if not, the page shows a spinner.
    auto preview = thumbUrl.empty() ? nullptr : cache.imageFromDiskCache(key);
    if (!preview && !thumbUrl.empty()) preview = cache.imageFromMemoryCache(key);
    if (!preview) fr::addSubLoadingView(*this);
    std::weak_ptr<ImageDetailViewCell> weakSelf = std::static_pointer_cast<ImageDetailViewCell>(shared_from_this());
    fr::setImageWithURL(*imageView_, imageUrl, fr::uiImageOfWebImage(preview),
                        [weakSelf](const std::shared_ptr<orv::UIImage>&, const orv::ErrorPtr&, orv::ImageCacheType) {
                            // The spinner goes whether the load succeeded or failed, as the result
                            // is not looked at. The cell is held weakly because it may be gone
                            // before the load ends.
                            if (auto self = weakSelf.lock()) fr::removeSubLoadinView(*self);
                        });
}

ImageDetailView::ImageDetailView(const orv::Rect& frame, std::shared_ptr<orv::UICollectionViewFlowLayout> layout)
    : orv::UICollectionView(frame, layout) {
    // One item is as large as the pager itself, so paging stops on exactly one photo.
    setUpFlow(*this, *layout, frame.size, orv::UICollectionViewScrollDirection::Horizontal, 0, 0);
    setPagingEnabled(true);
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(orv::UIColor::blackColor());
    setAccessibilityLabel("图片");
    registerClassForCellWithReuseIdentifier<ImageDetailViewCell>(kPageCell);
}

std::shared_ptr<ImageDetailView> ImageDetailView::create(const orv::Rect& frame) {
    auto view = std::make_shared<ImageDetailView>(frame, std::make_shared<orv::UICollectionViewFlowLayout>());
    // The view is its own data source. It needs a shared pointer to itself for that, which does
    // not exist yet inside the constructor, so views are made through create.
    view->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(view));
    return view;
}

void ImageDetailView::setImages(std::vector<std::shared_ptr<ImageDetailViewItem>> images) {
    ORV_DCHECK_MAIN_THREAD();
    images_ = std::move(images);
    reloadData();
}

void ImageDetailView::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    if (!(frame == this->frame())) {
        if (auto flow = std::dynamic_pointer_cast<orv::UICollectionViewFlowLayout>(collectionViewLayout())) {
            // The item size follows the frame, or pages would stop matching the pager's width
            // after a resize. It is set without animation because the pager is also moved inside
            // the panel's animation, which would otherwise take the items along.
            orv::UIView::performWithoutAnimation([&] { flow->setItemSize(frame.size); });
        }
    }
    orv::UICollectionView::setFrame(frame);
}

int64_t ImageDetailView::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(images_.size());
}

std::shared_ptr<orv::UICollectionViewCell> ImageDetailView::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& view, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::static_pointer_cast<ImageDetailViewCell>(view.dequeueReusableCellWithReuseIdentifier(kPageCell, path));
    // Rows come from the count above, so they match images_ as long as a change of the list is
    // followed by a reload, as setImages does. A row past the end throws.
    const auto& item = images_.at(static_cast<size_t>(path.row));
    cell->loadImage(item->imageUrl, item->thumbUrl);
    return cell;
}

// ---- thumbnail grid -------------------------------------------------------------------------

ImageThumbCell::ImageThumbCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    // One point is left free on each side: a 77 by 77 cell holds a 75 by 75 picture.
    imageView_ = std::make_shared<orv::UIImageView>(orv::rectInset(contentView()->bounds(), 1, 1));
    imageView_->setAutoresizingMask(kAllAutoresizing);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(rgb(0xF3F3F3));
    imageView_->setImage(orv::UIImage::imageNamed("default_image"));
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    contentView()->addSubview(imageView_);
}

void ImageThumbCell::setImageURL(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    imageURL_ = url;
    // A reused cell still holds another row's photo, so it is dropped before the new load starts
    // from the default picture.
    imageView_->setImage(nullptr);
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    fr::setImageWithURL(*imageView_, url, orv::UIImage::imageNamed("default_image"));
}

// Marks the chosen thumbnail with four bars, each 2 thick, along the cell's inner edges. For a 77
// by 77 cell the lower bar starts at y 75 and the right one at x 75. Selecting a cell twice uses
// the same four bars again.
void ImageThumbCell::setSelected(bool selected) {
    ORV_DCHECK_MAIN_THREAD();
    if (selected) {
        if (selectViews_.empty()) {
            const double w = bounds().size.width, h = bounds().size.height;
            for (const orv::Rect& edge : {orv::makeRect(0, 0, w, 2), orv::makeRect(0, h - 2, w, 2),
                                          orv::makeRect(0, 0, 2, h), orv::makeRect(w - 2, 0, 2, h)})
                selectViews_.push_back(std::make_shared<orv::UIView>(edge));
        }
        for (const auto& edge : selectViews_) {
            edge->setBackgroundColor(rgb(0xF39C11));
            addSubview(edge);
        }
    } else {
        for (const auto& edge : selectViews_) edge->removeFromSuperview();
        // Emptied as well as removed, so the next selection measures the cell's bounds afresh.
        selectViews_.clear();
    }
    orv::UICollectionViewCell::setSelected(selected);
}

ImageThumbView::ImageThumbView(const orv::Rect& frame, std::shared_ptr<orv::UICollectionViewFlowLayout> layout)
    : orv::UICollectionView(frame, layout) {
    // At a width of 320 four thumbnails fill a row exactly: 4 x 77 for the items, 3 x 2 between
    // them and 2 x 3 at the sides make 320.
    setUpFlow(*this, *layout, orv::Size{77, 77}, orv::UICollectionViewScrollDirection::Vertical, 2, 3);
    setAccessibilityLabel("缩略图");
    registerClassForCellWithReuseIdentifier<ImageThumbCell>(kThumbCell);
}

std::shared_ptr<ImageThumbView> ImageThumbView::create(const orv::Rect& frame) {
    auto view = std::make_shared<ImageThumbView>(frame, std::make_shared<orv::UICollectionViewFlowLayout>());
    view->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(view));
    return view;
}

void ImageThumbView::setImageUrls(std::vector<std::string> urls) {
    ORV_DCHECK_MAIN_THREAD();
    imageUrls_ = std::move(urls);
    reloadData();
}

int64_t ImageThumbView::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(imageUrls_.size());
}

std::shared_ptr<orv::UICollectionViewCell> ImageThumbView::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& view, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The cast holds because this class is the one registered under the identifier.
    auto cell = std::static_pointer_cast<ImageThumbCell>(view.dequeueReusableCellWithReuseIdentifier(kThumbCell, path));
    cell->setImageURL(imageUrls_.at(static_cast<size_t>(path.row)));
    return cell;
}

// ---- the gallery ----------------------------------------------------------------------------

// The pager fills the whole view under the status bar: padded by the bar's height it would
// show its first photo that much lower than any photo picked from the thumbnails.
VXRPOIImageViewController::VXRPOIImageViewController() { setAutomaticallyAdjustsScrollViewInsets(false); }

VXRPOIImageViewController::~VXRPOIImageViewController() {
    // Registration happens in viewDidLoad, so a controller whose view was not loaded has nothing
    // to take back. The plain pointer is used because no shared pointer to an object can be had in
    // its destructor.
    if (observing_) store::ListPoiImagesModel::removeDataObserver(this);
}

std::shared_ptr<VXRPOIImageViewController> VXRPOIImageViewController::initWithPOIID(const std::string& poiID) {
    ORV_DCHECK_MAIN_THREAD();
    // Only stores the id and hides the navigation bar; the request is sent when the view loads.
    // The object must already have a shared owner, since it returns itself through
    // shared_from_this.
    poiID_ = poiID;
    app::setHiddenNavigationBar(*this, true);
    return std::static_pointer_cast<VXRPOIImageViewController>(shared_from_this());
}

double VXRPOIImageViewController::screenHeight() {
    // Taken from the view each time, so the panel's raised height follows a change of the view's
    // size.
    return view()->bounds().size.height;
}

bool VXRPOIImageViewController::raisedAfterPan(double velocityY, double distanceY, double height, bool raised) {
    // y grows downwards, so positive values mean lowering. A flick decides first, then the
    // distance, and a short slow drag leaves the panel as it was. With a height of 600, a slow
    // drag of 201 down lowers it and one of 150 keeps its state, while a release at speed -11
    // raises it even after 300 down.
    if (velocityY > 10) return false;
    if (velocityY < -10) return true;
    if (distanceY > height / 3) return false;
    if (distanceY < -height / 3) return true;
    return raised;
}

double VXRPOIImageViewController::clampedThumbHeight(double height, double screenHeight) {
    // The lower bound is applied last, so the handle's part stays in view even if the screen is
    // lower than that. On a screen of 600, a request for 900 gives 600 and one for -50 gives
    // kHandleShown.
    return std::max(kHandleShown, std::min(height, screenHeight));
}

void VXRPOIImageViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<VXRPOIImageViewController>(shared_from_this());
    const auto& root = view();
    const double W = root->bounds().size.width, H = root->bounds().size.height;
    root->setBackgroundColor(orv::UIColor::blackColor());

    imagesView_ = ImageDetailView::create(root->bounds());
    // Both grids report to this controller, which is why the delegate methods below compare the
    // view they are given.
    imagesView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    root->addSubview(imagesView_);

    auto shadow = namedImageView("pic_view_topshadow");
    shadow->setFrame(orv::makeRect(0, 0, W, 200));
    shadow->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    // The shadow lies above the pager, so it has to let touches through or swipes starting there
    // would be lost.
    shadow->setUserInteractionEnabled(false);
    root->addSubview(shadow);

    // The panel is as high as the whole view from the start, with all but its top kHandleShown
    // points below the lower edge. Raising it changes its position, not its size.
    dragPanel_ = std::make_shared<orv::UIView>(orv::makeRect(0, H - kHandleShown, W, H));
    dragPanel_->setAutoresizingMask(kAllAutoresizing);
    root->addSubview(dragPanel_);

    handle_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, W, kHandleHeight));
    handle_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin |
                                 orv::UIViewAutoresizingFlexibleWidth);
    handle_->setAccessibilityLabel("图片面板");
    // Both recognizers sit on the handle and not on the panel, so scrolling the thumbnails does
    // not drag the panel.
    auto tapRecognizer = std::make_shared<orv::UITapGestureRecognizer>();
    tapRecognizer->addTarget(self, &VXRPOIImageViewController::tap);
    orv::addGestureRecognizer(*handle_, tapRecognizer);
    auto panRecognizer = std::make_shared<orv::UIPanGestureRecognizer>();
    panRecognizer->addTarget(self, &VXRPOIImageViewController::panGest);
    orv::addGestureRecognizer(*handle_, panRecognizer);

    auto line = lineImageView(orv::makeRect(0, 76, W, 5), "pic_view_list_btn_bgline");
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleTopMargin |
                              orv::UIViewAutoresizingFlexibleRightMargin | orv::UIViewAutoresizingFlexibleWidth);
    handle_->addSubview(line);
    auto tab = namedImageView("pic_view_list_btn_bg");
    // The tab ends 8 points from the right edge and flush with the handle's bottom: one 30 high
    // would start at y 50.
    tab->setFrame(orv::makeRect(W - 8 - fr::frameWidth(tab), kHandleHeight - fr::frameHeight(tab), fr::frameWidth(tab),
                                fr::frameHeight(tab)));
    tab->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    // Touches on the tab and its arrow fall through to the handle, which has the recognizers.
    tab->setUserInteractionEnabled(false);
    arrowView_ = namedImageView("pic_view_list_btn_up");
    arrowView_->setCenter(orv::makePoint(fr::frameWidth(tab) / 2, 7));
    tab->addSubview(arrowView_);
    handle_->addSubview(tab);

    // The grid takes the rest of the panel: 520 points in a view of 600. When the panel is fully
    // raised, the grid's end meets the view's lower edge.
    thumbImagesView_ = ImageThumbView::create(orv::makeRect(0, kHandleHeight, W, H - kHandleHeight));
    thumbImagesView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleWidth |
                                          orv::UIViewAutoresizingFlexibleHeight);
    thumbImagesView_->setBackgroundColor(orv::UIColor::whiteColor());
    thumbImagesView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    dragPanel_->addSubview(thumbImagesView_);
    // The handle goes in after the grid so that it lies on top: its line runs from y 76 to 81, one
    // point into the grid, which starts at 80.
    dragPanel_->addSubview(handle_);
    // Brings the flag, the arrow and both positions into agreement. It touches the pager, the
    // panel and the arrow, so all three must have been made by now.
    setShowThumb(false);

    const orv::Size backSize = namedImageSize("icon_back_overpic");
    // The button is 18 wider and 22 higher than its icon, which enlarges the area that takes the
    // tap: an icon of 20 by 20 gives 38 by 42.
    backButton_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 20, backSize.width + 18, backSize.height + 22));
    backButton_->setImage(orv::UIImage::imageNamed("icon_back_overpic"), orv::UIControlStateNormal);
    backButton_->setAccessibilityLabel("返回");
    onTouchUpInside(backButton_, root.get(), [this] { backClick(); });
    root->addSubview(backButton_);

    // Registered before the request is sent, so that its reply finds an observer. The request also
    // brings the back button to the front, so the button has to exist first.
    store::ListPoiImagesModel::addDataObserver(std::static_pointer_cast<sdk::KSVDataObserver>(self));
    observing_ = true;
    requestPhotos();
}

void VXRPOIImageViewController::requestPhotos() {
    // The model holds nothing for the place yet: a spinner until the one reply, the way back
    // always within reach.
    const auto& root = view();
    // On a retry the failure of the last attempt is still over the page and has to make way for
    // the spinner.
    fr::removeSubErrorButton(*root);
    fr::addSubLoadingView(*root);
    root->bringSubviewToFront(backButton_.get());
    // A first page, always: asked as a next page, a second visit would start after the photos
    // the model kept from the first and show none.
    auto model = store::ListPoiImagesModel::managedModelInstance();
    // The result may be null when an equal request is already running; requestFinishedForTask
    // tells that case by the empty refreshTask_.
    refreshTask_ = model->requestRefresh(model->argParamsOfPoiId(poiID_));
}

void VXRPOIImageViewController::backClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto nav = navigationContext()) nav->popViewControllerAnimated(true);
}

void VXRPOIImageViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                                       const std::shared_ptr<sdk::KSVDataModel>&, const std::string& dataId,
                                                       int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                                       const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // An equal request already on its way takes ours in, and we get no task of our own: its
    // reply is ours then.
    const bool merged = !refreshTask_ && requestType == sdk::KSVDataRequestRefresh &&
                        dataId == store::ListPoiImagesModel::managedModelInstance()->dataIdOfPoiId(poiID_);
    // A reply is taken if it carries our own task or meets the merged case above. The null test
    // matters: a reply without a task would otherwise equal an empty refreshTask_ and pass as
    // ours.
    if (!merged && (!task || task != refreshTask_)) return;
    // An error counts as a failure even when the success flag is set.
    if (!success || error) return setItems(std::nullopt, error);
    Items photos;
    // Objects of other types are skipped. If no photo is left, the list is empty but present,
    // which setItems treats as a reply and not as a failure.
    for (const auto& object : itemArray)
        if (auto photo = std::dynamic_pointer_cast<store::PoiImageItem>(object)) photos.push_back(photo);
    setItems(photos);
}

void VXRPOIImageViewController::record(const std::optional<std::string>& point, const std::string& url, int32_t index) {
    // An empty address is recorded as none. The place is looked up by its id at the time of the
    // event.
    app::VXRClickHelper::event_open_poi_image_at_trigger(triggerAtPoint(point, nullptr),
                                                         store::CacheCenter::getPoiItem(poiID_),
                                                         url.empty() ? std::nullopt : std::optional<std::string>(url), index);
}

void VXRPOIImageViewController::setItems(const std::optional<Items>& items, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // items_ is left alone on a failure, so the display of the first photo is still counted when a
    // retry succeeds.
    if (!items) {
        // A failed request: no spinner for ever, but the failure with a retry over the page,
        // the back button still in front.
        const auto& root = view();
        fr::removeSubLoadinView(*root);
        // The button's block lives in this controller's own view; a strong pointer there would
        // keep the two alive through each other.
        std::weak_ptr<VXRPOIImageViewController> weak =
            std::static_pointer_cast<VXRPOIImageViewController>(shared_from_this());
        fr::addSubErrorButtonWithBlock(*root, [weak] {
            if (auto self = weak.lock()) self->requestPhotos();
        }, fr::failureTipOf(error));
        root->bringSubviewToFront(backButton_.get());
        return;
    }
    fr::removeSubErrorButton(*view());
    // The first photo's display counts once; an empty reply has no first photo to read.
    if (!items_) record(std::string("头图"), items->empty() ? std::string() : items->front()->url_origin(), 0);
    // Stored only after the check above, which takes an unset items_ as the sign of the first
    // reply. An empty reply sets it too.
    items_ = items;
    fr::removeSubLoadinView(*view());
    loadArr(*items);
}

void VXRPOIImageViewController::loadArr(const Items& items) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<ImageDetailViewItem>> pages;
    std::vector<std::string> thumbs;
    for (const auto& photo : items) {
        auto page = std::make_shared<ImageDetailViewItem>();
        page->imageUrl = photo->url_origin();
        page->thumbUrl = photo->url_preview();
        pages.push_back(page);
        thumbs.push_back(photo->url_origin());
    }
    imagesView_->setImages(std::move(pages));
    thumbImagesView_->setImageUrls(std::move(thumbs));
}

void VXRPOIImageViewController::setThumbHeight(double height) {
    ORV_DCHECK_MAIN_THREAD();
    const double W = view()->bounds().size.width, H = screenHeight();
    const double h = clampedThumbHeight(height, H);
    // A panel of height h has its top at H - h. If h is kHandleShown + 100, the panel lies 100
    // above its resting place and the pager's y is -50; at rest the pager's y is 0.
    dragPanel_->setFrame(orv::makeRect(0, H - h, W, H));
    // The photo rises by half of what the panel does.
    fr::setFrameY(imagesView_, (kHandleShown - h) / 2);
}

void VXRPOIImageViewController::setShowThumb(bool show) {
    ORV_DCHECK_MAIN_THREAD();
    // The flag is also the state from which the next tap toggles and the next drag measures, so it
    // changes here and not while a drag is under way.
    showThumb_ = show;
    if (show) {
        arrowView_->setTransform(orv::AffineTransform::makeRotation(M_PI));
        setThumbHeight(screenHeight());
        auto visible = imagesView_->indexPathsForVisibleItems();
        if (!visible.empty()) {
            // Two pages are visible while the pager is between photos. Sorting makes the choice
            // definite: the one with the lower index is marked and scrolled to the top of the
            // grid.
            std::sort(visible.begin(), visible.end());
            thumbImagesView_->selectItemAtIndexPath(visible.front(), false, orv::UICollectionViewScrollPositionTop);
        }
    } else {
        arrowView_->setTransform(orv::AffineTransform::identity());
        setThumbHeight(kHandleShown);
    }
}

void VXRPOIImageViewController::tap(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    // The other states are ignored, so one tap toggles the panel once.
    if (recognizer.state() != orv::UIGestureRecognizerState::Ended) return;
    orv::UIView::animateWithDuration(kPanelSeconds, [this] { setShowThumb(!showThumb_); });
}

void VXRPOIImageViewController::panGest(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    // Measured in the whole view and not in the handle, because the handle moves with the finger
    // and would hide the distance covered.
    const orv::Point location = recognizer.locationInView(view().get());
    switch (recognizer.state()) {
        case orv::UIGestureRecognizerState::Began:
            panStart_ = location;
            break;
        case orv::UIGestureRecognizerState::Changed:
            // The height starts from the resting height of the current state and grows as the
            // finger goes up. In a view of 600 with the panel raised, a drag from y 40 to y 240
            // gives 600 + 40 - 240 = 400. Going past either end is cut off in setThumbHeight.
            setThumbHeight((showThumb_ ? screenHeight() : kHandleShown) + panStart_.y - location.y);
            break;
        case orv::UIGestureRecognizerState::Ended:
        case orv::UIGestureRecognizerState::Cancelled:
        // An interrupted drag settles like a finished one, so the panel does not stay halfway.
        case orv::UIGestureRecognizerState::Failed: {
            auto* pan = dynamic_cast<orv::UIPanGestureRecognizer*>(&recognizer);
            // Without a pan recognizer the speed counts as 0 and the distance alone decides.
            const double velocity = pan ? pan->velocityInView(view().get()).y : 0;
            const bool raise = raisedAfterPan(velocity, location.y - panStart_.y, screenHeight(), showThumb_);
            orv::UIView::animateWithDuration(kPanelSeconds, [this, raise] { setShowThumb(raise); });
            break;
        }
        default:
            break;
    }
}

bool VXRPOIImageViewController::collectionViewShouldHighlightItemAtIndexPath(orv::UICollectionView& view,
                                                                             const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return &view != imagesView_.get();  // a page takes no tap
}

void VXRPOIImageViewController::collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& view,
                                                                       const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // Taps in the pager and those before the first reply are ignored.
    if (&view != thumbImagesView_.get() || !items_) return;
    const auto index = static_cast<size_t>(path.row);
    // Pages lie side by side without gaps, so photo 3 in a view 320 wide starts at x 960. The
    // pager jumps there at once while the panel slides down over it.
    imagesView_->setContentOffset(orv::Point{this->view()->bounds().size.width * static_cast<double>(index), 0}, false);
    orv::UIView::animateWithDuration(kPanelSeconds, [this] { setShowThumb(false); });
    // The check guards the lookup in items_; the pager has moved and the panel is closing by then
    // in either case.
    if (index < items_->size()) record(std::string("面板"), (*items_)[index]->url_origin(), static_cast<int32_t>(index));
}

}  // namespace orv::places
