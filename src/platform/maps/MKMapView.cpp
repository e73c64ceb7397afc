/*
 * Shows a tiled map whose camera is a centre on the unit square and a zoom, the world being
 * kTileSize * 2^zoom points wide. Setters, zooms and pans change those two values, and relayout
 * then places tiles, annotation views and the callout from them. Tiles without a picture show a
 * grid until the loader calls back or a timed retry finds them. Annotations sit in a list with
 * their views in a map keyed by raw pointer, and the two change together. Delegates run in the
 * middle of many of these steps and may change the map, so order matters and several methods hold
 * a reference to the map while they work.
 */
#include "platform/maps/MKMapView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"

namespace orv {

namespace {

// The land colour under tiles that have not come yet.
const UIColor kMapBackground = UIColor::colorWithRGB(0xEEEAE2);
// The lines of the grid that a tile shows until its picture comes, or while it cannot come
// (no service): a blank map would read as empty land.
const UIColor kPendingGridLine = UIColor::colorWithRGB(0xDAD5CB);
constexpr int kPendingGridCells = 8;  // lines across a tile
constexpr double kPanSlop = 6;  // points a finger moves before the map pans
constexpr double kCalloutHeight = 44;
constexpr double kNoteHeight = 28;
constexpr double kNoteMargin = 10;
constexpr double kCalloutPadding = 12;

// Keeps the fraction above the next lower whole number, so 1.25 gives 0.25 and -0.25 gives 0.75.
double wrap01(double x) { return x - std::floor(x); }

// The picture of a tile not loaded: the map's colour with a grid, made once.
const std::shared_ptr<UIImage>& pendingTileImage() {
    // The single shared image also serves as a mark: other methods compare a tile's image pointer
    // with this one to tell whether its picture is still missing.
    static const std::shared_ptr<UIImage> image = [] {
        const double side = MKMapView::kTileSize;
        UIGraphicsImageContext context(Size{side, side}, true, 1);
        context.fillRect(makeRect(0, 0, side, side), kMapBackground);
        const double step = side / kPendingGridCells;
        for (int i = 0; i < kPendingGridCells; ++i) {
            context.fillRect(makeRect(0, i * step, side, 1), kPendingGridLine);
            context.fillRect(makeRect(i * step, 0, 1, side), kPendingGridLine);
        }
        return context.image();
    }();
    return image;
}

// The map point's latitude range kept on the square.
MKMapPoint clampPoint(MKMapPoint p) {
    // East-west wraps around, north-south stops at the edge: (1.25, -0.1) becomes (0.25, 0).
    p.x = wrap01(p.x);
    p.y = std::clamp(p.y, 0.0, 1.0);
    return p;
}

// The default views: a red pin head for an annotation, a blue dot with a white ring for the user.
std::shared_ptr<MKAnnotationView> defaultView(const std::shared_ptr<MKAnnotation>& annotation, bool user) {
    auto view = std::make_shared<MKAnnotationView>(annotation, user ? "MKUserLocationView" : "MKPinAnnotationView");
    const double size = user ? 18 : 16;
    view->setBounds(makeRect(0, 0, size, size));
    view->setBackgroundColor(user ? UIColor::colorWithRGB(0x1E7CF2) : UIColor::colorWithRGB(0xE0352B));
    // Half the side as radius turns the square into a circle.
    view->layer()->setCornerRadius(size / 2);
    view->layer()->setBorderWidth(user ? 3 : 2);
    view->layer()->setBorderColor(UIColor::whiteColor());
    view->setCanShowCallout(!user);
    view->setAccessibilityLabel(user ? "当前位置" : annotation->title());
    return view;
}

}  // namespace

// ---- MKAnnotationView -------------------------------------------------------------------------

MKAnnotationView::MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(annotation), reuseIdentifier_(std::move(reuseIdentifier)) {
    setUserInteractionEnabled(true);
}

void MKAnnotationView::setImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    // The centre is read before the resize and put back last, so the view stays over its
    // coordinate whatever size the new image has.
    const Point c = center();
    if (image) setBounds(makeRect(0, 0, image->size().width, image->size().height));
    UIImageView::setImage(std::move(image));
    setCenter(c);
}

void MKAnnotationView::setCenterOffset(const Point& offset) {
    ORV_DCHECK_MAIN_THREAD();
    const Point c = center();
    // The old offset is taken out before the new one goes in. With the centre at x 100 and the
    // offset going from 5 to 8, the view moves to 103, not 108.
    setCenter(Point{c.x - centerOffset_.x + offset.x, c.y - centerOffset_.y + offset.y});
    centerOffset_ = offset;
}

// ---- MKMapView: building ----------------------------------------------------------------------

