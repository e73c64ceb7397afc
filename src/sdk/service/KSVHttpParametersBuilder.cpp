/*
 * Collects application, device and user facts from the shared environment into a JSON object, and
 * wraps request parameters into the one field "s". The shorter composeParameterS forms end in the
 * three-argument one, which copies the parameters, adds the common ones if asked, signs the text
 * of that copy and serialises the result. The caller's object stays unchanged there, while
 * getPublicParameterFilledDictionary writes into the object it is given.
 */
#include "sdk/service/KSVHttpParametersBuilder.h"

#include "platform/foundation/JsonValue.h"

#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVJsonUtils.h"

namespace orv::sdk {

namespace {
// A value of std::nullopt adds no key, but an empty text is still passed on, so absent and empty
// stay distinct.
void setText(orv::Json& params, const std::optional<std::string>& value, const char* key) {
    if (value) setURLStringValue(params, orv::Json(*value), key);
}
}  // namespace

bool KSVHttpParametersBuilder::getPublicParameterFilledDictionary(orv::Json* params) {
    if (!params || !params->is_object()) return false;
    auto& env = *KSVSdkEnvironment::sharedInstance();
    orv::Json& p = *params;
    setText(p, std::string("ios"), "device_type");
    setText(p, env.appCode(), "app_code");
    setText(p, env.openUDID(), "open_udid");
    setText(p, env.channelId(), "channel_id");
    setText(p, std::string(env.isDEBUG() ? "1" : "0"), "debug");
    setText(p, env.appVersion(), "app_ver");
    setText(p, env.systemVersion(), "sys_ver");
    setText(p, env.ksvSDKVersion(), "ksvsdk_ver");
    setText(p, env.hardwareModel(), "hardware_model");
    setText(p, env.idfa(), "idfa");
    setText(p, env.idfv(), "idfv");
    if (env.hasLogin()) setText(p, env.userInfo()->uid(), "uid");
    setText(p, env.pushDeviceToken(), "device_token");
    return true;
}

orv::Json KSVHttpParametersBuilder::composeParameterS(const orv::Json& params,
                                                      bool autoFillPublicParameters,
                                                      const std::string& serviceSignSecret) {
    // A value that is not an object becomes an empty one, so the fill below cannot refuse it and
    // its answer needs no check.
    orv::Json data = params.is_object() ? params : orv::Json::object();
    if (autoFillPublicParameters) getPublicParameterFilledDictionary(&data);
    orv::Json document = orv::Json::object();
    document["data"] = data;
    if (!serviceSignSecret.empty()) {
        // The common parameters must be in by now: the digest covers the text of data, so a key
        // added later would not be signed.
        std::string dataText = KSVJsonUtils::stringEncodingJsonObject(data).value_or("");
        document["sign"] = md5Encode(dataText + serviceSignSecret);
    }
    orv::Json result = orv::Json::object();
    result["s"] = KSVJsonUtils::stringEncodingJsonObject(document).value_or("");
    return result;
}

orv::Json KSVHttpParametersBuilder::composeParameterS(const orv::Json& params,
                                                      bool autoFillPublicParameters) {
    return composeParameterS(params, autoFillPublicParameters, "");
}

orv::Json KSVHttpParametersBuilder::composeParameterS(const orv::Json& params) {
    return composeParameterS(params, true, "");
}

}  // namespace orv::sdk
