/*
 * Checks how the client's settings are loaded, overridden, looked up and printed. The main bundle
 * answers for the shipped settings, while separate bundles built on the same resource folder take
 * an override file, so that broken input can be tried apart from the main one. Loading does not
 * throw: a failure is kept in loadError and whatever could be read still answers. The masking test
 * then walks the whole dictionary to prove that no secret's value reaches the printed form.
 */
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "support/DeepJson.h"

using orv::Bundle;
namespace keys = orv::info_keys;

// Settings are held to three degrees: exact values, then only a form, then merely not empty.
// Changing a fixed value in the settings file means changing it here too, and some of the ids come
// back inside the URL schemes at the end.
TEST(Bundle, TheSettingsFileCarriesTheFixedClientValues) {
    Bundle& bundle = Bundle::mainBundle();
    // Stops at once, since without the file each check below would fail for the same reason. The
    // message is built only on failure, so the null error of a good load is not followed.
    ASSERT_EQ(bundle.loadError(), nullptr) << bundle.loadError()->description();
    const std::vector<std::pair<const char*, const char*>> fixedValues = {
        {keys::kConsumerSecret, "3ff952a7c99242677e7020e0a5a7568e"},
        {keys::kDefaultToken, "0_9c3e1b7d0a4f8265e3c1d9b7a0f42c68"},
        {keys::kDefaultTokenSecret, "e4887603e82fdeb0b1fe99173f380c60"},
        {keys::kUmengAppKey, "5c244a109e2275f3fc9ca818"},
        {keys::kTalkingDataAppKey, "3CE2747898917EFE1E68160ACDCC6E2E"},
        {keys::kTalkingDataAppCpaKey, "f7c1d093e5b2a6481d9ce0f7b3a2c615"},
        {keys::kShareKitAppKey, "4c7d19f0e3"},
        {keys::kWeChatAppId, "wx1f9e04c3d8a5b617"},
        {keys::kSinaWeiboAppKey, "3906418825"},
        {keys::kSinaWeiboAppSecret, "9dbc9847ce9b33eab2d48423ce4d5dd3"},
        {keys::kQQAppId, "837619462"},
        {keys::kTencentWeiboAppKey, "495870614"},
        {keys::kTencentWeiboAppSecret, "e8fc0d8211ff228aab7fb7444c697bae"},
        {keys::kRenrenAppId, "948206"},
        {keys::kRenrenAppKey, "c234c02599d7bf4c6b4e3c39315003ae"},
        {keys::kRenrenAppSecret, "a09c57333addf2bcd465aa88f38a2ccf"},
        {keys::kEvernoteConsumerKey, "quintera"},
        {keys::kEvernoteConsumerSecret, "7e7e591336ee1e11"},
    };
    // The lookup gives an optional, so a missing key fails the comparison instead of passing for
    // an empty text.
    for (const auto& [key, value] : fixedValues) EXPECT_EQ(bundle.stringForInfoDictionaryKey(key), value) << key;

    // Values left to us still have their expected forms.
    std::string consumerKey = bundle.infoString(keys::kConsumerKey);
    // The size is tested first, so the character is read only when there is one. The cast is
    // needed because isdigit is undefined for negative char values.
    EXPECT_TRUE(consumerKey.size() == 1 && isdigit(static_cast<unsigned char>(consumerKey[0])));
    for (const char* key : {keys::kClickSigningKey, keys::kPatchSigningKey}) {
        std::string value = bundle.infoString(key);
        EXPECT_EQ(value.size(), 32u) << key;
        // Only lower-case digits pass; the same key in capitals would fail.
        EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
    for (const char* key : keys::kServiceHostKeys) {
        std::string host = bundle.infoString(key);
        // rfind with position 0 looks only at the start, which makes it a prefix test. "https"
        // passes as well.
        EXPECT_EQ(host.rfind("http", 0), 0u) << key;
        EXPECT_NE(host.back(), '/') << key;
    }
    // Account passwords and tokens go to these two: never in clear.
    EXPECT_EQ(bundle.infoString(keys::kApiHost).rfind("https://", 0), 0u);
    EXPECT_EQ(bundle.infoString(keys::kLoginHost).rfind("https://", 0), 0u);
    for (const char* key : {keys::kShortVersion, keys::kVersion, keys::kIdentifier, keys::kDisplayName,
                            keys::kChannelId, keys::kAppstoreId, keys::kReachabilityHost,
                            keys::kTabletBundleIdentifier, keys::kSinaWeiboRedirectUri,
                            keys::kTencentWeiboRedirectUri})
        EXPECT_FALSE(bundle.infoString(key).empty()) << key;

    // The social services return on the schemes the sharing kit expects.
    std::vector<std::string> schemes;
    // A URL type can hold several schemes. They are flattened in file order, so the comparison
    // below also fixes their order and number.
    for (const auto& type : bundle.objectForInfoDictionaryKey(keys::kURLTypes))
        for (const auto& scheme : type["CFBundleURLSchemes"]) schemes.push_back(scheme);
    EXPECT_EQ(schemes, (std::vector<std::string>{"orvianta", "sinaweibosso.3906418825", "wx1f9e04c3d8a5b617",
                                                 "tencent837619462", "rm948206" + bundle.bundleIdentifier()}));
}

// An override may be a property list or JSON. Its keys win, keys it lacks fall back to the
// bundle's own, and keys the bundle does not know are added.
TEST(Bundle, OverridesReplaceKeysFromAFileOrInCode) {
    const std::string resources = Bundle::defaultResourcePath();
    const std::string home = orv::Sandbox::homeDirectory();
    const std::string plist = orv::joinPath(home, "settings.plist");
    // A null result means that the file was written.
    ASSERT_EQ(orv::writeFileAtomically(plist, "<dict><key>KSVApiHost</key><string>http://127.0.0.1:8080</string>"
                                              "<key>Extra</key><integer>5</integer></dict>"),
              nullptr);
    Bundle fromPlist(resources, plist);
    EXPECT_EQ(fromPlist.loadError(), nullptr);
    EXPECT_EQ(fromPlist.infoString(keys::kApiHost), "http://127.0.0.1:8080");
    EXPECT_EQ(fromPlist.objectForInfoDictionaryKey("Extra"), 5);
    EXPECT_EQ(fromPlist.stringForInfoDictionaryKey("Extra"), std::nullopt);  // not a text
    EXPECT_EQ(fromPlist.infoString(keys::kChannelId), Bundle::mainBundle().infoString(keys::kChannelId));

    const std::string json = orv::joinPath(home, "settings.json");
    // The space before the brace is part of the file, and the text must still be taken for JSON.
    ASSERT_EQ(orv::writeFileAtomically(json, R"( {"Channel_id": "test"} )"), nullptr);
    EXPECT_EQ(Bundle(resources, json).infoString(keys::kChannelId), "test");

    // A broken override is reported; the bundle's own keys still answer.
    ASSERT_EQ(orv::writeFileAtomically(json, "{broken"), nullptr);
    Bundle broken(resources, json);
    EXPECT_NE(broken.loadError(), nullptr);
    EXPECT_FALSE(broken.infoString(keys::kApiHost).empty());
    EXPECT_NE(Bundle(home, "").loadError(), nullptr);  // no Info.plist there
    // Nesting this deep has to come back as a load error; a reader that recursed without a limit
    // could use up the stack instead.
    ASSERT_EQ(orv::writeFileAtomically(json, orv::test::deeplyNestedJson(orv::test::kHostileDepth, true)), nullptr);
    EXPECT_NE(Bundle(resources, json).loadError(), nullptr);

    Bundle& main = Bundle::mainBundle();
    main.setInfoValue(keys::kAppstoreId, "42");
    EXPECT_EQ(main.infoString(keys::kAppstoreId), "42");
    // Setting null hides the key: the value from the file does not come back, the object lookup
    // gives JSON null and the text lookup gives nothing.
    main.setInfoValue(keys::kAppstoreId, nullptr);
    EXPECT_TRUE(main.objectForInfoDictionaryKey(keys::kAppstoreId).is_null());
    EXPECT_EQ(main.stringForInfoDictionaryKey(keys::kAppstoreId), std::nullopt);
}

// The extension may be given apart or within the name, and each refusal is an empty path.
TEST(Bundle, ResourcesAreFoundOnlyInsideTheFolder) {
    const Bundle& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.pathForResource("Info", "plist"), bundle.resourcePath() + "/Info.plist");
    EXPECT_EQ(bundle.pathForResource("Info.plist", ""), bundle.resourcePath() + "/Info.plist");
    EXPECT_EQ(bundle.pathForResource("missing", "png"), "");
    // Refused for its form: a name that climbs out of the folder gets no path, even if it would
    // lead back in.
    EXPECT_EQ(bundle.pathForResource("../resources/Info", "plist"), "");
    EXPECT_EQ(bundle.pathForResource("/etc/passwd", ""), "");
    EXPECT_EQ(bundle.pathForResource("", ""), "");
}

