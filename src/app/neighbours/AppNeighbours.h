#pragma once
#include "app/Namespace.h"
#include "platform/foundation/Error.h"
// What the launch asks of services that live in layers above the app frame: the location
// center (places), the version tracker and the rating prompt (account), the welcome tour, and
// for the mine tab (account) the migration of the guides older versions kept (guides).
// The app frame cannot link those layers, so each is reached through an interface here; the
// layer that owns the service installs it at start-up (its registerAll), as the guide layer
// does with DownloadBookModelInterface.
//
// Until a layer installs its service, a stand-in answers: it does nothing but record what it
// was asked ("appLaunched", "appLaunched:0", "setAppId:712406597" ...), so that the launch can
// run, and be checked, with only the frame linked.
//
// Thread-safety: the accessors and setters any thread; the services' own calls main thread
// only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::app {

// What a stand-in was asked, in order.
class NeighbourCallLog {
public:
    const std::vector<std::string>& calls() const { return calls_; }

protected:
    void record(std::string call) { calls_.push_back(std::move(call)); }

private:
    std::vector<std::string> calls_;
};

// LocationCenter (places and maps).
class LocationCenterInterface {
public:
    virtual ~LocationCenterInterface() = default;
    // Starts watching for significant location changes, until the first update or failure.
    virtual void appLaunched() = 0;

    // The installed location center, else the stand-in.
    static std::shared_ptr<LocationCenterInterface> defaultCenter();
    // Null goes back to a new stand-in.
    static void setDefaultCenter(std::shared_ptr<LocationCenterInterface> center);
};

// AppVersionTracker (account and settings).
class AppVersionTrackerInterface {
public:
    virtual ~AppVersionTrackerInterface() = default;
    // Compares the stored version mark with the running version; announces an upgrade.
    virtual void appLaunched() = 0;

    static std::shared_ptr<AppVersionTrackerInterface> sharedTracker();
    static void setSharedTracker(std::shared_ptr<AppVersionTrackerInterface> tracker);
};

// Appirater, the rating prompt (account and settings).
class AppiraterInterface {
public:
    virtual ~AppiraterInterface() = default;
    // Counts one use; may prompt only when canPromptForRating is true.
    virtual void appLaunched(bool canPromptForRating) = 0;
    // The App Store identifier the rating links use; nothing while the bundle has none.
    virtual void setAppId(const std::optional<std::string>& appId) = 0;

    static std::shared_ptr<AppiraterInterface> sharedInstance();
    static void setSharedInstance(std::shared_ptr<AppiraterInterface> appirater);
};

// WelcomeView, the welcome tour.
class WelcomeViewInterface {
public:
    virtual ~WelcomeViewInterface() = default;
    // Shows the tour on the first run of this version; nothing otherwise.
    virtual void showWelcome() = 0;

    static std::shared_ptr<WelcomeViewInterface> sharedWelcome();
    static void setSharedWelcome(std::shared_ptr<WelcomeViewInterface> welcome);
};

// TransferCenter, the migration of the guides kept by older versions (guides).
class GuideTransferInterface {
public:
    using Completion = std::function<void(bool success, const orv::ErrorPtr& error)>;

    virtual ~GuideTransferInterface() = default;
    // Whether guides of an older version wait to be brought into the download list.
    virtual bool canTransfer() = 0;
    // The completion always runs, on the main thread, after this call has returned.
    virtual void transferWithCompletion(Completion completion) = 0;

    static std::shared_ptr<GuideTransferInterface> defaultTransfer();
    static void setDefaultTransfer(std::shared_ptr<GuideTransferInterface> transfer);
};

// ---- the stand-ins ------------------------------------------------------------------------------

class LocationCenterStandIn : public LocationCenterInterface, public NeighbourCallLog {
public:
    void appLaunched() override { record("appLaunched"); }
};

class AppVersionTrackerStandIn : public AppVersionTrackerInterface, public NeighbourCallLog {
public:
    void appLaunched() override { record("appLaunched"); }
};

class AppiraterStandIn : public AppiraterInterface, public NeighbourCallLog {
public:
    void appLaunched(bool canPromptForRating) override {
        record(canPromptForRating ? "appLaunched:1" : "appLaunched:0");
    }
    void setAppId(const std::optional<std::string>& appId) override {
        record("setAppId:" + appId.value_or(""));
    }
};

// Nothing to bring over: no guide layer stands behind it.
class GuideTransferStandIn : public GuideTransferInterface, public NeighbourCallLog {
public:
    bool canTransfer() override {
        record("canTransfer");
        return false;
    }
    void transferWithCompletion(Completion completion) override;
};

// The real tour (WelcomeView.h): what launch shows unless another is installed.
class WelcomeViewTour : public WelcomeViewInterface {
public:
    void showWelcome() override;
};

}  // namespace orv::app
