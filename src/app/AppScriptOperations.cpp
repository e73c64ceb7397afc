/*
 * Exposes the shared application object to script patches by registering its class, then attaching
 * two operations under that class name.
 */
#include "app/AppScriptOperations.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/JsonValue.h"
#include "platform/ui/UIApplication.h"
#include "sdk/patch/ScriptBridge.h"

namespace orv::app {

void exportApplicationToScripts() {
    using orv::sdk::ScriptBridge;
    // The factory returns the existing shared object instead of building one, so scripts act on
    // the live application; the casts below rely on self being that type.
    orv::registerClass<orv::UIApplication>([] { return orv::UIApplication::sharedApplication(); });
    const std::string application = orv::UIApplication::staticClassName();
    ScriptBridge::exportOperation(application, "openURL", [](orv::Object& self, const orv::Json& args) {
        return orv::Json(static_cast<orv::UIApplication&>(self).openURL(ScriptBridge::textArgument(args, 0)));
    });
    ScriptBridge::exportOperation(application, "canOpenURL", [](orv::Object& self, const orv::Json& args) {
        return orv::Json(static_cast<orv::UIApplication&>(self).canOpenURL(ScriptBridge::textArgument(args, 0)));
    });
}

}  // namespace orv::app