// Whether a key is secret is judged from the key, not from its value. The last one,
// "user_password", is not among the settings' key constants and must be caught all the same.
TEST(Bundle, SecretsAreMaskedForPrinting) {
    for (const char* key : {keys::kConsumerSecret, keys::kDefaultToken, keys::kDefaultTokenSecret,
                            keys::kClickSigningKey, keys::kPatchSigningKey, keys::kSinaWeiboAppSecret,
                            keys::kTencentWeiboAppSecret, keys::kRenrenAppSecret, keys::kEvernoteConsumerSecret,
                            "user_password"})
        EXPECT_TRUE(Bundle::isSecretKey(key)) << key;
    for (const char* key : {keys::kConsumerKey, keys::kApiHost, keys::kChannelId, keys::kWeChatAppId})
        EXPECT_FALSE(Bundle::isSecretKey(key)) << key;

    Bundle& bundle = Bundle::mainBundle();
    // The secret sits in an object inside a list under a harmless key, so masking has to go down
    // through both.
    bundle.setInfoValue("Nested", orv::Json{{"list", orv::Json::array({orv::Json{{"oauth_token", "deep-secret"}}})}});
    orv::Json masked = bundle.maskedInfoDictionary();
    std::string printed = masked.dump();
    // Read after masking and still holding the real values: the masked dictionary is a separate
    // one.
    const orv::Json info = bundle.infoDictionary();
    size_t secrets = 0;
    for (const auto& [key, value] : info.items()) {
        if (Bundle::isSecretKey(key)) {
            ++secrets;
            EXPECT_EQ(masked[key], "***") << key;
            // The whole printed text is searched, so a secret repeated under a harmless key would
            // be found too. The value must be a non-empty string: get throws on another type, and
            // an empty text is found everywhere.
            EXPECT_EQ(printed.find(value.get<std::string>()), std::string::npos) << key;
        }
    }
    // The settings carry the client secrets; a loop that met none would have checked nothing.
    EXPECT_GT(secrets, 0u);
    EXPECT_EQ(printed.find("deep-secret"), std::string::npos);
    // Keys that are not secret must come through unchanged, or masking everything would pass.
    EXPECT_EQ(masked[keys::kConsumerKey], bundle.infoString(keys::kConsumerKey));
}
