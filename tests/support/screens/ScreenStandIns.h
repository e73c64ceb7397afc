#pragma once
// Stand-ins for the screens of the layers above the app frame (guides, destinations,
// discovery), for the test programs that do not link those layers. The frame's screen registry
// names every screen, so such a program registers the stand-ins of the layers it lacks before
// the frame registers (orv_app_frame_registerAll; ScreenStandInRegistration.h). Each has its
// registered class name and its initialiser, keeps the initialiser's arguments and
// shows them (StandInScreen.h). A program that registers a layer does not register its
// stand-ins: the class registry refuses a second class under one name.
//
// Thread-safety: main thread only.
#include <memory>

#include "support/screens/StandInScreen.h"

namespace orv::app {

// ---- Offline guide books -------------------------------------------------------------------
class VXRCityChapterViewController : public VXRBaseViewController, public VXRStubScreenArguments {
    ORV_CLASS(VXRCityChapterViewController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    // "read": the guide-book reader.
    std::shared_ptr<VXRCityChapterViewController> initWithBookID(const Text& bookID, const Text& title);
};

class VXRBookListForMDDViewController : public VXRBaseViewController, public VXRStubScreenArguments {
    ORV_CLASS(VXRBookListForMDDViewController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    // "mddbooks": the guide list of a destination.
    std::shared_ptr<VXRBookListForMDDViewController> initWithMddId(const Text& mddId, const Text& title);
};

// ---- Destinations and search ---------------------------------------------------------------
class VXRDestinationViewController : public VXRBaseViewController, public VXRStubScreenArguments {
    ORV_CLASS(VXRDestinationViewController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    // "mdd": the destination home screen.
    std::shared_ptr<VXRDestinationViewController> initWithId(const Text& mddId, const Text& title);
};

class VXRDestinationNotesViewController : public VXRBaseViewController, public VXRStubScreenArguments {
    ORV_CLASS(VXRDestinationNotesViewController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    // "notes": the travel notes of a destination.
    std::shared_ptr<VXRDestinationNotesViewController> initWithMddID(const Text& mddID, const Text& mddName);
};

// ---- Discovery content and web pages -------------------------------------------------------
class VXRBaseBrowserController : public VXRBaseViewController, public VXRStubScreenArguments {
    ORV_CLASS(VXRBaseBrowserController, VXRBaseViewController)
public:
    void viewDidLoad() override;
    // The in-app web page for an absolute URL.
    std::shared_ptr<VXRBaseBrowserController> initWithUrl(const Text& url);
    const Text& url() const { return argument(0); }
};

class VXRBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRBrowserController, VXRBaseBrowserController)
};

class VXRTopicDetailViewController : public VXRBrowserController {
    ORV_CLASS(VXRTopicDetailViewController, VXRBrowserController)
public:
    void viewDidLoad() override;
    // "topic": a topic page by identifier.
    std::shared_ptr<VXRTopicDetailViewController> initWithTopicId(const Text& topicId, const Text& title,
                                                                  const Text& topicImg);
};

class VXRTravelNoteBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRTravelNoteBrowserController, VXRBaseBrowserController)
public:
    // "travelnote": a travel note by identifier.
    std::shared_ptr<VXRTravelNoteBrowserController> initWithId(const Text& noteId);
    // The item the screen was made with ("initWithItem:"); null when made by identifier.
    const std::shared_ptr<orv::Object>& item() const { return item_; }
    void setItem(std::shared_ptr<orv::Object> item) { item_ = std::move(item); }

private:
    std::shared_ptr<orv::Object> item_;
};

class VXRSaleBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRSaleBrowserController, VXRBaseBrowserController)
public:
    // "sale": a sale's detail page by identifier.
    std::shared_ptr<VXRSaleBrowserController> initWithId(const Text& saleId);
};

}  // namespace orv::app