MKMapView::MKMapView() { build(); }
MKMapView::MKMapView(const Rect& frame) : UIView(frame) { build(); }
MKMapView::~MKMapView() {
    // Cancels a pending tile retry, which is posted with this map as its target.
    RunLoop::main().cancelTarget(this);
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void MKMapView::build() {
    setClipsToBounds(true);
    setBackgroundColor(kMapBackground);
    setAccessibilityLabel("地图");
    tileLayer_ = std::make_shared<UIView>(bounds());
    tileLayer_->setUserInteractionEnabled(false);
    annotationLayer_ = std::make_shared<UIView>(bounds());
    addSubview(tileLayer_);
    addSubview(annotationLayer_);
    // Set directly, not through applyCamera: that calls self(), which needs an owning shared
    // pointer, and none exists while the constructor runs.
    zoom_ = std::max(zoom_, minZoom());
}

std::shared_ptr<MKMapView> MKMapView::self() { return std::static_pointer_cast<MKMapView>(shared_from_this()); }

const std::shared_ptr<MapTileLoader>& MKMapView::tileLoader() const {
    ORV_DCHECK_MAIN_THREAD();
    // A null loader stands for the shared one, looked up at first use; setting null later brings
    // the shared one back the same way.
    if (!loader_) loader_ = MapTileLoader::shared();
    return loader_;
}

void MKMapView::setTileLoader(std::shared_ptr<MapTileLoader> loader) {
    ORV_DCHECK_MAIN_THREAD();
    loader_ = std::move(loader);
    // With the old tile views gone, relayout makes new ones and asks the new loader for each
    // visible tile.
    for (auto& [key, view] : tiles_) view->removeFromSuperview();
    tiles_.clear();
    relayout();
}

// ---- Geometry ---------------------------------------------------------------------------------

double MKMapView::minZoom() const {
    // The lowest zoom is the one where the world is as wide as the view: a view four tiles wide
    // gives log2(4) = 2. A width under 1 counts as 1, which keeps the logarithm finite before the
    // view has a size.
    const double width = std::max(bounds().size.width, 1.0);
    return std::max(0.0, std::log2(width / kTileSize));
}

double MKMapView::worldSize() const { return kTileSize * std::exp2(zoom_); }

Point MKMapView::pointForMapPoint(const MKMapPoint& p) const {
    const double w = worldSize();
    // The offset is brought into -0.5 to 0.5, the shorter way round. With the centre at 0.98, a
    // point at 0.02 gives -0.96, which becomes 0.04, just right of the middle.
    double dx = p.x - center_.x;
    // The nearer copy of the world across the date line.
    if (dx > 0.5) dx -= 1;
    if (dx < -0.5) dx += 1;
    return Point{bounds().origin.x + bounds().size.width / 2 + dx * w,
                 bounds().origin.y + bounds().size.height / 2 + (p.y - center_.y) * w};
}

MKCoordinateRegion MKMapView::region() const {
    ORV_DCHECK_MAIN_THREAD();
    const double w = worldSize();
    const double halfW = bounds().size.width / 2 / w;
    const double halfH = bounds().size.height / 2 / w;
    // The latitude span is read back through the projection at the top and bottom edges, while
    // longitude simply scales with width. Edges beyond the square are cut to it, so a view
    // reaching past the top or bottom reports only the latitudes that exist.
    const CLLocationCoordinate2D top = MKCoordinateForMapPoint(MKMapPoint{center_.x, std::max(0.0, center_.y - halfH)});
    const CLLocationCoordinate2D bottom = MKCoordinateForMapPoint(MKMapPoint{center_.x, std::min(1.0, center_.y + halfH)});
    return MKCoordinateRegion{centerCoordinate(), MKCoordinateSpan{top.latitude - bottom.latitude, 2 * halfW * 360}};
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& asked) const {
    ORV_DCHECK_MAIN_THREAD();
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return asked;
    const CLLocationCoordinate2D c = asked.center;
    // A negative span counts by its size and a zero span as a tiny one, so the divisions below
    // stay finite.
    const double lngDelta = std::max(std::fabs(asked.span.longitudeDelta), 1e-9);
    const double latDelta = std::max(std::fabs(asked.span.latitudeDelta), 1e-9);
    const double top = MKMapPointForCoordinate({std::min(c.latitude + latDelta / 2, 90.0), c.longitude}).y;
    const double bottom = MKMapPointForCoordinate({std::max(c.latitude - latDelta / 2, -90.0), c.longitude}).y;
    const double dy = std::max(bottom - top, 1e-12);
    // Solves for the zoom at which the asked degrees fill the width. A view one tile wide asked
    // for 360 degrees gives 0, and for 90 degrees gives 2.
    const double zoomX = std::log2(size.width * 360 / (kTileSize * lngDelta));
    const double zoomY = std::log2(size.height / (kTileSize * dy));
    // The smaller zoom lets both spans fit; the larger would cut off one of them. The limits come
    // last, so a very wide request may still show less than was asked.
    const double zoom = std::clamp(std::min(zoomX, zoomY), minZoom(), kMaxZoom);
    // The region the view shows at that zoom about the same centre.
    const double w = kTileSize * std::exp2(zoom);
    const MKMapPoint mid = clampPoint(MKMapPointForCoordinate(c));
    const double halfH = size.height / 2 / w;
    const double north = MKCoordinateForMapPoint({mid.x, std::max(0.0, mid.y - halfH)}).latitude;
    const double south = MKCoordinateForMapPoint({mid.x, std::min(1.0, mid.y + halfH)}).latitude;
    return MKCoordinateRegion{MKCoordinateForMapPoint(mid), MKCoordinateSpan{north - south, size.width / w * 360}};
}

void MKMapView::setRegion(const MKCoordinateRegion& asked, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) {
        // Without a size no zoom can be worked out from the span, so just the centre is taken and
        // the zoom stays.
        applyCamera(MKMapPointForCoordinate(asked.center), zoom_, animated);
        return;
    }
    const MKCoordinateRegion fits = regionThatFits(asked);
    // Turns the fitted longitude span back into its zoom, the reverse of the width / w * 360 in
    // regionThatFits.
    const double zoom = std::log2(size.width * 360 / (kTileSize * std::max(fits.span.longitudeDelta, 1e-12)));
    applyCamera(MKMapPointForCoordinate(asked.center), zoom, animated);
}

