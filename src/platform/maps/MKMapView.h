#pragma once
// The map view: a Web Mercator map drawn from raster tiles (MapTileLoader) with annotation
// views (pins), at most one callout, and the user's position, as the phone's map framework
// offers it.
//
// The map shows a centre and a zoom; its region (centre and span) follows from those and the
// view's size. setRegion takes regionThatFits of the region asked for: the smallest zoom-out
// that shows the whole span in the view's shape, centred where asked. Zoom levels run from the
// one that shows the world across the view's width to kMaxZoom; the tiles drawn are those of
// the nearest whole zoom, scaled.
//
// Annotations are any objects that answer a coordinate. Each gets its view when it is added:
// the delegate's viewForAnnotation, else the map's default view (a pin; a blue dot for the
// user's position). Views of removed annotations go to the reuse pool of their identifier.
// Selecting an annotation (a tap on its view, or selectAnnotation in code) first deselects the
// one selected, then tells the delegate, as the platform does; a tap on the map elsewhere
// deselects. An annotation view that allows a callout shows one with its annotation's title
// while selected (none for an empty title); there is at most one.
//
// A finger moved across the map pans it; the region change is reported when the finger lifts.
// A double tap zooms in one level about the tapped point; the desktop's wheel and zoom keys
// zoom through zoomAboutPoint (UIZoomHandler), the point under the pointer staying put.
// With showsUserLocation the map runs a location manager of its own (CLLocationManager.h) and
// shows the user's position once a fix comes; tracking mode "follow" keeps it centred until
// the user pans. Region changes asked for with animation take effect at once (the delegate
// hears them as animated).
//
// A tile shows the map's colour with a grid until its picture comes. While a tile on screen
// has no picture because its fetch failed (no network, and no copy kept from an earlier
// visit), a line over the top of the map says that the map needs the network there
// (kNeedsNetworkNote); it goes once every tile on screen has its picture.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/maps/CLLocationManager.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv {

class MKMapView;

// Anything shown on the map. Compared by identity.
class MKAnnotation {
public:
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return ""; }
    virtual std::string subtitle() const { return ""; }
};

// The user's position on a map (the map's userLocation).
class MKUserLocation : public Object, public MKAnnotation {
    ORV_CLASS(MKUserLocation, Object)
public:
    // Null until the map has a fix.
    const std::shared_ptr<CLLocation>& location() const { return location_; }
    void setLocation(std::shared_ptr<CLLocation> location) { location_ = std::move(location); }
    CLLocationCoordinate2D coordinate() const override {
        return location_ ? location_->coordinate() : CLLocationCoordinate2D{};
    }
    std::string title() const override { return "当前位置"; }

private:
    std::shared_ptr<CLLocation> location_;
};

// The view of one annotation: an image whose centre, moved by centerOffset, stands on the
// annotation's coordinate. Setting an image sizes the view to it (centre kept).
class MKAnnotationView : public UIImageView {
    ORV_CLASS(MKAnnotationView, UIImageView)
public:
    MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);

    std::shared_ptr<MKAnnotation> annotation() const { return annotation_.lock(); }
    void setAnnotation(const std::shared_ptr<MKAnnotation>& annotation) { annotation_ = annotation; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before a view from the reuse pool is handed out again.
    virtual void prepareForReuse() {}

    void setImage(std::shared_ptr<UIImage> image);
    const Point& centerOffset() const { return centerOffset_; }
    void setCenterOffset(const Point& offset);
    // The callout's place relative to the top middle of the view.
    const Point& calloutOffset() const { return calloutOffset_; }
    void setCalloutOffset(const Point& offset) { calloutOffset_ = offset; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool on) { canShowCallout_ = on; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false) { selected_ = selected; }

private:
    friend class MKMapView;
    std::weak_ptr<MKAnnotation> annotation_;
    std::string reuseIdentifier_;
    Point centerOffset_;
    Point calloutOffset_;
    bool canShowCallout_ = false;
    bool enabled_ = true;
    bool selected_ = false;
};

