/*
 * Both public functions go through one helper, handing it the class registry function for the
 * instance table or the class table. The helper checks the class name first and gives back
 * whatever that function answers.
 */
#include "app/VXRMethodReplacement.h"

#include "platform/foundation/Log.h"

namespace orv::app {

namespace {

using Replace = orv::Implementation (*)(std::string_view, std::string_view, orv::Implementation);

orv::Implementation replaceIn(std::string_view className, std::string_view operationName,
                              orv::Implementation implementation, Replace replace) {
    // A misspelt class name in a hook table would otherwise pass without a trace.
    if (!orv::ClassRegistry::classExists(className)) {
        orv::logWarning("VXRMethodReplacement", "no class " + std::string(className) +
                                                    " to replace " + std::string(operationName));
        // Null is also the answer when the class exists but nothing answered the operation before,
        // so only the warning tells the two cases apart.
        return nullptr;
    }
    // The implementation is moved on here, so the registry ends up with the only copy this call
    // was given.
    return replace(className, operationName, std::move(implementation));
}

}  // namespace

orv::Implementation VXRReplaceInstanceMethod(std::string_view className,
                                             std::string_view operationName,
                                             orv::Implementation implementation) {
    return replaceIn(className, operationName, std::move(implementation),
                     &orv::ClassRegistry::replaceInstanceImplementation);
}

orv::Implementation VXRReplaceClassMethod(std::string_view className,
                                          std::string_view operationName,
                                          orv::Implementation implementation) {
    return replaceIn(className, operationName, std::move(implementation),
                     &orv::ClassRegistry::replaceClassImplementation);
}

}  // namespace orv::app
