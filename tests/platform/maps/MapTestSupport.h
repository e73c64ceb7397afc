#pragma once
// Shared by the map tests: a map view in a visible window, annotations, and a delegate that
// records what the map told it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/maps/MKMapView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "support/LoopTest.h"

namespace mapstest {

class Place : public orv::Object, public orv::MKAnnotation {
    ORV_CLASS(Place, orv::Object)
public:
    Place(double lat, double lng, std::string title = "") : coordinate_{lat, lng}, title_(std::move(title)) {}
    orv::CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    std::string title() const override { return title_; }

private:
    orv::CLLocationCoordinate2D coordinate_;
    std::string title_;
};

// Records "select <title>", "deselect <title>", "region" (did change) in order.
class RecordingDelegate : public orv::MKMapViewDelegate {
public:
    std::vector<std::string> calls;
    std::function<std::shared_ptr<orv::MKAnnotationView>(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotation>&)> makeView;

    std::shared_ptr<orv::MKAnnotationView> mapViewViewForAnnotation(
        orv::MKMapView& map, const std::shared_ptr<orv::MKAnnotation>& annotation) override {
        return makeView ? makeView(map, annotation) : nullptr;
    }
    void mapViewDidSelectAnnotationView(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotationView>& view) override {
        calls.push_back("select " + view->annotation()->title());
    }
    void mapViewDidDeselectAnnotationView(orv::MKMapView&, const std::shared_ptr<orv::MKAnnotationView>& view) override {
        calls.push_back("deselect " + (view->annotation() ? view->annotation()->title() : std::string("?")));
    }
    void mapViewRegionDidChangeAnimated(orv::MKMapView&, bool) override { calls.push_back("region"); }
};

class MapTest : public orv::test::LoopTest {
protected:
    void SetUp() override {
        orv::RunLoop::main().resetForTesting();
        orv::RunLoop::main().setVirtualClock(true);
        orv::DeviceLocation::reset();
        // No tiles unless a test asks for them: an empty template fetches nothing.
        orv::MapTileLoader::setShared(std::make_shared<orv::MapTileLoader>(""));
    }
    void TearDown() override {
        if (window_) window_->setHidden(true);
        orv::MapTileLoader::setShared(nullptr);
        orv::RunLoop::main().resetForTesting();
    }

    // A 320 x 480 map in a visible window.
    std::shared_ptr<orv::MKMapView> showMap() {
        window_ = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
        auto map = std::make_shared<orv::MKMapView>(orv::makeRect(0, 0, 320, 480));
        window_->addSubview(map);
        window_->makeKeyAndVisible();
        map->layoutIfNeeded();
        return map;
    }

    std::shared_ptr<orv::UIWindow> window_;
};

}  // namespace mapstest
