#pragma once
// The sample destinations of the local service in full, as the destination screen asks for
// them one by one ("/nb/orvianta/mdd.php" with type "7" and "ids"): 北京 (10065) and the
// country 日本 (10183), each with its picture, hot places, other modules and hot
// sub-destinations, whose tiles link to screens of the application and to pages of the mobile
// site about what each tile says (北京's route, transport and festivals, 日本's visa; every
// destination's "行程推荐" its route from the content's routes.json). 日本 has no guide of its
// own and shows no guide tile. The countries and regions of the search tab's built-in hot list
// are here too, each with its cities of the content as its sub-destinations: 泰国 (10083),
// 韩国 (10184) and 台湾 (12684); every other name of that list is a city of the content under
// the id the list gives it (厦门 10132, 香港 10189, 杭州 10156, 北京 10065, 成都 10035,
// 巴厘岛 10460). Other
// requests of the path get the sample content's answer; asked for by id, a destination that
// only a tile names (a sub-destination) is a plain destination of its own. Every destination
// has one id wherever the content names it, and no two share one. A destination's place tiles
// ("modules_poi", in every answer of the path) promise what the place lists hold: a tile whose
// list holds no place is left out, and a counted subtitle ("13个景点") is that list's number
// of places. The weather of the next days is the destination's own, in the season of the sample
// content (a part of a city has its city's; a destination without a climate here, none).
//
// Thread-safety: install on any thread; the handler runs on the service's threads.
#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

inline constexpr const char* kSampleCityId = "10065";
inline constexpr const char* kSampleCountryId = "10183";

void installDestinationFixtures(LocalService& service);
// The weather of a destination ("/nb/public/weather.php", by "mddid"): its days from today
// on, each dated and named as that day. Apart from installDestinationFixtures, so
// that a test can give the weather a reply of its own.
void installDestinationWeather(LocalService& service);
// The full sample destinations (addresses on the sample picture host).
Json sampleDestinations();

}  // namespace orv::test
