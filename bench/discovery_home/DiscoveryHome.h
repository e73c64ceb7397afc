#pragma once
// A home folder as a person's second start finds it: one launch with the network has cached
// the discovery home's groups and the banner's advertisements (and ended the first run, so
// the welcome tour does not cover the tab). Shared by the benchmarks of a start to the
// discovery home. Main thread only; prepareDiscoveryHome runs in a process of its own.
#include <memory>
#include <string>

namespace orv::discovery {
class VXRRecommendBannerView;
}

namespace orvbench {

// The discovery home's banner; null before the home is shown.
std::shared_ptr<orv::discovery::VXRRecommendBannerView> discoveryBanner();

// The discovery home shows its groups and the banner its advertisements.
bool showsCachedContent();

// The first launch, against the service at `url`: 0, or a negative step that failed.
double prepareDiscoveryHome(const std::string& url);

// A fresh copy of the prepared home for one start ("<prepared>-run"); "" when it cannot be made.
std::string copyOfHome(const std::string& prepared);

// The prepared home's download list holds `guides` installed guides more (ids from 300000 up,
// each with its record, c_finish 1), written with the catalog's own statements in one
// transaction, and its log folded into the file, as a home that has run a while keeps its
// catalog: 0, or a negative step that failed. Run where the home is this process's own.
double listInstalledGuides(int guides);

}  // namespace orvbench
