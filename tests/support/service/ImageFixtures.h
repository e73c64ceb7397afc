#pragma once
// Sample pictures for the local service. The sample content names its pictures on the host
// "http://img.orvianta.test/" (covers, photos, portraits, icons); the service rewrites those
// addresses in its replies to its own "/img/..." paths and serves there a picture drawn for
// the address: a landscape (JPEG) for photos and covers, a round badge (PNG) for icons, each
// in the pixel size its kind takes on screen at 2x (a travel note's cover 212 x 140, an
// advertisement 608 x 242 as its list asks, a portrait 120 x 120 ...). The same address always
// gives the same bytes, and the sizes of one picture (a note's cover, banner and big picture,
// a photo and its "_s" square) show one scene. Picture requests carry no signature.
//
// Thread-safety: install on any thread; the handlers and applyImageUrls run on the service's
// threads (pictures are drawn once, under a lock).
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Json.h"

struct _cairo_surface;

namespace orv::test {

class LocalService;

inline constexpr const char* kSampleImageHost = "http://img.orvianta.test/";

// Serves the pictures of the addresses on the sample host (others are ignored).
void installImageFixtures(LocalService& service, const std::vector<std::string>& addresses);
// Every text in the JSON that starts with the sample host, pointed at the service instead;
// so are the addresses of the sample pages (SamplePages.h).
void applyImageUrls(const LocalService& service, Json& json);
// The addresses on the sample host that the JSON names, in the order met.
void collectImageUrls(const Json& json, std::vector<std::string>& out);
// The picture of a path under the sample host ("note/30001.jpg"), and its pixel size.
std::string sampleImageBytes(const std::string& path);
Size sampleImagePixelSize(const std::string& path);
// The drawing's PNG bytes (the map tiles are drawn the same way).
std::string pngOf(_cairo_surface* surface);

}  // namespace orv::test