CLLocationCoordinate2D MKMapView::centerCoordinate() const {
    ORV_DCHECK_MAIN_THREAD();
    return MKCoordinateForMapPoint(center_);
}

void MKMapView::setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    applyCamera(MKMapPointForCoordinate(center), zoom_, animated);
}

void MKMapView::setZoomLevel(double zoom, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    applyCamera(center_, zoom, animated);
}

void MKMapView::zoomByScale(double scale, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Written as a negation so that NaN is refused too, along with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale)) return;
    // Zoom is logarithmic: scale 2 adds one level and 0.5 takes one away.
    applyCamera(center_, zoom_ + std::log2(scale), animated);
}

bool MKMapView::zoomAboutPoint(double scale, const Point& p) {
    ORV_DCHECK_MAIN_THREAD();
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    // The limit is applied before the centre is worked out. If applyCamera alone cut the zoom, the
    // centre would belong to a zoom that never took effect, and the point under the finger would
    // slide away.
    const double zoom = std::clamp(zoom_ + std::log2(scale), minZoom(), kMaxZoom);
    // Already at the limit: nothing moves and the delegate hears nothing.
    if (std::fabs(zoom - zoom_) < 1e-9) return false;
    // The map point under p, and the centre that keeps it there at the new zoom.
    const Rect b = bounds();
    // For a point 100 right of the middle in a world going from 1024 to 2048 points, the centre
    // moves right by 100/1024 - 100/2048, about 0.049, and the point stays where it was on screen.
    const Point fromMiddle{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
    const double before = worldSize(), after = kTileSize * std::exp2(zoom);
    const MKMapPoint under{center_.x + fromMiddle.x / before, center_.y + fromMiddle.y / before};
    applyCamera(MKMapPoint{under.x - fromMiddle.x / after, under.y - fromMiddle.y / after}, zoom, false);
    return true;
}

void MKMapView::applyCamera(MKMapPoint center, double zoom, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // The delegate may let go of the map during either call, so it is held until the end.
    auto keep = self();
    // Fetched once, so the delegate that hears the will call also hears the did call, even if
    // another is set in between. The animated flag is only passed on to it; the camera changes at
    // once.
    auto d = delegate();
    if (d) d->mapViewRegionWillChangeAnimated(*this, animated);
    center_ = clampPoint(center);
    // A zoom that is not finite leaves the current one. std::clamp would let NaN through, and NaN
    // would then spoil the placement that follows.
    zoom_ = std::clamp(std::isfinite(zoom) ? zoom : zoom_, minZoom(), kMaxZoom);
    relayout();
    if (d) d->mapViewRegionDidChangeAnimated(*this, animated);
}

Point MKMapView::convertCoordinateToPointToView(const CLLocationCoordinate2D& coordinate, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    return convertPointToView(pointForMapPoint(MKMapPointForCoordinate(coordinate)), view);
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinateFromView(const Point& point, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    const Point p = convertPointFromView(point, view);
    const double w = worldSize();
    // The reverse of pointForMapPoint: the distance from the view's middle, divided by the world's
    // width, is added to the centre. Points beyond the date line wrap, and points above or below
    // the world give its edge.
    const MKMapPoint m{center_.x + (p.x - bounds().origin.x - bounds().size.width / 2) / w,
                       center_.y + (p.y - bounds().origin.y - bounds().size.height / 2) / w};
    return MKCoordinateForMapPoint(clampPoint(m));
}

// ---- Layout -------------------------------------------------------------------------------------

void MKMapView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    tileLayer_->setFrame(bounds());
    annotationLayer_->setFrame(bounds());
    // A wider view raises the lowest zoom, so the zoom is checked again on each layout. This
    // adjustment does not go through applyCamera, so the delegate is not told of it.
    zoom_ = std::clamp(zoom_, minZoom(), kMaxZoom);
    placeTiles();
    placeAnnotationViews();
    // Comes after the annotation views, because the callout is placed from the frame of the
    // selected one.
    placeCallout();
}

// Places everything at once instead of asking for a later layout pass, so a did-change delegate
// already sees the views in their new places. The zoom is not checked here; callers have kept it
// in range.
void MKMapView::relayout() {
    tileLayer_->setFrame(bounds());
    annotationLayer_->setFrame(bounds());
    placeTiles();
    placeAnnotationViews();
    placeCallout();
}

void MKMapView::placeTiles() {
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // Pictures come from the nearest whole level and are stretched or shrunk to the real zoom. At
    // 3.4 level 3 is drawn about 1.32 times its size; at 3.6 level 4 is drawn at about 0.76.
    const int32_t z = static_cast<int32_t>(std::clamp(std::lround(zoom_), 0l, static_cast<long>(kMaxZoom)));
    const int64_t n = int64_t{1} << z;
    const double tile = kTileSize * std::exp2(zoom_ - z);  // points of one tile on screen
    const double w = worldSize();
    // The world point (in points at this zoom) under the view's top left corner.
    const double left = center_.x * w - size.width / 2;
    const double top = center_.y * w - size.height / 2;
    // Columns are left unlimited, so they may be negative or pass n - 1, while rows are cut to the
    // world: it repeats sideways but not up and down.
    const int64_t x0 = static_cast<int64_t>(std::floor(left / tile));
    const int64_t x1 = static_cast<int64_t>(std::floor((left + size.width) / tile));
    const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top / tile)));
    const int64_t y1 = std::min<int64_t>(n - 1, static_cast<int64_t>(std::floor((top + size.height) / tile)));
    // Views still on screen move from tiles_ to this map as the loop meets them, so what is left
    // in tiles_ afterwards has gone off screen.
    std::map<MapTileKey, std::shared_ptr<UIImageView>> kept;
    const auto& loader = tileLoader();
    // The loader's callback holds the map weakly, so a slow tile does not keep a closed map alive.
    std::weak_ptr<MKMapView> weak = self();
    for (int64_t ty = y0; ty <= y1; ++ty) {
        // With n = 4, column -1 asks for tile 3 and column 5 for tile 1, but each is drawn at its
        // own column.
        for (int64_t tx = x0; tx <= x1; ++tx) {
            // Columns past the date line show the world again.
            const MapTileKey key{z, ((tx % n) + n) % n, ty};
            const Rect frame = makeRect(tx * tile - left, ty * tile - top, tile, tile);
            // The same tile can show twice on a world narrower than the view: keyed by column.
            const MapTileKey slot{z, tx, ty};
            std::shared_ptr<UIImageView> view;
            if (auto it = tiles_.find(slot); it != tiles_.end()) {
                view = it->second;
                tiles_.erase(it);
            } else {
                view = std::make_shared<UIImageView>(frame);
                tileLayer_->addSubview(view);
            }
            view->setFrame(frame);
            // A tile that has its real picture is not asked for again; one still on the grid is
            // asked for on each placement, which is how a retry works.
            if (!view->image() || view->image() == pendingTileImage()) {
                auto image = loader ? loader->tileImage(key, [weak](const MapTileKey& k, const std::shared_ptr<UIImage>& image) {
                    if (auto map = weak.lock()) map->tileLoaded(k, image);
                }) : nullptr;
                view->setImage(image ? image : pendingTileImage());
            }
            kept.emplace(slot, std::move(view));
        }
    }
    // Must run before tiles_ is replaced, or the views that left the screen would stay in the tile
    // layer.
    for (auto& [key, view] : tiles_) view->removeFromSuperview();
    tiles_ = std::move(kept);
    updateNeedsNetworkNote();
}

