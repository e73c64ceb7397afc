#pragma once
// The map services of the local service:
//
//   GET /maps/tile.php?z=Z&x=X&y=Y   a raster tile of the standard scheme (256 x 256 PNG),
//                                    drawn for the place: land, water (a lake and a river
//                                    near 北京's centre), a park, and roads that thicken at
//                                    zoom 11 and beyond; 404 for a tile outside its zoom's square
//   GET /goffset/goffset1.php?lat=A&lon=B   the coordinate-offset service: "A',B'" as text,
//                                    the coordinate moved by a fixed small shift
//
// Neither is signed. The same tile always gives the same bytes (tiles are drawn once, then
// kept). Tests make either misbehave through LocalService's behaviours on these paths.
//
// Thread-safety: install on any thread; the handlers run on the service's threads.
#include <string>

namespace orv::test {

class LocalService;

inline constexpr const char* kMapTilePath = "/maps/tile.php";
inline constexpr const char* kMapOffsetPath = "/goffset/goffset1.php";
// The shift the offset service adds (degrees of latitude, of longitude).
inline constexpr double kMapOffsetLatitudeShift = 0.00128;
inline constexpr double kMapOffsetLongitudeShift = 0.00608;

void installMapFixtures(LocalService& service);
// The PNG of one tile; "" outside the square.
std::string mapTileBytes(int z, long long x, long long y);

}  // namespace orv::test
