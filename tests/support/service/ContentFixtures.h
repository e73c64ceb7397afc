#pragma once
// The content paths of the local service with sample content (data/content/): the paged
// lists (destinations, places, guide books and their groups, travel notes, topics, sales,
// comments, photos, banners, recommended applications, recommendation groups), paged by
// "start" with "has_more", picked by "type" and, for the items-by-ids requests, by "ids";
// places by ids grouped per destination; and the one-shot replies (weather, hotel prices on
// "/mobile/hotel_price.php", top lists, visit counts, products, random tips, suggestions,
// votes, favourites, error reports).
//
// Thread-safety: installContentFixtures() any thread; the handlers run on the service's
// threads and only read the loaded content.
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

// The page size of the destination list (its inland list, type "1", holds more than one page).
inline constexpr int kContentMddPageSize = 10;

// Adds the handlers and replies; false when the content files cannot be read.
bool installContentFixtures(LocalService& service);

struct ServiceRequest;
struct ServiceReply;
// A request's parameter with the list models' own round of escaping undone.
std::string contentParam(const ServiceRequest& request, const std::string& name);
// The sample content's answer for one of its list paths, for fixtures that take a path over
// and hand back what they do not answer themselves.
void answerContentList(const LocalService& service, const std::string& path, const ServiceRequest& request,
                       ServiceReply& reply);
// One request of each list and reply of the sample content (a path and its parameters: each
// value of a list's selecting parameter in turn), for checks over everything it answers.
struct ContentRequest {
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
};
std::vector<ContentRequest> sampleContentRequests();
// The sample content's one-shot reply of a path (null when it has none), as the file holds it.
Json sampleContentReply(const std::string& path);
// One of the sample content's list paths as the file holds it (an empty object when it has
// none): its "lists" by the value of its selecting parameter ("*": the list for any value),
// its "page_size", and for the paths with favourites the value that picks the favourites list
// ("favorites"; the content's own flags are all empty, that list's are "1" as it is answered).
// Read once.
const Json& sampleContentPath(const std::string& path);
// The service's answer of success: {"rc": 0, "rm": "", "data": data}.
Json contentEnvelope(Json data);
// The non-empty parts of `text` between the separators ("1,,2" gives "1" and "2").
std::vector<std::string> splitContentList(const std::string& text, char separator = ',');
// The sample content is written as of one day, 10 December 2014: its notes, guides and
// comments are dated before it. It is served in the latest year that puts that day on or
// before today (on the application's clock), every date of it moved by the same whole years:
// a date keeps its day of the year, so that a winter's note stays a winter's, and no date lies
// after today. The years the content is moved by:
int sampleContentYearsMoved();
// Moves the dates of the content in `json` by those years: every "ctime", "utime",
// "using_date" and "publish_time", given in seconds or as text ("2014-11-30 18:40:21",
// whatever surrounds it).
void moveSampleDates(Json& json);
// The day `daysFromToday` after today on the application's clock (a test that pins it gets the
// same days each run), in the device's time zone, written with the date pattern in Chinese
// ("EEE": "周一"): the sample content's days that a person reads against today.
std::string sampleDay(int daysFromToday, const std::string& pattern = "yyyy-MM-dd");

}  // namespace orv::test