void MKMapView::tileLoaded(const MapTileKey& key, const std::shared_ptr<UIImage>& image) {
    // A null image means the fetch failed. The view keeps its grid, the note is brought up to date
    // and a later try is arranged.
    if (!image) {
        updateNeedsNetworkNote();
        scheduleTileRetry();
        return;
    }
    const int64_t n = int64_t{1} << key.z;
    // A slot holds the unwrapped column and the key the wrapped one, so the slot is wrapped before
    // comparing and each visible copy of the tile gets the picture. A tile from a level no longer
    // shown matches nothing and is dropped.
    for (auto& [slot, view] : tiles_)
        if (slot.z == key.z && slot.y == key.y && ((slot.x % n) + n) % n == key.x) view->setImage(image);
    updateNeedsNetworkNote();
    setNeedsDisplay();
}

void MKMapView::updateNeedsNetworkNote() {
    const auto& loader = tileLoader();
    bool failed = false;
    for (const auto& [slot, view] : tiles_) {
        // Only tiles still without a picture can raise the note, and one whose last fetch failed
        // is enough.
        if (view->image() && view->image() != pendingTileImage()) continue;
        const int64_t n = int64_t{1} << slot.z;
        if (loader && loader->lastFetchFailed(MapTileKey{slot.z, ((slot.x % n) + n) % n, slot.y})) {
            failed = true;
            break;
        }
    }
    // The label is hidden, not destroyed, and serves again at the next failure.
    if (!failed) {
        if (needsNetworkNote_) needsNetworkNote_->setHidden(true);
        return;
    }
    if (!needsNetworkNote_) {
        needsNetworkNote_ = std::make_shared<UILabel>();
        needsNetworkNote_->setText(kNeedsNetworkNote);
        needsNetworkNote_->setFont(UIFont::systemFontOfSize(13));
        needsNetworkNote_->setTextColor(UIColor::whiteColor());
        needsNetworkNote_->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
        needsNetworkNote_->setTextAlignment(NSTextAlignment::Center);
        needsNetworkNote_->setNumberOfLines(1);
        needsNetworkNote_->layer()->setCornerRadius(4);
        needsNetworkNote_->setClipsToBounds(true);
        needsNetworkNote_->setUserInteractionEnabled(false);
        addSubview(needsNetworkNote_);
    }
    const Rect b = bounds();
    // Set on each showing, since the map may have been resized since the last one.
    needsNetworkNote_->setFrame(makeRect(b.origin.x + kNoteMargin, b.origin.y + kNoteMargin,
                                         std::max(0.0, b.size.width - 2 * kNoteMargin), kNoteHeight));
    bringSubviewToFront(needsNetworkNote_.get());
    needsNetworkNote_->setHidden(false);
}

