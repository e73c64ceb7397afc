#pragma once
// The reusable map panel of place pins: a map filling the panel, a locate button at its lower
// left (the map then follows the user; with no position known an alert says so) and pins (VXRMapViewItem) whose images swap while
// selected. setItems frames all pins in one region that trims about a tenth at each edge and
// doubles the central extent; setSelectIndex selects a pin and centres it, zooming in to at
// most 0.3 degree; the delegate hears which pin the user (or the code) selected.
//
// VXRMapIconManager composes the pin images of a place type (background and type icon, in
// normal, hot and selected forms) and turns a place into a pin item. Images are composed on
// every request (nothing is cached) and pin views are made anew for every pin, as the panel
// always did; a panel holds a handful of pins.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "places/Namespace.h"
#include "platform/maps/MKMapView.h"

namespace orv::store { class PoiItem; }

namespace orv::places {

class VXRMapView;

class VXRMapViewItem : public orv::Object, public orv::MKAnnotation {
    ORV_CLASS(VXRMapViewItem, orv::Object)
public:
    const std::shared_ptr<orv::UIImage>& iconImage() const { return iconImage_; }
    void setIconImage(std::shared_ptr<orv::UIImage> image) { iconImage_ = std::move(image); }
    const std::shared_ptr<orv::UIImage>& selectedIconImage() const { return selectedIconImage_; }
    void setSelectedIconImage(std::shared_ptr<orv::UIImage> image) { selectedIconImage_ = std::move(image); }
    orv::CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(const orv::CLLocationCoordinate2D& c) { coordinate_ = c; }

private:
    std::shared_ptr<orv::UIImage> iconImage_;
    std::shared_ptr<orv::UIImage> selectedIconImage_;
    orv::CLLocationCoordinate2D coordinate_;
};

class VXRMapViewDelegate {
public:
    virtual ~VXRMapViewDelegate() = default;
    // `VXRMapView:didSelectIndex:`: the panel and the index of the pin selected.
    virtual void VXRMapView(class VXRMapView& panel, uint64_t index) = 0;
};

class VXRMapView : public orv::UIView, public orv::MKMapViewDelegate {
    ORV_CLASS(VXRMapView, orv::UIView)
public:
    using Items = std::vector<std::shared_ptr<VXRMapViewItem>>;
    static constexpr uint64_t NSNotFound = std::numeric_limits<uint64_t>::max();

    explicit VXRMapView(const orv::Rect& frame);  // initWithFrame:
    ~VXRMapView() override;

    const std::shared_ptr<orv::MKMapView>& mapView() const { return mapView_; }
    const Items& items() const { return items_; }
    const std::shared_ptr<orv::UIView>& btnView() const { return btnView_; }
    const std::shared_ptr<orv::UIView>& locationBtnView() const { return btnView_; }
    std::shared_ptr<VXRMapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRMapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The index in items of the map's selected pin, NSNotFound when none.
    uint64_t selectIndex() const;
    void setSelectIndex(uint64_t index);
    void click();
    void setItems(const Items& items) { setItems(items, false); }
    // The flag is not used: the region is always set without animation.
    void setItems(const Items& items, bool animated);
    // At least one element.
    orv::MKCoordinateRegion regionForAnnotations(const Items& items) const;

    std::shared_ptr<orv::MKAnnotationView> mapViewViewForAnnotation(
        orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotation>& annotation) override;
    void mapViewDidSelectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override;
    void mapViewDidDeselectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override;

private:
    int64_t indexOf(const orv::MKAnnotation* annotation) const;
    std::shared_ptr<orv::MKMapView> mapView_;
    Items items_;
    std::shared_ptr<orv::UIView> btnView_;
    std::vector<std::shared_ptr<orv::UIView>> views_;  // kept for callers; the panel does not use it
    std::weak_ptr<VXRMapViewDelegate> delegate_;
    // The map holds its delegate weakly and the panel cannot hand itself out while it is being
    // built: this forwarder, owned by the panel, stands in for it.
    std::shared_ptr<orv::MKMapViewDelegate> forwarder_;
};

// The locate buttons' check: whether the map has the user's position or the device knows it.
// When neither does, following the user would show nothing: an alert says so and the answer
// is false.
bool userPositionKnownOrSaySo(const orv::MKMapView& map);
inline constexpr const char* kUnknownPositionMessage = "暂时无法获取您的位置";
inline constexpr const char* kUnknownPositionButton = "知道了";

class VXRMapIconManager : public orv::Object {
    ORV_CLASS(VXRMapIconManager, orv::Object)
public:
    static const std::shared_ptr<VXRMapIconManager>& shareManager();
    // The background ("map_poi_bg", "_hot" when highlighted, "_selected" when selected) with the
    // type's icon ("map_poi_hotel" for 2, "map_poi_food" for 1, else "map_poi_view") drawn over
    // it at the background's size. Null without a background.
    std::shared_ptr<orv::UIImage> mapIconForType(int32_t type, bool highLight, bool selected) const;
    static std::shared_ptr<VXRMapViewItem> itemForPoiItem(const std::shared_ptr<orv::store::PoiItem>& item,
                                                          bool highLight);
};

}  // namespace orv::places
