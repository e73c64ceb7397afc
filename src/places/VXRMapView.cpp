/*
 * Puts place pins on a map and ties the map's selection to pin pictures and indices. setItems
 * swaps the pins and frames them; the map asks for pin views and reports selections through the
 * forwarder, and a selection changes the picture and passes the pin's index to the delegate. An
 * index is a position in items_, found by object identity. The icon manager draws both pictures
 * when it makes an item, so selecting only swaps them.
 */
#include "places/VXRMapView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "store/items/PoiItem.h"
#include "views/UIAlertViewVXRSTYLE.h"

namespace orv::places {

namespace {

constexpr double kMaxSelectSpan = 0.3;

// The pointer back is raw because an owning one would make a cycle with the panel. The panel's
// destructor takes the forwarder off the map before the pointer goes stale.
class Forwarder : public orv::MKMapViewDelegate {
public:
    explicit Forwarder(VXRMapView* panel) : panel_(panel) {}
    std::shared_ptr<orv::MKAnnotationView> mapViewViewForAnnotation(
        orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotation>& annotation) override {
        return panel_->mapViewViewForAnnotation(map, annotation);
    }
    void mapViewDidSelectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override {
        panel_->mapViewDidSelectAnnotationView(map, view);
    }
    void mapViewDidDeselectAnnotationView(orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotationView>& view) override {
        panel_->mapViewDidDeselectAnnotationView(map, view);
    }

private:
    VXRMapView* panel_;  // the panel owns the forwarder
};

}  // namespace

VXRMapView::VXRMapView(const orv::Rect& frame) : orv::UIView(frame) {
    const orv::Rect b = bounds();
    mapView_ = std::make_shared<orv::MKMapView>(b);
    mapView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    forwarder_ = std::make_shared<Forwarder>(this);
    mapView_->setDelegate(forwarder_);
    mapView_->setRotateEnabled(false);
    addSubview(mapView_);

    auto holder = namedImageView("poi_map_btn_bg");
    // Image views ignore touches by default, and then the button inside would get none.
    holder->setUserInteractionEnabled(true);
    auto button = std::make_shared<orv::UIButton>(holder->bounds());
    button->setImage(orv::UIImage::imageNamed("poi_gps_icon"), orv::UIControlStateNormal);
    button->setAccessibilityLabel("定位");
    holder->addSubview(button);
    holder->setCenter(orv::Point{40, b.size.height - 40});
    // Keeps the 40 points to the bottom edge when the panel grows: centre y 360 in a height of 400
    // becomes 460 in 500.
    holder->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(holder);
    btnView_ = holder;
    onTouchUpInside(button, this, [this] { click(); });
}

// mapView() hands the map out, so it may outlive the panel and must not call back into it.
VXRMapView::~VXRMapView() { mapView_->setDelegate({}); }

void VXRMapView::click() {
    ORV_DCHECK_MAIN_THREAD();
    mapView_->setUserTrackingMode(orv::MKUserTrackingMode::Follow, true);
    userPositionKnownOrSaySo(*mapView_);
}

bool userPositionKnownOrSaySo(const orv::MKMapView& map) {
    if (map.userLocation()->location() || orv::DeviceLocation::current()) return true;
    auto alert = orv::UIAlertView::initWithTitle("", kUnknownPositionMessage, {}, kUnknownPositionButton);
    orv::views::setHighLightTitle(*alert, kUnknownPositionButton);
    alert->show();
    return false;
}

// Compares addresses, so two pins at one coordinate stay distinct; an annotation that is not in
// items_, such as the user's location, gives -1.
int64_t VXRMapView::indexOf(const orv::MKAnnotation* annotation) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (static_cast<const orv::MKAnnotation*>(items_[i].get()) == annotation) return static_cast<int64_t>(i);
    return -1;
}

uint64_t VXRMapView::selectIndex() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto selected = mapView_->selectedAnnotations();
    if (selected.empty()) return NSNotFound;
    const int64_t index = indexOf(selected.back().get());
    return index < 0 ? NSNotFound : static_cast<uint64_t>(index);
}

void VXRMapView::setSelectIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // NSNotFound is the largest uint64_t and ends here too, leaving the selection as it is.
    if (index >= items_.size()) return;
    const auto item = items_[index];
    mapView_->selectAnnotation(item, false);
    orv::MKCoordinateSpan span = mapView_->region().span;
    // One side over the limit sets both: 0.5 by 0.2 becomes 0.3 by 0.3, while 0.1 by 0.1 keeps its
    // closer zoom.
    if (span.latitudeDelta > kMaxSelectSpan || span.longitudeDelta > kMaxSelectSpan) span = {kMaxSelectSpan, kMaxSelectSpan};
    mapView_->setRegion({item->coordinate(), span}, true);
}

void VXRMapView::setItems(const Items& items, bool) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<orv::MKAnnotation>> old(items_.begin(), items_.end());
    mapView_->removeAnnotations(old);
    // Replaced after the old pins are removed and before the new ones are added, so a callback
    // from the map can find its pin in items_ at either step.
    items_ = items;
    if (items_.empty()) return;
    mapView_->addAnnotations(std::vector<std::shared_ptr<orv::MKAnnotation>>(items_.begin(), items_.end()));
    mapView_->setRegion(regionForAnnotations(items_), false);
}

