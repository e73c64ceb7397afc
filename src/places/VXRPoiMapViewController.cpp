/*
 * Shows one place on a map, with a name label over its point, a button that follows the user and
 * one that opens a driving route. The place may be set before or after the view loads; viewDidLoad
 * or setPoiAnnotation, whichever comes later, puts it on the map. On appearing, the screen frames
 * the place and selects its point, and the selection handler answers by swapping the selection for
 * a label annotation of its own. Point and label are separate annotations on the same map, so the
 * removal methods search the map's list for them instead of keeping pointers.
 */
#include "places/VXRPoiMapViewController.h"

#include <algorithm>
#include <map>

#include "app/click/VXRClickHelper.h"
#include "places/KSVMapTool.h"
#include "places/LocationCenter.h"
#include "places/PlaceViews.h"
#include "places/VXRMapView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "store/items/PoiItem.h"
#include "views/UIAlertViewVXRSTYLE.h"
#include "views/UIImageEffects.h"
#include "views/UIViewControllerBarButtonItem.h"

namespace orv::places {

namespace {

// In degrees, for latitude and longitude alike; 0.01 degree of latitude is about 1.1 km.
constexpr double kPlaceSpan = 0.01;
constexpr double kRouteRegionMetres = 10000;
constexpr double kLabelLeftCap = 58;
constexpr double kLabelTopCap = 40;

orv::CLLocationCoordinate2D coordinateOf(const std::shared_ptr<orv::store::PoiItem>& item) {
    // A missing item gives a default coordinate, so callers that need a real place must check the
    // item themselves.
    if (!item) return {};
    return {orv::doubleValue(item->lat()), orv::doubleValue(item->lng())};
}

}  // namespace

// ---- Annotations and the name label ---------------------------------------------------------------

orv::CLLocationCoordinate2D VXRPoiAnnotationBase::coordinate() const {
    ORV_DCHECK_MAIN_THREAD();
    return coordinateOf(poiItem_);
}
std::string VXRPoiAnnotationBase::title() const {
    ORV_DCHECK_MAIN_THREAD();
    // Read from the item on each call, so the annotation holds no copy of the name that could grow
    // stale; without an item the name is empty.
    return poiItem_ ? poiItem_->name() : "";
}

VXRPoiCalloutView::VXRPoiCalloutView(std::shared_ptr<orv::MKAnnotation> annotation, std::string reuseIdentifier)
    : orv::MKAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setBackgroundColor(orv::UIColor::clearColor());
    // This view is itself the name label, so the platform's callout must not open on top of it.
    setCanShowCallout(false);
    setFrame(orv::makeRect(0, 0, 240, 50));
    auto background = std::make_shared<orv::UIImageView>(bounds());
    background->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    auto label = std::make_shared<orv::UILabel>();
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setTextColor(orv::UIColor::whiteColor());
    label->setFont(orv::UIFont::boldSystemFontOfSize(14));
    // The background goes in before the label so that the text is drawn over it.
    addSubview(background);
    addSubview(label);
    bgImageView_ = background;
    titleLabel_ = label;
}

void VXRPoiCalloutView::setPoiItem(std::shared_ptr<orv::store::PoiItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // Sets up everything that depends on the name, since a recycled view still has the width,
    // offset and text of its former place. The item is stored first because title() reads it.
    poiItem_ = std::move(item);
    auto label = titleLabel();
    const std::string name = title();
    const orv::Size text = orv::TextLayout::sizeWithFont(name, label->font());
    orv::Rect frame = this->frame();
    // Leaves 20 points on either side of the text, matching the label's x of 20 below.
    frame.size.width = text.width + 40;
    setFrame(frame);
    label->setFrame(orv::makeRect(20, 21 - text.height / 2, text.width, text.height));
    // Uses the new bounds, so it must follow setFrame. The offset puts the view's left edge 19
    // points left of the coordinate and its bottom edge 10 above it: a name 60 wide makes a view
    // of 100 by 50, the offset is (31, -35), and the edges fall at 31 - 50 = -19 and -35 + 25 =
    // -10.
    setCenterOffset(orv::Point{bounds().size.width / 2 - 19, -(bounds().size.height / 2 + 10)});
    label->setText(name);
    if (auto background = bgImageView()) {
        background->setFrame(bounds());
        background->setImage(
            orv::views::stretchedImage(orv::UIImage::imageNamed("poi_tit_bg.png"), kLabelLeftCap, kLabelTopCap, bounds().size));
    }
    setAccessibilityLabel(name);
}

