#include "platform/ui/FontCache.h"

namespace orv {

namespace {

std::string escapedForXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool addFacesFromFontCache(FcConfig* config, const std::string& file, const std::string& cacheDirectory) {
    const size_t slash = file.rfind('/');
    if (!config || slash == std::string::npos || slash == 0 || cacheDirectory.empty()) return false;
    const std::string folder = file.substr(0, slash);
    const std::string rules = "<?xml version=\"1.0\"?><fontconfig><cachedir>" +
                              escapedForXml(cacheDirectory) +
                              "</cachedir><selectfont><rejectfont><glob>" + escapedForXml(folder) +
                              "/*</glob></rejectfont><acceptfont><glob>" + escapedForXml(file) +
                              "</glob></acceptfont></selectfont></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse))
        return false;
    const auto* folderName = reinterpret_cast<const FcChar8*>(folder.c_str());
    FcCache* cache = FcDirCacheLoad(folderName, config, nullptr);
    if (!cache) return false;
    FcDirCacheUnload(cache);
    if (!FcConfigAppFontAddDir(config, folderName)) return false;
    FcFontSet* faces = FcConfigGetFonts(config, FcSetApplication);
    return faces && faces->nfont > 0;
}

}  // namespace orv
