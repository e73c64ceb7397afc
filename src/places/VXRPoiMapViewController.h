#pragma once
// The place map screen: one place on a full-screen map, a small point for the place with its
// name in a dark label above it, a button that makes the map follow the user, and a bar
// button that hands the route to the maps application. When the user's last known position
// (LocationCenter) is within 100 km of the place, the map opens framed on both (scale 2);
// otherwise it opens 0.01 degree around the place. Every appearance frames it again and shows
// the name label, of which there is at most one: every selection removes the others first.
//
// VXRPoiAnnotation is the place on the map, VXRPoiCalloutAnnotation the name label's position,
// VXRPoiCalloutView the name label (its width follows the name; the point 19 points from its
// left stands over the place, its bottom 10 points above it).
//
// A drag on the map pans it: the screen's swipe back is off (the back button goes back).
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "platform/maps/MKMapItem.h"
#include "platform/maps/MKMapView.h"

namespace orv::store { class PoiItem; }

namespace orv::places {

// The shape both place annotations share: the place, its coordinate and its name.
class VXRPoiAnnotationBase : public orv::Object, public orv::MKAnnotation {
    ORV_CLASS(VXRPoiAnnotationBase, orv::Object)
public:
    explicit VXRPoiAnnotationBase(std::shared_ptr<orv::store::PoiItem> poiItem) : poiItem_(std::move(poiItem)) {}
    const std::shared_ptr<orv::store::PoiItem>& poiItem() const { return poiItem_; }
    void setPoiItem(std::shared_ptr<orv::store::PoiItem> item) { poiItem_ = std::move(item); }
    // The place's "lat" and "lng" read as numbers ((0, 0) without them).
    orv::CLLocationCoordinate2D coordinate() const override;
    std::string title() const override;

private:
    std::shared_ptr<orv::store::PoiItem> poiItem_;
};

class VXRPoiAnnotation : public VXRPoiAnnotationBase {
    ORV_CLASS(VXRPoiAnnotation, VXRPoiAnnotationBase)
public:
    using VXRPoiAnnotationBase::VXRPoiAnnotationBase;
    static std::shared_ptr<VXRPoiAnnotation> initWithPoiItem(std::shared_ptr<orv::store::PoiItem> item) {
        return std::make_shared<VXRPoiAnnotation>(std::move(item));
    }
};

class VXRPoiCalloutAnnotation : public VXRPoiAnnotationBase {
    ORV_CLASS(VXRPoiCalloutAnnotation, VXRPoiAnnotationBase)
public:
    using VXRPoiAnnotationBase::VXRPoiAnnotationBase;
    static std::shared_ptr<VXRPoiCalloutAnnotation> initWithPoiItem(std::shared_ptr<orv::store::PoiItem> item) {
        return std::make_shared<VXRPoiCalloutAnnotation>(std::move(item));
    }
};

class VXRPoiCalloutView : public orv::MKAnnotationView {
    ORV_CLASS(VXRPoiCalloutView, orv::MKAnnotationView)
public:
    // initWithAnnotation:reuseIdentifier:
    VXRPoiCalloutView(std::shared_ptr<orv::MKAnnotation> annotation, std::string reuseIdentifier);
    VXRPoiCalloutView() : VXRPoiCalloutView(nullptr, "") {}

    const std::shared_ptr<orv::store::PoiItem>& poiItem() const { return poiItem_; }
    void setPoiItem(std::shared_ptr<orv::store::PoiItem> item);
    std::shared_ptr<orv::UILabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<orv::UIImageView> bgImageView() const { return bgImageView_.lock(); }
    std::string title() const;
    orv::CLLocationCoordinate2D coordinate() const;

private:
    std::shared_ptr<orv::store::PoiItem> poiItem_;
    std::weak_ptr<orv::UILabel> titleLabel_;
    std::weak_ptr<orv::UIImageView> bgImageView_;
};

class VXRPoiMapViewController : public VXRBaseViewController, public orv::MKMapViewDelegate {
    ORV_CLASS(VXRPoiMapViewController, VXRBaseViewController)
public:
    static constexpr double kNearbyMetres = 100000;

    // Made with std::make_shared, then initWithPoiItem.
    std::shared_ptr<VXRPoiMapViewController> initWithPoiItem(std::shared_ptr<orv::store::PoiItem> item);

    void setPoiAnnotation(std::shared_ptr<VXRPoiAnnotation> annotation);
    // Every place and name-label annotation of the same place id leaves the map.
    void removePoiAnnotation(const std::shared_ptr<VXRPoiAnnotation>& annotation);
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resetMapRegion();
    void buttonLocateUserClicked();
    std::shared_ptr<orv::MKAnnotationView> mapViewViewForAnnotation(
        orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotation>& annotation) override;
    void mapViewDidSelectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override;
    void mapViewDidDeselectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override;
    void removeAllPoiCallout();
    // Opens the maps application on the item, 10 km across.
    void displayRegionCenteredOnMapItem(const std::shared_ptr<orv::MKMapItem>& mapItem);
    void buttonRouteClicked();

    std::shared_ptr<orv::MKMapView> mapView() const { return mapView_.lock(); }
    const std::shared_ptr<VXRPoiAnnotation>& poiAnnotation() const { return poiAnnotation_; }

    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override { return false; }

    // The texts of the route alert's keys ("Alert_Unable2Route_message", "..._button").
    static std::string localizedString(const std::string& key);

private:
    std::weak_ptr<orv::MKMapView> mapView_;
    std::shared_ptr<VXRPoiAnnotation> poiAnnotation_;
};

}  // namespace orv::places