std::string VXRPoiCalloutView::title() const {
    ORV_DCHECK_MAIN_THREAD();
    return poiItem_ ? poiItem_->name() : "";
}
orv::CLLocationCoordinate2D VXRPoiCalloutView::coordinate() const {
    ORV_DCHECK_MAIN_THREAD();
    return coordinateOf(poiItem_);
}

// ---- The screen -----------------------------------------------------------------------------------------

std::string VXRPoiMapViewController::localizedString(const std::string& key) {
    static const std::map<std::string, std::string> texts = {
        {"Alert_Unable2Route_message", "暂时无法获取您的位置，不能规划路线"},
        {"Alert_Unable2Route_button", "知道了"},
    };
    auto it = texts.find(key);
    // An unknown key comes back as its own text, so a missing entry shows up on screen as the key.
    return it == texts.end() ? key : it->second;
}

std::shared_ptr<VXRPoiMapViewController> VXRPoiMapViewController::initWithPoiItem(std::shared_ptr<orv::store::PoiItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    setPoiAnnotation(VXRPoiAnnotation::initWithPoiItem(std::move(item)));
    // shared_from_this needs the screen to be held by a shared_ptr already, so this cannot be
    // called on a bare object or from the constructor.
    return std::static_pointer_cast<VXRPoiMapViewController>(shared_from_this());
}

void VXRPoiMapViewController::setPoiAnnotation(std::shared_ptr<VXRPoiAnnotation> annotation) {
    ORV_DCHECK_MAIN_THREAD();
    // The old place is taken off the map while poiAnnotation_ still names it; afterwards its id
    // would be lost.
    if (poiAnnotation_) removePoiAnnotation(poiAnnotation_);
    poiAnnotation_ = std::move(annotation);
    // Passing null only clears the place: the title stays as it was.
    if (!poiAnnotation_) return;
    setTitle(poiAnnotation_->title());
    // Without a map the annotation is just kept, and viewDidLoad adds it.
    if (auto map = mapView()) map->addAnnotation(poiAnnotation_);
}

void VXRPoiMapViewController::removePoiAnnotation(const std::shared_ptr<VXRPoiAnnotation>& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    auto map = mapView();
    if (!map || !annotation || !annotation->poiItem()) return;
    // Matching goes by the place's id, not by pointer, so other annotations of the same base type
    // that stand for this place go as well.
    const std::string id = annotation->poiItem()->id();
    std::vector<std::shared_ptr<orv::MKAnnotation>> gone;
    for (const auto& a : map->annotations()) {
        auto place = std::dynamic_pointer_cast<VXRPoiAnnotationBase>(a);
        if (place && place->poiItem() && place->poiItem()->id() == id) gone.push_back(a);
    }
    // Collected first and removed in one call, so the list is not changed while the loop walks it.
    map->removeAnnotations(gone);
}

void VXRPoiMapViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    auto self = std::static_pointer_cast<VXRPoiMapViewController>(shared_from_this());
    auto map = std::make_shared<orv::MKMapView>(root->bounds());
    map->setMapType(orv::MKMapType::Standard);
    map->setDelegate(std::static_pointer_cast<orv::MKMapViewDelegate>(self));
    map->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    root->addSubview(map);
    mapView_ = map;
    // Covers a place set before the view was loaded, when setPoiAnnotation had no map to add it
    // to.
    if (poiAnnotation_) map->addAnnotation(poiAnnotation_);

    // The button handlers are kept by objects that belong to this screen; a strong pointer in them
    // would make a cycle and keep the screen alive.
    std::weak_ptr<VXRPoiMapViewController> weak = self;
    orv::views::setBarButtonWithNormalImg(
        *this, "gps_btn_route.png", std::nullopt, orv::WeakReference(self),
        [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto screen = weak.lock()) screen->buttonRouteClicked();
        },
        2);

    const orv::Size size = root->bounds().size;
    // A button of 30 placed 53 from the far edges leaves a margin of 23. The flexible left and top
    // margins below hold it in the bottom right corner when the view changes size.
    auto locate = std::make_shared<orv::UIButton>(orv::makeRect(size.width - 53, size.height - 53, 30, 30));
    locate->setBackgroundColor(orv::UIColor::clearColor());
    locate->setBackgroundImage(orv::UIImage::imageNamed("gps_btn_bg.png"), orv::UIControlStateNormal);
    locate->setImage(orv::UIImage::imageNamed("gps_btn_icon.png"), orv::UIControlStateNormal);
    locate->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleTopMargin);
    locate->setAccessibilityLabel("我的位置");
    root->addSubview(locate);
    onTouchUpInside(locate, root.get(), [weak] {
        if (auto screen = weak.lock()) screen->buttonLocateUserClicked();
    });
}

void VXRPoiMapViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidAppear(animated);
    // Runs on each appearance, so coming back to this screen undoes any panning or zooming done
    // before.
    resetMapRegion();
}

void VXRPoiMapViewController::resetMapRegion() {
    ORV_DCHECK_MAIN_THREAD();
    auto map = mapView();
    if (!map || !poiAnnotation_) return;
    const orv::CLLocationCoordinate2D place = poiAnnotation_->coordinate();
    const auto& user = LocationCenter::defaultCenter()->userLocation();
    // The place alone, unless the user is known to be near; a distant user would stretch the
    // region until the place's surroundings were lost.
    orv::MKCoordinateRegion region{place, {kPlaceSpan, kPlaceSpan}};
    if (user && orv::distanceBetween(user->coordinate(), place) < kNearbyMetres) {
        map->setShowsUserLocation(true);
        region = KSVMapTool::regionOfLocations(std::vector<orv::CLLocationCoordinate2D>{place, user->coordinate()},
                                               kPlaceSpan, kPlaceSpan, 2.0f);
    }
    map->setCenterCoordinate(place, false);
    // Selecting leads to mapViewDidSelectAnnotationView, which puts up the name label without a
    // tap and starts an animated recentring. The region is set after it, so that the framing
    // worked out here is the last one asked for.
    map->selectAnnotation(poiAnnotation_, false);
    map->setRegion(region, false);
}

void VXRPoiMapViewController::buttonLocateUserClicked() {
    ORV_DCHECK_MAIN_THREAD();
    auto map = mapView();
    if (!map) return;
    // Following is asked for before the position is checked, so it is switched on even when no
    // position is known yet.
    map->setUserTrackingMode(orv::MKUserTrackingMode::Follow, true);
    userPositionKnownOrSaySo(*map);
}

std::shared_ptr<orv::MKAnnotationView> VXRPoiMapViewController::mapViewViewForAnnotation(
    orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotation>& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto place = std::dynamic_pointer_cast<VXRPoiAnnotation>(annotation)) {
        // Points and name labels have separate reuse identifiers, so a recycled point does not
        // turn up where a label view is needed.
        auto view = map.dequeueReusableAnnotationViewWithIdentifier("poi");
        if (!view) {
            view = std::make_shared<orv::MKAnnotationView>(annotation, "poi");
            view->setFrame(orv::makeRect(0, 0, 9, 9));
            view->setBackgroundColor(orv::UIColor::clearColor());
            view->setCanShowCallout(true);
        }
        // Image and spoken name are set on recycled views too, which may come from another place.
        view->setImage(orv::UIImage::imageNamed("poi_point.png"));
        view->setAccessibilityLabel(place->title());
        return view;
    }
    if (auto label = std::dynamic_pointer_cast<VXRPoiCalloutAnnotation>(annotation)) {
        auto view = std::dynamic_pointer_cast<VXRPoiCalloutView>(map.dequeueReusableAnnotationViewWithIdentifier("poi_callout"));
        if (!view) view = std::make_shared<VXRPoiCalloutView>(annotation, "poi_callout");
        view->setPoiItem(label->poiItem());
        return view;
    }
    // For other annotations, such as the user's own position, null lets the map use its standard
    // view.
    return nullptr;
}

void VXRPoiMapViewController::mapViewDidSelectAnnotationView(orv::MKMapView& map,
                                                             const std::shared_ptr<orv::MKAnnotationView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    auto annotation = view->annotation();
    // A tap on the name label itself must not remove it.
    if (std::dynamic_pointer_cast<VXRPoiCalloutAnnotation>(annotation)) return;
    removeAllPoiCallout();
    auto place = std::dynamic_pointer_cast<VXRPoiAnnotation>(annotation);
    // Selecting something that is not a place, such as the user's dot, only takes the label away.
    if (!place) return;
    // Deselected at once, so the platform's own callout does not stay over the name label.
    map.deselectAnnotation(place, false);
    // Must come after the deselection: that reaches mapViewDidDeselectAnnotationView, which
    // removes the labels and would take this one with them. With the removal above, one label at
    // most is left.
    map.addAnnotation(VXRPoiCalloutAnnotation::initWithPoiItem(place->poiItem()));
    map.setCenterCoordinate(place->coordinate(), true);
}