enum class MKMapType : int32_t { Standard = 0, Satellite = 1, Hybrid = 2 };
enum class MKUserTrackingMode : int32_t { None = 0, Follow = 1, FollowWithHeading = 2 };

class MKMapViewDelegate {
public:
    virtual ~MKMapViewDelegate() = default;
    // Null: the map's default view.
    virtual std::shared_ptr<MKAnnotationView> mapViewViewForAnnotation(MKMapView& map,
                                                                        const std::shared_ptr<MKAnnotation>& annotation) {
        return nullptr;
    }
    virtual void mapViewDidSelectAnnotationView(MKMapView& map, const std::shared_ptr<MKAnnotationView>& view) {}
    virtual void mapViewDidDeselectAnnotationView(MKMapView& map, const std::shared_ptr<MKAnnotationView>& view) {}
    virtual void mapViewRegionWillChangeAnimated(MKMapView& map, bool animated) {}
    virtual void mapViewRegionDidChangeAnimated(MKMapView& map, bool animated) {}
    virtual void mapViewDidUpdateUserLocation(MKMapView& map, MKUserLocation& userLocation) {}
    virtual void mapViewDidChangeUserTrackingMode(MKMapView& map, MKUserTrackingMode mode, bool animated) {}
};

class MKMapView : public UIView, public UITouchHandler, public UIZoomHandler, public CLLocationManagerDelegate {
    ORV_CLASS(MKMapView, UIView)
public:
    static constexpr double kTileSize = 256;  // points of one tile at its own zoom
    static constexpr double kMaxZoom = 19;
    static constexpr const char* kNeedsNetworkNote = "这里的地图需要联网才能显示";

    MKMapView();
    explicit MKMapView(const Rect& frame);
    ~MKMapView() override;

    std::shared_ptr<MKMapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MKMapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    MKMapType mapType() const { return mapType_; }
    void setMapType(MKMapType type) { mapType_ = type; }
    bool isRotateEnabled() const { return rotateEnabled_; }
    void setRotateEnabled(bool on) { rotateEnabled_ = on; }  // the map never turns
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }

    // The tiles' source (the shared loader unless set).
    const std::shared_ptr<MapTileLoader>& tileLoader() const;
    void setTileLoader(std::shared_ptr<MapTileLoader> loader);

    // ---- Region --------------------------------------------------------------------------------
    MKCoordinateRegion region() const;
    void setRegion(const MKCoordinateRegion& region, bool animated = false);
    MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;
    CLLocationCoordinate2D centerCoordinate() const;
    void setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated = false);
    // The zoom level: the world is kTileSize * 2^zoom points wide.
    double zoomLevel() const { return zoom_; }
    void setZoomLevel(double zoom, bool animated = false);
    // Zooms in by the factor (below 1 zooms out) about the centre: the span divides by it.
    void zoomByScale(double scale, bool animated = false);
    // The same about a point of the view: the coordinate under it stays under it. False when
    // the zoom did not change (at kMaxZoom or the world's width, or a scale that is no number).
    bool zoomAboutPoint(double scale, const Point& pointInView) override;

    Point convertCoordinateToPointToView(const CLLocationCoordinate2D& coordinate, const UIView* view) const;
    CLLocationCoordinate2D convertPointToCoordinateFromView(const Point& point, const UIView* view) const;

    // ---- Annotations ---------------------------------------------------------------------------
    // In the order added; the user's position is among them while it shows.
    std::vector<std::shared_ptr<MKAnnotation>> annotations() const;
    void addAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    // The view shown for the annotation; null when it is not on the map.
    std::shared_ptr<MKAnnotationView> viewForAnnotation(const MKAnnotation* annotation) const;
    std::shared_ptr<MKAnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);

    std::vector<std::shared_ptr<MKAnnotation>> selectedAnnotations() const;
    // An annotation not on the map is ignored; selecting the selected one changes nothing.
    void selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated = false);
    void deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated = false);
    // The callout bubble showing now (null when none).
    std::shared_ptr<UIView> calloutView() const;

    // ---- The user -------------------------------------------------------------------------------
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool on);
    const std::shared_ptr<MKUserLocation>& userLocation() const { return userLocation_; }
    bool isUserLocationVisible() const;
    MKUserTrackingMode userTrackingMode() const { return trackingMode_; }
    void setUserTrackingMode(MKUserTrackingMode mode, bool animated = false);

    // ---- Drawing ---------------------------------------------------------------------------------
    // The tiles laid out now, and how many of them have their image.
    size_t tileViewCount() const { return tiles_.size(); }
    size_t loadedTileViewCount() const;
    // The line saying that the map needs the network here; null while it is not shown.
    std::shared_ptr<UILabel> needsNetworkNote() const;
    std::string textShown() const override;

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;

    void locationManagerDidUpdateToLocation(CLLocationManager& manager, const std::shared_ptr<CLLocation>& newLocation,
                                            const std::shared_ptr<CLLocation>& oldLocation) override;

