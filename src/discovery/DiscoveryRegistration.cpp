/*
 * Fills the class registry with the web page screens and the initialisers that let them be created
 * by name. The two templates adapt a typed initWithUrl or initWithId to the common operation
 * signature, which takes JSON arguments and returns an object. Registration starts with the store
 * and ends with the app frame, once the classes, their initialisers, the home screens and the
 * share handler are in place.
 */
#include "discovery/DiscoveryRegistration.h"

#include "platform/foundation/JsonValue.h"

#include <mutex>
#include <stdexcept>

#include "app/neighbours/ShareServicesInterface.h"
#include "app/AppFrameRegistration.h"
#include "app/VXRControllerManager.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRSaleBrowserController.h"
#include "discovery/VXRTopicDetailViewController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "discovery/home/HomeRegistration.h"
#include "platform/foundation/ClassRegistry.h"
#include "store/StoreRegistration.h"
#include "store/items/TravelNoteItem.h"

namespace orv::discovery {

namespace {

template <class T>
void defineInitWithUrl() {
    orv::defineInstanceOperation<T, app::VXRInitOperation>(
        "initWithUrl:", [](T& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            std::optional<std::string> url;
            // With no arguments, or a first one that is not a string, the url stays nullopt; the
            // base browser stores that as an empty address.
            if (!args.empty() && args[0].is_string()) url = args[0].template get<std::string>();
            return self.initWithUrl(url);
        });
}

// The item pages are reached by identifier ("travelnote" and "sale" with "Id").
template <class T>
void defineInitWithId() {
    orv::defineInstanceOperation<T, app::VXRInitOperation>(
        "initWithId:", [](T& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            std::optional<std::string> id;
            if (!args.empty() && args[0].is_string()) id = args[0].template get<std::string>();
            // An id may also arrive as a JSON number: 42 is dumped to the text "42", so both forms
            // reach initWithId as the same string.
            if (!args.empty() && args[0].is_number()) id = args[0].dump();
            return self.initWithId(id);
        });
}

}  // namespace

void orv_discovery_registerAll() {
    static std::once_flag once;
    // Callers that arrive during the first run wait for it to finish. Nothing called in here may
    // call orv_discovery_registerAll again, as re-entering call_once on the same flag can
    // deadlock.
    std::call_once(once, [] {
        // The topic page fetches its topic through the store's models.
        store::orv_store_registerAll();
        orv::registerClass<VXRBaseBrowserController>();
        orv::registerClass<VXRBrowserController>();
        orv::registerClass<VXRTravelNoteBrowserController>();
        orv::registerClass<VXRTravelNoteCommentController>();
        orv::registerClass<VXRSaleBrowserController>();
        defineInitWithUrl<VXRBaseBrowserController>();
        VXRTopicDetailViewController::registerScreen();
        defineInitWithId<VXRTravelNoteBrowserController>();
        defineInitWithId<VXRSaleBrowserController>();
        // Lists of notes open the note they show, without asking the service for it again.
        orv::defineInstanceOperation<VXRTravelNoteBrowserController, app::VXRItemInitOperation>(
            "initWithItem:",
            [](VXRTravelNoteBrowserController& self, std::shared_ptr<orv::Object> item) -> std::shared_ptr<orv::Object> {
                // A null object or one of another type gives null here, so the caller gets no
                // screen instead of a page without a note.
                auto note = std::dynamic_pointer_cast<store::TravelNoteItem>(item);
                return note ? self.initWithItem(note) : nullptr;
            });
        // The discovery tab with its lists.
        home::registerHomeClasses();
        // The pages share through the share wrapper's sheet.
        VXRBrowserController::setShareHandler([](const VXRShareContent& content,
                                                 const std::shared_ptr<orv::UIViewController>& controller,
                                                 VXRBrowserController::ShareResult result) {
            app::ShareServicesInterface::sharedServices()->shareText(
                content.text, content.image, content.imageUrl, content.url, content.title, controller,
                [result](int32_t type, int32_t state, const std::optional<std::string>& error) {
                    // The callback is optional, and calling an empty std::function would throw. A
                    // missing error is passed on as an empty string.
                    if (result) result(type, state, error.value_or(""));
                });
        });
        app::orv_app_frame_registerAll();
    });
}

}  // namespace orv::discovery
