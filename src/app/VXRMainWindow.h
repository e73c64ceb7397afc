#pragma once
// VXRMainWindow: the application's main window. Before the platform delivers a touch, it
// reports every touch that begins or ends anywhere in the application as a bus event, and
// every finished device motion after the platform has handled it.
//
// Parameter objects (orv::Json): a touch's location in window coordinates in the dictionary
// form of a point; a motion's subtype as a number (1 for a shake).
//
// Thread-safety: main thread only.
#include "app/Namespace.h"
#include "platform/ui/UIWindow.h"

namespace orv::app {

inline constexpr const char* kNotify_MainWindownTouchBegin_ParamCGPoiint =
    "kNotify_MainWindownTouchBegin_ParamCGPoiint";
inline constexpr const char* kNotify_MainWindownTouchEnd_ParamCGPoiint =
    "kNotify_MainWindownTouchEnd_ParamCGPoiint";
inline constexpr const char* kNotify_UserMotioinEnd = "kNotify_UserMotioinEnd";

class VXRMainWindow : public orv::UIWindow {
    ORV_CLASS(VXRMainWindow, orv::UIWindow)
public:
    using orv::UIWindow::UIWindow;
    // Takes itself off the bus.
    ~VXRMainWindow() override;

    void sendEvent(const orv::UIEvent& event) override;
    void motionEnded(orv::UIEventSubtype motion, const orv::UIEvent& event) override;
};

}  // namespace orv::app