std::shared_ptr<UILabel> MKMapView::needsNetworkNote() const {
    ORV_DCHECK_MAIN_THREAD();
    // A hidden label counts as none, so callers see the note only while it shows.
    return needsNetworkNote_ && !needsNetworkNote_->isHidden() ? needsNetworkNote_ : nullptr;
}

void MKMapView::scheduleTileRetry() {
    // A burst of failed tiles shares one timer, since one placement asks again for all of them.
    if (tileRetryScheduled_) return;
    tileRetryScheduled_ = true;
    std::weak_ptr<MKMapView> weak = self();
    // A moment past the loader's pause, which it counts from the failure, before this call.
    RunLoop::main().postDelayed(
        MapTileLoader::kRetryAfterSeconds + 0.1,
        [weak] {
            auto map = weak.lock();
            if (!map) return;
            // Cleared before the tiles are placed, so that a failure from then on can arrange the
            // next round; left set, it would block further retries.
            map->tileRetryScheduled_ = false;
            // Off screen, the map places its tiles when it shows again.
            if (!map->window()) return;
            map->placeTiles();
            // Tiles that failed later than the first are still in their pause, and the loader
            // does not call back for those: the next round asks for them.
            const auto& loader = map->tileLoader();
            // The rounds go on until each visible tile has its picture. A loader with an empty URL
            // template starts no further round.
            if (loader && !loader->urlTemplate().empty() && map->loadedTileViewCount() < map->tileViewCount())
                map->scheduleTileRetry();
        },
        this);
}

size_t MKMapView::loadedTileViewCount() const {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<size_t>(std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) {
        return t.second->image() && t.second->image() != pendingTileImage();
    }));
}

std::string MKMapView::textShown() const {
    ORV_DCHECK_MAIN_THREAD();
    const MKCoordinateRegion r = region();
    char text[160];
    std::snprintf(text, sizeof text, "map centre %.5f,%.5f span %.5f,%.5f, %zu of %zu tiles", r.center.latitude,
                  r.center.longitude, r.span.latitudeDelta, r.span.longitudeDelta, loadedTileViewCount(), tiles_.size());
    return text;
}

void MKMapView::placeAnnotationViews() {
    for (const auto& annotation : annotations_) {
        auto it = views_.find(annotation.get());
        if (it == views_.end()) continue;
        // The view's centre is the projected coordinate plus its own offset: an offset of (0, -10)
        // puts it ten points above the spot, at any zoom.
        const Point p = pointForMapPoint(MKMapPointForCoordinate(annotation->coordinate()));
        const Point o = it->second->centerOffset();
        it->second->setCenter(Point{p.x + o.x, p.y + o.y});
    }
    // The user's dot stays under the pins.
    if (auto it = views_.find(userLocation_.get()); it != views_.end()) annotationLayer_->sendSubviewToBack(it->second.get());
}

