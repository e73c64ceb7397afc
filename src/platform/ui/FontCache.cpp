/*
 * Loads one font file's faces into a fontconfig configuration: in-memory rules first, then a probe
 * of the folder's cache, then the folder itself.
 */
#include "platform/ui/FontCache.h"

#include "platform/foundation/TextUtils.h"

namespace orv {

bool addFacesFromFontCache(FcConfig* config, const std::string& file, const std::string& cacheDirectory) {
    const size_t slash = file.rfind('/');
    // "/a/b.ttf" gives the folder "/a"; a slash at 0 would leave it empty.
    if (!config || slash == std::string::npos || slash == 0 || cacheDirectory.empty()) return false;
    const std::string folder = file.substr(0, slash);
    std::string rules = "<?xml version=\"1.0\"?><fontconfig><cachedir>";
    appendXmlEscaped(rules, cacheDirectory);
    // Fontconfig lets an accept pattern win over a reject one, so the file survives its folder's
    // rejection.
    rules += "</cachedir><selectfont><rejectfont><glob>";
    appendXmlEscaped(rules, folder);
    rules += "/*</glob></rejectfont><acceptfont><glob>";
    appendXmlEscaped(rules, file);
    rules += "</glob></acceptfont></selectfont></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse))
        return false;
    const auto* folderName = reinterpret_cast<const FcChar8*>(folder.c_str());
    FcCache* cache = FcDirCacheLoad(folderName, config, nullptr);
    if (!cache) return false;
    // The load was only a probe, so its reference is released at once.
    FcDirCacheUnload(cache);
    if (!FcConfigAppFontAddDir(config, folderName)) return false;
    // The set belongs to `config` and must not be destroyed here.
    FcFontSet* faces = FcConfigGetFonts(config, FcSetApplication);
    return faces && faces->nfont > 0;
}

}  // namespace orv