void VXRPoiMapViewController::mapViewDidDeselectAnnotationView(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotationView>&) {
    ORV_DCHECK_MAIN_THREAD();
    // Also reached through the deselection that the select handler makes itself, before its new
    // label is on the map.
    removeAllPoiCallout();
}

void VXRPoiMapViewController::removeAllPoiCallout() {
    ORV_DCHECK_MAIN_THREAD();
    auto map = mapView();
    if (!map) return;
    std::vector<std::shared_ptr<orv::MKAnnotation>> labels;
    // Labels are found by type whatever their place, so one left from an earlier place goes as
    // well.
    for (const auto& a : map->annotations())
        if (std::dynamic_pointer_cast<VXRPoiCalloutAnnotation>(a)) labels.push_back(a);
    if (!labels.empty()) map->removeAnnotations(labels);
}

void VXRPoiMapViewController::displayRegionCenteredOnMapItem(const std::shared_ptr<orv::MKMapItem>& mapItem) {
    ORV_DCHECK_MAIN_THREAD();
    // Without a placemark there is no coordinate to centre on, and nothing opens.
    if (!mapItem || !mapItem->placemark()) return;
    const auto centre = mapItem->placemark()->coordinate();
    orv::MKLaunchOptions options;
    options.mapCenter = centre;
    // The distance is turned into degrees at this latitude: 10 km spans more degrees of longitude
    // the farther the centre lies from the equator.
    options.mapSpan = orv::MKCoordinateRegionMakeWithDistance(centre, kRouteRegionMetres, kRouteRegionMetres).span;
    orv::MKMapItem::openMapsWithItems({mapItem}, options);
}

void VXRPoiMapViewController::buttonRouteClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!poiAnnotation_) return;
    const auto& poi = poiAnnotation_->poiItem();
    const orv::CLLocationCoordinate2D place = poiAnnotation_->coordinate();
    // Reported before a position is looked for, so taps that end in the alert count as well.
    VXRClickHelper::event_open_poi_navigate_at_trigger(triggerAtPoint(std::nullopt, poi), poi);

    std::shared_ptr<orv::CLLocation> start;
    // The map's own reading is preferred; the location centre fills in when the map has none, for
    // instance because it does not show the user.
    if (auto map = mapView()) start = map->userLocation()->location();
    if (!start) start = LocationCenter::defaultCenter()->userLocation();
    if (!start) {
        auto alert = orv::UIAlertView::initWithTitle("", localizedString("Alert_Unable2Route_message"), {},
                                                     localizedString("Alert_Unable2Route_button"));
        orv::views::setHighLightTitle(*alert, localizedString("Alert_Unable2Route_button"));
        alert->show();
        return;
    }
    // The map application works out the current location itself, so here `start` serves only as
    // proof that a position is known; its coordinates are used only in the web address below.
    if (orv::MKMapItem::isAvailable()) {
        auto item = std::make_shared<orv::MKMapItem>(std::make_shared<orv::MKPlacemark>(place));
        item->setName(poi ? poi->name() : "");
        orv::MKLaunchOptions options;
        options.directionsMode = orv::MKLaunchOptionsDirectionsModeDriving;
        options.mapCenter = place;
        options.mapSpan = orv::MKCoordinateRegionMakeWithDistance(place, kRouteRegionMetres, kRouteRegionMetres).span;
        options.showsTraffic = true;
        orv::MKMapItem::openMapsWithItems({orv::MKMapItem::mapItemForCurrentLocation(), item}, options);
        return;
    }
    char query[128];
    // %f writes six decimals, about 0.1 m. With valid coordinates the query has at most 58
    // characters, well within the buffer.
    std::snprintf(query, sizeof query, "?saddr=%f,%f&daddr=%f,%f", start->coordinate().latitude,
                  start->coordinate().longitude, place.latitude, place.longitude);
    orv::UIApplication::sharedApplication()->openURL(
        orv::Bundle::mainBundle().infoString(orv::info_keys::kMapRouteWebHost) + "/maps" + query);
}

}  // namespace orv::places