void MKMapView::placeCallout() {
    // The callout is built anew on each call, so it follows the selection, the title and the
    // camera without being updated piece by piece. No selection, a view that refuses callouts or
    // an empty title leaves none.
    if (callout_) {
        callout_->removeFromSuperview();
        callout_.reset();
    }
    if (!selected_) return;
    auto view = viewForAnnotation(selected_.get());
    if (!view || !view->canShowCallout()) return;
    const std::string title = selected_->title();
    if (title.empty()) return;
    auto label = std::make_shared<UILabel>();
    label->setText(title);
    label->setFont(UIFont::boldSystemFontOfSize(15));
    label->setTextColor(UIColor::blackColor());
    label->sizeToFit();
    const Size textSize = label->bounds().size;
    // Text plus padding, at most 20 less than the map's width, though that cap does not fall below
    // 60. On a 320-point map a 100-point title gives 124, and a 400-point one is held to 300.
    const double width = std::min(textSize.width + 2 * kCalloutPadding, std::max(bounds().size.width - 20, 60.0));
    auto bubble = std::make_shared<UIView>(makeRect(0, 0, width, kCalloutHeight));
    bubble->setBackgroundColor(UIColor::whiteColor());
    bubble->layer()->setCornerRadius(8);
    bubble->layer()->setBorderWidth(1);
    bubble->layer()->setBorderColor(UIColor::colorWithWhite(0.75, 1));
    bubble->setAccessibilityLabel("callout");
    label->setFrame(makeRect(kCalloutPadding, (kCalloutHeight - textSize.height) / 2, width - 2 * kCalloutPadding, textSize.height));
    bubble->addSubview(label);
    const Rect f = view->frame();
    const Point o = view->calloutOffset();
    // Centred over the view with a gap of 4 points. For a view whose top is at 200 and no offset,
    // the centre is at 200 - 4 - 22 = 174 and the lower edge at 196.
    bubble->setCenter(Point{f.origin.x + f.size.width / 2 + o.x, f.origin.y - 4 - kCalloutHeight / 2 + o.y});
    annotationLayer_->addSubview(bubble);
    callout_ = bubble;
}

std::shared_ptr<UIView> MKMapView::calloutView() const {
    ORV_DCHECK_MAIN_THREAD();
    return callout_;
}

// ---- Annotations ---------------------------------------------------------------------------------

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::annotations() const {
    ORV_DCHECK_MAIN_THREAD();
    return annotations_;
}

std::shared_ptr<MKAnnotationView> MKMapView::makeView(const std::shared_ptr<MKAnnotation>& annotation) {
    std::shared_ptr<MKAnnotationView> view;
    if (auto d = delegate()) view = d->mapViewViewForAnnotation(*this, annotation);
    // The delegate may return null to ask for the default view.
    if (!view) view = defaultView(annotation, annotation == userLocation_);
    // Needed for a view taken from the reuse pool, since its annotation was cleared when it went
    // in.
    view->setAnnotation(annotation);
    return view;
}

void MKMapView::insertAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    // Adding an annotation twice does nothing, so callers need not check first.
    if (!annotation || views_.count(annotation.get())) return;
    // This list shares ownership of the annotation, which keeps the raw pointer used as key in
    // views_ valid.
    annotations_.push_back(annotation);
    // A placeholder first, so that a delegate that asks for the view meanwhile finds the entry.
    views_[annotation.get()] = nullptr;
    auto view = makeView(annotation);
    if (views_.count(annotation.get()) == 0) return;  // removed again by the delegate
    views_[annotation.get()] = view;
    annotationLayer_->addSubview(view);
}

void MKMapView::addAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = self();
    insertAnnotation(annotation);
    placeAnnotationViews();
}

void MKMapView::addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = self();
    // The views are placed once, after the last insertion, not once per annotation.
    for (const auto& a : annotations) insertAnnotation(a);
    placeAnnotationViews();
}

void MKMapView::removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    // The list holds its own reference, so the annotation lives until the removal is done even if
    // the map had the last other one.
    removeAnnotations({annotation});
}

