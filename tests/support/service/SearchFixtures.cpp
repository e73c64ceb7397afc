/*
 * Builds a catalog in memory from the sample content and two data files, once at install, and
 * answers three paths from it. Filling it has an order: the destinations are loaded before the
 * continents are appended, because each continent's count is taken against them. The handlers
 * share the catalog through a shared_ptr and only read it, so they need no lock. A search gathers
 * its matches in a Json array, page() cuts one page out of it, and answer() wraps the result in
 * the reply envelope; requests of other types are passed to answerContentList().
 */
#include "support/service/SearchFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "platform/foundation/JsonValue.h"

#include "support/service/ContentFixtures.h"
#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"

namespace orv::test {

namespace {

constexpr const char* kMddPath = "/nb/orvianta/mdd.php";
constexpr const char* kNotePath = "/nb/orvianta/travelnote.php";
constexpr const char* kBookPath = "/nb/orvianta/book.php";
constexpr const char* kSuggestPath = "/nb/orvianta/suggest.php";
constexpr size_t kMaxSuggestions = 8;

// With exceptions turned off, a missing or malformed file gives a discarded value that is neither
// object nor array, so the type tests at install skip it.
Json readData(const std::string& name) {
    std::ifstream in(serviceDataDirectory() + "/" + name);
    return Json::parse(in, nullptr, false);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of Chinese UTF-8 text are where char is signed.
std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What the searches read: every item of every list of a path once (by id), in list order,
// and the readings of the names.
struct Catalog {
    Json mdds = Json::array();
    Json notes = Json::array();
    std::vector<std::string> bookTitles;
    // Maps a name to its reading. The blanks between the words matter: matches() finds the
    // initials by them.
    Json readings = Json::object();
    std::set<std::string> areas;  // the ids of the continents

    // `lists` may be an object keyed by type or an array of lists, as iterating gives the lists
    // either way; null gives an empty array. Items without an id share the id "", so only the
    // first of them is kept.
    static Json uniqueItems(const Json& lists) {
        Json out = Json::array();
        std::set<std::string> seen;
        for (auto list = lists.begin(); list != lists.end(); ++list)
            for (const auto& item : *list)
                if (item.is_object() && seen.insert(item.value("id", "")).second) out.push_back(item);
        return out;
    }

    // The name contains the keyword, or its reading (blanks left out) or initials start with it.
    bool matches(const std::string& name, const std::string& keyword) const {
        // An empty keyword is contained in every name, so without this test it would find the
        // whole catalog.
        if (keyword.empty() || name.empty()) return false;
        if (name.find(keyword) != std::string::npos) return true;
        auto it = readings.find(name);
        if (it == readings.end() || !it->is_string()) return false;
        const std::string reading = it->get<std::string>();
        // The reading "bei jing" gives full "beijing" and initials "bj". The keywords "beij", "Bei
        // Jing" and "BJ" then match, but "jing" does not, since only the start counts.
        std::string full, initials;
        bool wordStart = true;
        for (char c : reading) {
            if (c == ' ') {
                wordStart = true;
                continue;
            }
            full += c;
            if (wordStart) initials += c;
            wordStart = false;
        }
        // Only the keyword is lower-cased here, so the readings have to be stored in lower case.
        std::string typed;
        for (char c : lowerAscii(keyword))
            if (c != ' ') typed += c;
        // A keyword of blanks alone leaves `typed` empty, and an empty string is a prefix of
        // everything, hence the first test.
        return !typed.empty() && (full.rfind(typed, 0) == 0 || initials.rfind(typed, 0) == 0);
    }
};

// One page of `found` from the request's "start", with "has_more" (and the images served).
Json page(const LocalService& service, const Json& found, const ServiceRequest& request, size_t pageSize) {
    // Text that is no number parses as 0. A negative start is raised to 0 before the cast, which
    // would otherwise turn it into a huge offset.
    const long asked = std::strtol(contentParam(request, "start").c_str(), nullptr, 10);
    const size_t start = static_cast<size_t>(std::max(0L, asked));
    Json list = Json::array();
    for (size_t i = start; i < found.size() && i < start + pageSize; ++i) list.push_back(found[i]);
    // Works on the copies in this page, so the shared catalog stays as it was loaded.
    applyImageUrls(service, list);
    // With 23 found and a page size of 10, start 10 serves items 10 to 19 and has_more is 1 (20 <
    // 23); start 20 serves the last three and has_more is 0. A start past the end gives an empty
    // list and 0.
    return Json{{"has_more", start + pageSize < found.size() ? 1 : 0}, {"list", std::move(list)}};
}

void answer(ServiceReply& reply, Json data) {
    reply.body = Json{{"rc", 0}, {"rm", ""}, {"data", std::move(data)}}.dump();
}

}  // namespace

void installSearchFixtures(LocalService& service) {
    // The content's lists as the content's own replies give them (read once, dates moved).
    auto listsOf = [](const char* path) { return sampleContentPath(path).value("lists", Json()); };
    auto catalog = std::make_shared<Catalog>();
    catalog->mdds = Catalog::uniqueItems(listsOf(kMddPath));
    // The notes found newest first, as every list of notes runs.
    catalog->notes = Catalog::uniqueItems(listsOf(kNotePath));
    // The times are compared as numbers, since as text "999" would rank above "1000". A missing
    // ctime counts as 0 and falls behind positive times; notes of equal time keep their list
    // order.
    std::stable_sort(catalog->notes.begin(), catalog->notes.end(), [](const Json& a, const Json& b) {
        return std::atoll(a.value("ctime", "0").c_str()) > std::atoll(b.value("ctime", "0").c_str());
    });
    for (const auto& book : Catalog::uniqueItems(listsOf(kBookPath)))
        if (book.contains("title") && book["title"].is_string()) catalog->bookTitles.push_back(book["title"]);
    // Without a usable file the readings stay empty and matches() finds names by containment only.
    if (auto readings = readData("search/pinyin.json"); readings.is_object()) catalog->readings = std::move(readings);
    // The continents the search tab counts are destinations too, each counting the destinations
    // its list holds.
    if (auto areas = readData("search/areas.json"); areas.is_array()) {
        // A copy from before the loop, which itself appends to catalog->mdds: a continent added
        // earlier is thus not counted as a destination of a later one.
        const Json known = catalog->mdds;
        for (auto& area : areas) {
            size_t held = 0;
            for (const auto& name : area.value("sub", Json::array())) {
                const std::string wanted = name.is_string() ? name.get<std::string>() : std::string();
                if (std::any_of(known.begin(), known.end(), [&](const Json& mdd) { return mdd.value("name", "") == wanted; }))
                    ++held;
            }
            // Kept as text: a continent naming three destinations of which two are known gets "2".
            area["num_mdd"] = std::to_string(held);
            // The id must be read before the move on the next line, which leaves `area` null.
            catalog->areas.insert(area.value("id", ""));
            catalog->mdds.push_back(std::move(area));
        }
    }

    service.on("", kMddPath, [catalog, &service](const ServiceRequest& request, ServiceReply& reply) {
        const std::string type = contentParam(request, "type");
        if (type == "7") {
            // By ids.
            Json found = Json::array();
            // The commas on both sides make whole ids match: "12,5" becomes ",12,5,", which
            // contains ",5," but not ",2,". Results come in catalog order, not in the order asked
            // for.
            const std::string ids = "," + contentParam(request, "ids") + ",";
            for (const auto& mdd : catalog->mdds)
                if (ids.find("," + mdd.value("id", "") + ",") != std::string::npos) found.push_back(mdd);
            applyImageUrls(service, found);
            return answer(reply, Json{{"list", std::move(found)}});
        }
        if (type == "6") {
            // The sub-destinations of a continent: the sample destinations it names.
            const std::string parent = contentParam(request, "mddid");
            for (const auto& area : catalog->mdds)
                if (area.value("id", "") == parent && catalog->areas.count(parent)) {
                    Json found = Json::array();
                    // The continent's own order of names is kept. The first destination of a name
                    // is taken, and a name without a destination is skipped.
                    for (const auto& name : area.value("sub", Json::array()))
                        for (const auto& mdd : catalog->mdds)
                            if (mdd.value("name", "") == name) {
                                found.push_back(mdd);
                                break;
                            }
                    return answer(reply, page(service, found, request, kSearchMddPageSize));
                }
        }
        // A type "6" request whose "mddid" is no continent also gets here and is answered from the
        // sample lists.
        if (type != "3") return answerContentList(service, kMddPath, request, reply);
        const std::string keyword = contentParam(request, "keyword");
        Json found = Json::array();
        for (const auto& mdd : catalog->mdds)
            if (catalog->matches(mdd.value("name", ""), keyword) || catalog->matches(mdd.value("p_mddname", ""), keyword))
                found.push_back(mdd);
        answer(reply, page(service, found, request, kSearchMddPageSize));
    });
    service.on("", kNotePath, [catalog, &service](const ServiceRequest& request, ServiceReply& reply) {
        if (contentParam(request, "type") != "3") return answerContentList(service, kNotePath, request, reply);
        const std::string keyword = contentParam(request, "keyword");
        Json found = Json::array();
        for (const auto& note : catalog->notes)
            if (catalog->matches(note.value("title", ""), keyword) || catalog->matches(note.value("mddname", ""), keyword))
                found.push_back(note);
        Json data = page(service, found, request, kSearchNotePageSize);
        // Counted before paging: with 12 matches, start 10 lists two notes and the total is still
        // 12.
        data["total"] = found.size();
        answer(reply, std::move(data));
    });
    service.on("", kSuggestPath, [catalog](const ServiceRequest& request, ServiceReply& reply) {
        const std::string keyword = contentParam(request, "keyword");
        Json found = Json::array();
        // The size test comes first, so no more matching is done once the limit is reached. The
        // search through `found` drops a text already offered, such as a guide titled like a
        // destination.
        auto offer = [&](const std::string& text) {
            if (found.size() < kMaxSuggestions && catalog->matches(text, keyword) &&
                std::find(found.begin(), found.end(), Json(text)) == found.end())
                found.push_back(text);
        };
        // Destinations are offered first, so guide titles only fill the places left over.
        for (const auto& mdd : catalog->mdds) offer(mdd.value("name", ""));
        for (const auto& title : catalog->bookTitles) offer(title);
        answer(reply, Json{{"list", std::move(found)}});
    });
}

}  // namespace orv::test
