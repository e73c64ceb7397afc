#pragma once
// The photo gallery of one place: on a black screen the place's photos one per page in a
// horizontal pager, and at the bottom a panel of which a 78-point handle shows; pulled up (or
// tapped) the panel covers the screen with a grid of thumbnails, and a thumbnail tap turns the
// pager to that photo and lowers the panel. The photos come in one request of the place-photo
// list; the gallery never asks for another page.
//
// ImageDetailView and ImageThumbView are grids with flow layouts, each its own data source;
// ImageDetailViewCell and ImageThumbCell are their cells. Make the grids with their create()
// functions (a grid must be shared to be its own data source).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIImageView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv { class UIButton; }
namespace orv::sdk { class KSVHttpTask; }
namespace orv::store { class PoiImageItem; }

namespace orv::places {

// The addresses of one photo.
class ImageDetailViewItem : public orv::Object {
    ORV_CLASS(ImageDetailViewItem, orv::Object)
public:
    std::string imageUrl;  // full size
    std::string thumbUrl;  // preview
};

// A page: the photo fitted on black.
class ImageDetailViewCell : public orv::UICollectionViewCell {
    ORV_CLASS(ImageDetailViewCell, orv::UICollectionViewCell)
public:
    explicit ImageDetailViewCell(const orv::Rect& frame);
    // The preview from the image cache stands in while the full size loads; without one a
    // spinner covers the page until the load ends.
    void loadImage(const std::string& imageUrl, const std::string& thumbUrl);
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<orv::UIImageView> imageView_;
};

class ImageDetailView : public orv::UICollectionView, public orv::UICollectionViewDataSource {
    ORV_CLASS(ImageDetailView, orv::UICollectionView)
public:
    ImageDetailView(const orv::Rect& frame, std::shared_ptr<orv::UICollectionViewFlowLayout> layout);
    static std::shared_ptr<ImageDetailView> create(const orv::Rect& frame);

    const std::vector<std::shared_ptr<ImageDetailViewItem>>& images() const { return images_; }
    void setImages(std::vector<std::shared_ptr<ImageDetailViewItem>> images);
    void loadImages(std::vector<std::shared_ptr<ImageDetailViewItem>> images) { setImages(std::move(images)); }
    // A page is always the view's own size.
    void setFrame(const orv::Rect& frame) override;

    int64_t numberOfSectionsInCollectionView(orv::UICollectionView&) override { return 1; }
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        orv::UICollectionView& view, const orv::NSIndexPath& path) override;

private:
    std::vector<std::shared_ptr<ImageDetailViewItem>> images_;
};

// A thumbnail, framed in orange while selected.
class ImageThumbCell : public orv::UICollectionViewCell {
    ORV_CLASS(ImageThumbCell, orv::UICollectionViewCell)
public:
    explicit ImageThumbCell(const orv::Rect& frame);
    void setImageURL(const std::string& url);
    void loadImage(const std::string& url) { setImageURL(url); }
    const std::string& imageURL() const { return imageURL_; }
    void setSelected(bool selected) override;
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    // The four border views while selected, else empty.
    const std::vector<std::shared_ptr<orv::UIView>>& selectViews() const { return selectViews_; }

private:
    std::string imageURL_;
    std::shared_ptr<orv::UIImageView> imageView_;
    std::vector<std::shared_ptr<orv::UIView>> selectViews_;
};

class ImageThumbView : public orv::UICollectionView, public orv::UICollectionViewDataSource {
    ORV_CLASS(ImageThumbView, orv::UICollectionView)
public:
    ImageThumbView(const orv::Rect& frame, std::shared_ptr<orv::UICollectionViewFlowLayout> layout);
    static std::shared_ptr<ImageThumbView> create(const orv::Rect& frame);

    const std::vector<std::string>& imageUrls() const { return imageUrls_; }
    void setImageUrls(std::vector<std::string> urls);

    int64_t numberOfSectionsInCollectionView(orv::UICollectionView&) override { return 1; }
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        orv::UICollectionView& view, const orv::NSIndexPath& path) override;

private:
    std::vector<std::string> imageUrls_;
};

class VXRPOIImageViewController : public app::VXRBaseViewController,
                                  public orv::UICollectionViewDelegate,
                                  public sdk::KSVDataObserver {
    ORV_CLASS(VXRPOIImageViewController, app::VXRBaseViewController)
public:
    using Items = std::vector<std::shared_ptr<store::PoiImageItem>>;
    static constexpr double kHandleShown = 78;

    VXRPOIImageViewController();
    ~VXRPOIImageViewController() override;
    // Keeps the place; the navigation bar hides.
    std::shared_ptr<VXRPOIImageViewController> initWithPOIID(const std::string& poiID);

    void viewDidLoad() override;
    void backClick();

    // A new photo list (nothing: the request failed, for `error`; the spinner gives way to a
    // retry that says so in the failure's words, and the photos shown before, if any, stay).
    void setItems(const std::optional<Items>& items, const orv::ErrorPtr& error = nullptr);
    const std::optional<Items>& items() const { return items_; }
    void loadArr(const Items& items);

    // The panel's shown height, kept within 78 and the screen's height; the pager rises by
    // half of what the panel does.
    void setThumbHeight(double height);
    void setShowThumb(bool show);
    bool showThumb() const { return showThumb_; }
    void tap(orv::UIGestureRecognizer& recognizer);
    void panGest(orv::UIGestureRecognizer& recognizer);
    // The panel's place after a drag let go at speed `velocityY` (points a second) having moved
    // `distanceY` (down is positive) on a screen `height` high: raised or not. A flick decides
    // by its direction; a slow drag by whether it went a third of the screen.
    static bool raisedAfterPan(double velocityY, double distanceY, double height, bool raised);
    static double clampedThumbHeight(double height, double screenHeight);

    bool collectionViewShouldHighlightItemAtIndexPath(orv::UICollectionView& view, const orv::NSIndexPath& path) override;
    void collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& view, const orv::NSIndexPath& path) override;
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    bool prefersStatusBarHidden() const override { return false; }
    int32_t preferredStatusBarStyle() const override { return 1; }  // light content
    int32_t preferredStatusBarUpdateAnimation() const override { return 1; }  // fade

    const std::string& poiID() const { return poiID_; }
    const std::shared_ptr<ImageDetailView>& imagesView() const { return imagesView_; }
    const std::shared_ptr<ImageThumbView>& thumbImagesView() const { return thumbImagesView_; }
    const std::shared_ptr<orv::UIView>& dragPanel() const { return dragPanel_; }
    const std::shared_ptr<orv::UIView>& handleView() const { return handle_; }
    const std::shared_ptr<orv::UIImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<orv::UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<sdk::KSVHttpTask>& refreshTask() const { return refreshTask_; }

private:
    double screenHeight();
    // The one photo request of the place, under the spinner.
    void requestPhotos();
    void record(const std::optional<std::string>& point, const std::string& url, int32_t index);

    std::string poiID_;
    std::optional<Items> items_;
    std::shared_ptr<ImageDetailView> imagesView_;
    std::shared_ptr<ImageThumbView> thumbImagesView_;
    std::shared_ptr<orv::UIView> dragPanel_;
    std::shared_ptr<orv::UIView> handle_;
    std::shared_ptr<orv::UIImageView> arrowView_;
    std::shared_ptr<orv::UIButton> backButton_;
    bool showThumb_ = false;
    bool observing_ = false;
    orv::Point panStart_;
    std::shared_ptr<sdk::KSVHttpTask> refreshTask_;
};

}  // namespace orv::places