void MKMapView::removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = self();
    for (const auto& annotation : annotations) {
        // The user's own annotation cannot be removed this way; it goes when setShowsUserLocation
        // is turned off.
        if (!annotation || annotation == userLocation_) continue;
        auto it = views_.find(annotation.get());
        if (it == views_.end()) continue;
        // The view is copied out before the erase, which destroys the map's reference to it.
        auto view = it->second;
        views_.erase(it);
        std::erase(annotations_, annotation);
        // The selection ends here without the delegate's deselect call, unlike in
        // deselectAnnotation.
        if (selected_ == annotation) {
            selected_.reset();
            if (view) view->setSelected(false);
        }
        if (view) {
            view->removeFromSuperview();
            view->setAnnotation(nullptr);
            // Only a view with an identifier can be asked for again, so others are let go. Pooled
            // views are already off the map and tied to no annotation.
            if (!view->reuseIdentifier().empty()) reusePool_[view->reuseIdentifier()].push_back(view);
        }
    }
    placeCallout();
}

std::shared_ptr<MKAnnotationView> MKMapView::viewForAnnotation(const MKAnnotation* annotation) const {
    ORV_DCHECK_MAIN_THREAD();
    auto it = views_.find(annotation);
    // Null for an annotation that is not on the map, and also while its view is still being made.
    return it == views_.end() ? nullptr : it->second;
}

std::shared_ptr<MKAnnotationView> MKMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    // The view comes back unselected and reset, so nothing of its former annotation's state shows
    // under the next one.
    view->setSelected(false);
    view->prepareForReuse();
    return view;
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::selectedAnnotations() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!selected_) return {};
    return {selected_};
}

void MKMapView::selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Selecting the selected annotation again is ignored, so the delegate hears of it once.
    if (!annotation || annotation == selected_) return;
    auto view = viewForAnnotation(annotation.get());
    if (!view || !view->isEnabled()) return;
    auto keep = self();
    // The old selection goes first, so the delegate hears the deselect before the new select and
    // there is one selection at most.
    if (selected_) deselectAnnotation(selected_, animated);
    selected_ = annotation;
    view->setSelected(true, animated);
    placeCallout();
    if (auto d = delegate()) d->mapViewDidSelectAnnotationView(*this, view);
}

void MKMapView::deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!annotation || annotation != selected_) return;
    auto keep = self();
    // Looked up before the reset, because callers pass selected_ itself: after the reset this
    // reference parameter would be empty too.
    auto view = viewForAnnotation(annotation.get());
    selected_.reset();
    // The callout is gone and the selection empty before the delegate is told, so it sees the
    // finished state.
    placeCallout();
    if (view) {
        view->setSelected(false, animated);
        if (auto d = delegate()) d->mapViewDidDeselectAnnotationView(*this, view);
    }
}

// ---- The user -------------------------------------------------------------------------------------

void MKMapView::setShowsUserLocation(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == showsUserLocation_) return;
    showsUserLocation_ = on;
    if (on) {
        // Made on first use and kept when switched off, so switching on again just restarts it. If
        // the device already has a fix, the start delivers it on a later turn of the main loop.
        if (!locationManager_) {
            locationManager_ = std::make_shared<CLLocationManager>();
            locationManager_->setDelegate(std::static_pointer_cast<CLLocationManagerDelegate>(self()));
        }
        locationManager_->startUpdatingLocation();
        if (userLocation_->location()) showUserAnnotation();
        return;
    }
    if (locationManager_) locationManager_->stopUpdatingLocation();
    userLocation_->setLocation(nullptr);
    // Done while the dot's view is still registered, since deselectAnnotation finds the view there
    // to unmark it and to name it to the delegate.
    if (selected_ == userLocation_) deselectAnnotation(userLocation_, false);
    if (auto it = views_.find(userLocation_.get()); it != views_.end()) {
        if (it->second) it->second->removeFromSuperview();
        views_.erase(it);
    }
    std::erase(annotations_, std::shared_ptr<MKAnnotation>(userLocation_));
}

void MKMapView::showUserAnnotation() {
    // The first fix adds the dot; for later ones the insertion does nothing and only the placement
    // moves it.
    insertAnnotation(userLocation_);
    placeAnnotationViews();
}

bool MKMapView::isUserLocationVisible() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!showsUserLocation_ || !userLocation_->location()) return false;
    // Uses the nearer copy of the world, so a dot just across the date line is found too. Points
    // on the edge count as visible.
    const Point p = pointForMapPoint(MKMapPointForCoordinate(userLocation_->coordinate()));
    const Rect b = bounds();
    return p.x >= b.origin.x && p.y >= b.origin.y && p.x <= b.origin.x + b.size.width && p.y <= b.origin.y + b.size.height;
}

void MKMapView::setUserTrackingMode(MKUserTrackingMode mode, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Following the user needs fixes, so any mode but None also turns the location on. Going back
    // to None leaves it on.
    if (mode != MKUserTrackingMode::None) setShowsUserLocation(true);
    const bool changed = mode != trackingMode_;
    trackingMode_ = mode;
    // Without a fix yet there is nothing to centre on; the first one to arrive does it in
    // locationManagerDidUpdateToLocation.
    if (mode != MKUserTrackingMode::None && userLocation_->location())
        setCenterCoordinate(userLocation_->coordinate(), animated);
    if (changed)
        if (auto d = delegate()) d->mapViewDidChangeUserTrackingMode(*this, mode, animated);
}

