/*
 * Fills the class registry with the SDK's classes, once per process. Plain models are registered
 * by type alone, while shared objects get a factory that returns the existing instance, so making
 * one by name cannot produce a second. The script operations are exported and the test class
 * loaded in the same single pass, after the classes are registered.
 */
#include "sdk/SdkRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "sdk/engine/KSVDataCenter.h"
#include "sdk/engine/KSVDataIdentifier.h"
#include "sdk/engine/KSVDataModel.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/engine/KSVTask.h"
#include "sdk/login/KSVLoginModel.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/KSVUserLoginManager.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/message/MSMessage.h"
#include "sdk/patch/KSVLuaPatcher.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceModel.h"
#include "sdk/utils/TestClass.h"

namespace orv::sdk {

void orv_sdk_registerAll() {
    static std::once_flag once;
    // Concurrent callers wait here until the first one has finished, so on return the classes are
    // registered for each of them. If the body throws, the flag stays unset and the next call runs
    // the whole list again. Nothing called from the body may call orv_sdk_registerAll itself: it
    // would wait on its own unfinished run.
    std::call_once(once, [] {
        orv::registerClass<KSVDataIdentifier>();
        orv::registerClass<KSVDataStatus>();
        // Singletons are reached through their shared accessors, never made by name.
        orv::registerClass<KSVDataCenter>([] { return KSVDataCenter::sharedInstance(); });
        orv::registerClass<KSVHttpEngine>([] { return KSVHttpEngine::sharedInstance(); });
        orv::registerClass<KSVSdkEnvironment>([] { return KSVSdkEnvironment::sharedInstance(); });
        orv::registerClass<WZKLoginManager>([] { return WZKLoginManager::sharedInstance(); });
        orv::registerClass<KSVDataModel>();
        orv::registerClass<KSVServiceModel>();
        orv::registerClass<KSVTask>();
        orv::registerClass<KSVHttpTask>();
        orv::registerClass<KSVHttpRequest>();
        orv::registerClass<KSVUserInfo>();
        orv::registerClass<KSVLoginModel>();
        orv::registerClass<KSVUserLoginManager>(
            [] { return KSVUserLoginManager::sharedInstance(); });
        orv::registerClass<MSMessage>();
        orv::registerClass<MSMessageFeedback>();
        orv::registerClass<MSMessageSystem>();
        orv::registerClass<KSVMessageCenter>([] { return KSVMessageCenter::sharedInstance(); });
        // Script patches reach the patcher by name (orv.new) and call what it exports; the
        // application registers and exports its own classes the same way.
        orv::registerClass<KSVLuaPatcher>([] { return KSVLuaPatcher::sharedInstance(); });
        KSVLuaPatcher::exportScriptOperations();
        TestClass::load();
    });
}

}  // namespace orv::sdk