private:
    void build();
    double minZoom() const;
    double worldSize() const;  // points across the world at the current zoom
    Point pointForMapPoint(const MKMapPoint& p) const;  // in the map's bounds
    void applyCamera(MKMapPoint center, double zoom, bool animated);
    void relayout();
    void placeTiles();
    void placeAnnotationViews();
    void placeCallout();
    void tileLoaded(const MapTileKey& key, const std::shared_ptr<UIImage>& image);
    // Shows the needs-network line while a tile on screen lacks its picture after a failed
    // fetch, and hides it otherwise.
    void updateNeedsNetworkNote();
    // After a tile failed: places the tiles again once the loader asks for failed ones again,
    // so that a map left still fills in when its tiles can come.
    void scheduleTileRetry();
    std::shared_ptr<MKAnnotationView> makeView(const std::shared_ptr<MKAnnotation>& annotation);
    void insertAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    std::shared_ptr<MKAnnotationView> annotationViewUnder(const std::shared_ptr<UIView>& touched) const;
    void showUserAnnotation();
    std::shared_ptr<MKMapView> self();

    std::weak_ptr<MKMapViewDelegate> delegate_;
    MKMapType mapType_ = MKMapType::Standard;
    bool rotateEnabled_ = true;
    bool scrollEnabled_ = true;
    mutable std::shared_ptr<MapTileLoader> loader_;
    MKMapPoint center_{0.5, 0.5};
    double zoom_ = 2;

    std::shared_ptr<UIView> tileLayer_;
    std::shared_ptr<UIView> annotationLayer_;
    std::map<MapTileKey, std::shared_ptr<UIImageView>> tiles_;
    bool tileRetryScheduled_ = false;
    std::shared_ptr<UILabel> needsNetworkNote_;

    std::vector<std::shared_ptr<MKAnnotation>> annotations_;
    std::map<const MKAnnotation*, std::shared_ptr<MKAnnotationView>> views_;
    std::map<std::string, std::vector<std::shared_ptr<MKAnnotationView>>> reusePool_;
    std::shared_ptr<MKAnnotation> selected_;
    std::shared_ptr<UIView> callout_;

    bool showsUserLocation_ = false;
    std::shared_ptr<MKUserLocation> userLocation_ = std::make_shared<MKUserLocation>();
    std::shared_ptr<CLLocationManager> locationManager_;
    MKUserTrackingMode trackingMode_ = MKUserTrackingMode::None;

    // The finger of a pan or tap.
    std::weak_ptr<UITouch> touch_;
    Point touchStart_;
    MKMapPoint panStartCenter_;
    bool panning_ = false;
};

}  // namespace orv
