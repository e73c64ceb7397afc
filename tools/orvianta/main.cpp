// orvianta: the application on the headless platform. For now it prepares its home folder and
// shows what it runs with: version, bundle settings (secrets masked) and its folders.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"

namespace {

const char kUsage[] =
    "usage: orvianta [--help] [--version]\n"
    "\n"
    "Prepares the application's home folder and prints the version, the bundle settings\n"
    "(secret values shown as ***) and the folders.\n"
    "\n"
    "Environment:\n"
    "  ORVIANTA_HOME       home folder (default $XDG_DATA_HOME/orvianta or ~/.local/share/orvianta)\n"
    "  ORVIANTA_RESOURCES  resources folder holding Info.plist\n"
    "  ORVIANTA_SETTINGS   a settings file whose keys replace those of Info.plist\n"
    "  ORVIANTA_KEYCHAIN   keychain file (default $XDG_CONFIG_HOME/orvianta/keychain)\n";

std::string versionLine(const orv::Bundle& bundle) {
    std::string name = bundle.infoString(orv::info_keys::kDisplayName);
    if (name.empty()) name = "orvianta";
    return name + " " + bundle.shortVersionString() + " (" + bundle.bundleVersion() + ")";
}

std::string text(const orv::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, orv::Json::error_handler_t::replace);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", versionLine(orv::Bundle::mainBundle()).c_str());
            return 0;
        }
        std::fprintf(stderr, "orvianta: unknown option %s\n\n%s", argv[i], kUsage);
        return 2;
    }

    const orv::Bundle& bundle = orv::Bundle::mainBundle();
    std::printf("%s\n", versionLine(bundle).c_str());
    if (orv::ErrorPtr error = bundle.loadError())
        std::fprintf(stderr, "orvianta: settings: %s\n", error->description().c_str());

    if (orv::ErrorPtr error = orv::Sandbox::prepare()) {
        std::fprintf(stderr, "orvianta: cannot prepare the home folder: %s\n", error->description().c_str());
        return 1;
    }

    std::printf("\nBundle %s\n", bundle.resourcePath().c_str());
    const orv::Json settings = bundle.maskedInfoDictionary();
    for (const auto& [key, value] : settings.items())
        std::printf("  %s = %s\n", key.c_str(), text(value).c_str());

    std::printf("\nFolders\n");
    for (const std::string& folder : orv::Sandbox::allDirectories()) std::printf("  %s\n", folder.c_str());
    return 0;
}
