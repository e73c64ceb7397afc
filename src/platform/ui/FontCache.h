#pragma once
// The pinned font's faces from the machine's font cache, for the text layout's own font
// configuration (TextLayout.cpp). Only the text layout and its tests include this header:
// nothing else sees fontconfig.
#include <fontconfig/fontconfig.h>

#include <string>

namespace orv {

// Adds to `config`'s application fonts the faces of `file` as the font cache in
// `cacheDirectory` holds them (fc-cache writes it when fonts are installed; a cache written by
// another fontconfig version is not read). Scanning the file instead, as
// FcConfigAppFontAddFile does, takes longer than all the rest of the text start-up. The file's
// folder is added only while its cache is valid (else fontconfig would scan the folder and
// write a cache of its own), and of the folder's fonts only the file's are accepted. False
// when no face came so: the caller scans the file.
bool addFacesFromFontCache(FcConfig* config, const std::string& file, const std::string& cacheDirectory);

}  // namespace orv
