#pragma once
// The discovery tab's sample content, in Chinese as the service sends it: the banner's
// advertisements ("/nb/public/ads.php": one opening a topic screen, one a destination, one a
// page of the service's own), the recommendation groups of destinations, notes, sales and
// topics ("/nb/orvianta/recommend_group.php", one group with fewer than four members), the
// topics ("/nb/orvianta/theme.php", published in the last weeks, newest first, their pages on
// the service going through what each promises; by id also 77, the topic of the site's topic
// page, which no list shows) and the recommended and
// favourite sales with prices, discounts and followers ("/nb/orvianta/sale.php"; the sales of
// the note pages among them; every sale opens its own page), each with its pictures.
//
// Install after installNotePages: it takes the topic and sale paths over (and answers their
// items-by-ids requests itself).
//
// Thread-safety: install on any thread; the handlers run on the service's threads.
#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

inline constexpr const char* kDiscoveryTopicId = "4101";
inline constexpr const char* kDiscoverySaleId = "9101";

void installDiscoveryFixtures(LocalService& service);
// The content as served (picture addresses on the sample host, page addresses on the service).
Json discoveryAds(const LocalService& service);
Json discoveryGroups();
Json discoveryTopics(const LocalService& service);
Json discoverySales(const LocalService& service, bool favorites);

}  // namespace orv::test