void MKMapView::locationManagerDidUpdateToLocation(CLLocationManager&, const std::shared_ptr<CLLocation>& newLocation,
                                                   const std::shared_ptr<CLLocation>&) {
    ORV_DCHECK_MAIN_THREAD();
    if (!showsUserLocation_ || !newLocation) return;
    auto keep = self();
    userLocation_->setLocation(newLocation);
    showUserAnnotation();
    if (auto d = delegate()) d->mapViewDidUpdateUserLocation(*this, *userLocation_);
    // The mode is read after the delegate call, so a delegate that ends tracking there stops the
    // map from moving.
    if (trackingMode_ != MKUserTrackingMode::None) setCenterCoordinate(newLocation->coordinate(), true);
}

// ---- Touches ----------------------------------------------------------------------------------------

std::shared_ptr<MKAnnotationView> MKMapView::annotationViewUnder(const std::shared_ptr<UIView>& touched) const {
    // Climbs from the touched view to the direct child of the annotation layer, so a touch on
    // something inside a pin counts as the pin. The callout is also such a child but has no entry
    // in views_, so it yields null.
    for (UIView* v = touched.get(); v && v != this; v = v->superview().get()) {
        if (v->superview().get() != annotationLayer_.get()) continue;
        for (const auto& [annotation, view] : views_)
            if (view.get() == v) return view;
    }
    return nullptr;
}

void MKMapView::touchesBegan(const UITouchSet& touches, const UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    // One finger is followed at a time; others are ignored until it ends or is gone.
    if (touches.empty() || !touch_.expired()) return;
    touch_ = touches.front();
    touchStart_ = touches.front()->locationInView(this);
    // Moves are measured from this centre and the starting point, not from the previous move, so
    // rounding does not build up during a long drag.
    panStartCenter_ = center_;
    panning_ = false;
}

void MKMapView::touchesMoved(const UITouchSet& touches, const UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end() || !scrollEnabled_) return;
    const Point p = touch->locationInView(this);
    const double dx = p.x - touchStart_.x, dy = p.y - touchStart_.y;
    // A shift of (3, 4) is 5 points and may still be a tap; (5, 5) is about 7.1 and starts the
    // pan. Once started, small moves count as well.
    if (!panning_ && std::hypot(dx, dy) < kPanSlop) return;
    if (!panning_) {
        panning_ = true;
        // Sent once per pan; touchesEnded or touchesCancelled sends the matching did call.
        if (auto d = delegate()) d->mapViewRegionWillChangeAnimated(*this, false);
        // A drag by hand ends tracking, or the next fix would pull the map back to the user.
        if (trackingMode_ != MKUserTrackingMode::None) setUserTrackingMode(MKUserTrackingMode::None, false);
    }
    const double w = worldSize();
    // The map follows the finger, so the centre goes the other way: in a world 1000 points wide,
    // dragging 100 to the right lowers the centre's x by 0.1.
    center_ = clampPoint(MKMapPoint{panStartCenter_.x - dx / w, panStartCenter_.y - dy / w});
    relayout();
}

void MKMapView::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    // Let go before any delegate runs, so the next touch can begin even if one of the returns
    // below is taken.
    touch_.reset();
    auto keep = self();
    // A pan ends here and is never also taken for a tap, so it leaves the selection alone.
    if (panning_) {
        panning_ = false;
        if (auto d = delegate()) d->mapViewRegionDidChangeAnimated(*this, false);
        return;
    }
    // A tap on the callout must not reach the last step, which would deselect and close it.
    if (auto touched = touch->view(); callout_ && touched && touched->isDescendantOfView(callout_.get())) return;
    // The second tap of a double tap zooms in; the first already did what a tap does.
    if (touch->tapCount() == 2) {
        zoomAboutPoint(2, touch->locationInView(this));
        return;
    }
    if (auto view = annotationViewUnder(touch->view())) {
        if (auto annotation = view->annotation()) selectAnnotation(annotation, true);
        return;
    }
    // A tap that hit neither callout nor annotation clears the selection.
    if (selected_) deselectAnnotation(selected_, true);
}

void MKMapView::touchesCancelled(const UITouchSet& touches, const UIEvent&) {
    ORV_DCHECK_MAIN_THREAD();
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    touch_.reset();
    // The map stays where the pan left it and the delegate still gets its did call. A cancelled
    // touch that had not panned does nothing, as it is no tap.
    if (panning_) {
        panning_ = false;
        if (auto d = delegate()) d->mapViewRegionDidChangeAnimated(*this, false);
    }
}

}  // namespace orv