orv::MKCoordinateRegion VXRMapView::regionForAnnotations(const Items& items) const {
    ORV_DCHECK_MAIN_THREAD();
    if (items.empty()) return mapView_->region();
    // A single pin has no extent, which would give a zero span, so the map's current span is used.
    if (items.size() == 1) return mapView_->regionThatFits({items.front()->coordinate(), mapView_->region().span});
    // Sorting copies leaves the order of the pins, and so their indices, alone; each axis is
    // trimmed by itself.
    Items byLatitude = items, byLongitude = items;
    std::stable_sort(byLatitude.begin(), byLatitude.end(),
                     [](const auto& a, const auto& b) { return a->coordinate().latitude < b->coordinate().latitude; });
    std::stable_sort(byLongitude.begin(), byLongitude.end(),
                     [](const auto& a, const auto& b) { return a->coordinate().longitude < b->coordinate().longitude; });
    const size_t n = items.size();
    // For 20 pins i is 2 and j is 18, dropping two at the low end and one at the high end; for 2
    // pins they are 0 and 1, dropping none. j stays below n, so both are valid indices.
    const size_t i = static_cast<size_t>(n * 0.1);
    const size_t j = static_cast<size_t>(n * 0.9);
    const double minLat = byLatitude[i]->coordinate().latitude, maxLat = byLatitude[j]->coordinate().latitude;
    const double minLng = byLongitude[i]->coordinate().longitude, maxLng = byLongitude[j]->coordinate().longitude;
    // Latitudes 30 to 31 give centre 30.5 and span 2, so 29.5 to 31.5 is framed.
    return {{(minLat + maxLat) / 2, (minLng + maxLng) / 2}, {2 * (maxLat - minLat), 2 * (maxLng - minLng)}};
}

std::shared_ptr<orv::MKAnnotationView> VXRMapView::mapViewViewForAnnotation(
    orv::MKMapView&, const std::shared_ptr<orv::MKAnnotation>& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    auto item = std::dynamic_pointer_cast<VXRMapViewItem>(annotation);
    // Null makes the map draw its own view, as for the user's location.
    if (!item) return nullptr;
    auto view = std::make_shared<orv::MKAnnotationView>(annotation, "poi");
    view->setImage(item->iconImage());
    const double h = item->iconImage() ? item->iconImage()->size().height : 0;
    // The map centres the image on the coordinate; moving it up by half its height, 20 for an
    // image 40 high, puts its bottom edge on the place.
    view->setCenterOffset(orv::Point{0, -h / 2});
    return view;
}

void VXRMapView::mapViewDidSelectAnnotationView(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotationView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    const int64_t index = indexOf(view->annotation().get());
    if (index < 0) return;
    view->setImage(items_[static_cast<size_t>(index)]->selectedIconImage());
    // Called last, since the delegate may replace the pins and index would then no longer fit
    // items_.
    if (auto d = delegate()) d->VXRMapView(*this, static_cast<uint64_t>(index));
}

void VXRMapView::mapViewDidDeselectAnnotationView(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotationView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    const int64_t index = indexOf(view->annotation().get());
    if (index < 0) return;
    view->setImage(items_[static_cast<size_t>(index)]->iconImage());
}

// ---- Icons -------------------------------------------------------------------------------------

const std::shared_ptr<VXRMapIconManager>& VXRMapIconManager::shareManager() {
    static std::shared_ptr<VXRMapIconManager> manager;
    static std::once_flag once;
    std::call_once(once, [] { manager = std::make_shared<VXRMapIconManager>(); });
    return manager;
}

std::shared_ptr<orv::UIImage> VXRMapIconManager::mapIconForType(int32_t type, bool highLight, bool selected) const {
    ORV_DCHECK_MAIN_THREAD();
    std::string icon = type == 2 ? "map_poi_hotel" : type == 1 ? "map_poi_food" : "map_poi_view";
    std::string background = highLight ? "map_poi_bg_hot" : "map_poi_bg";
    if (selected) {
        // Type 2, highlighted and selected, ends as map_poi_hotel_selected over
        // map_poi_bg_hot_selected.
        icon += "_selected";
        background += "_selected";
    }
    auto bg = orv::UIImage::imageNamed(background);
    auto glyph = orv::UIImage::imageNamed(icon);
    // Without a background there is no size to draw at; a missing glyph only leaves the background
    // bare.
    if (!bg) return nullptr;
    orv::UIGraphicsImageContext context(bg->size(), false, 0);
    const orv::Rect rect = orv::makeRect(0, 0, bg->size().width, bg->size().height);
    context.drawImage(*bg, rect);
    if (glyph) context.drawImage(*glyph, rect);
    return context.image();
}

std::shared_ptr<VXRMapViewItem> VXRMapIconManager::itemForPoiItem(const std::shared_ptr<orv::store::PoiItem>& poi,
                                                                  bool highLight) {
    auto item = std::make_shared<VXRMapViewItem>();
    // Without a place the pin gets the map_poi_view pictures and keeps its default coordinate.
    const int32_t type = poi ? poi->poiType() : 0;
    item->setIconImage(shareManager()->mapIconForType(type, highLight, false));
    item->setSelectedIconImage(shareManager()->mapIconForType(type, highLight, true));
    if (poi) item->setCoordinate({orv::doubleValue(poi->lat()), orv::doubleValue(poi->lng())});
    return item;
}

}  // namespace orv::places
