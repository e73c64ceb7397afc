#pragma once
// Search over the sample content: destinations ("/nb/orvianta/mdd.php" type "3"), travel notes
// ("/nb/orvianta/travelnote.php" type "3", with "total", the number of matching notes) and
// suggestions ("/nb/orvianta/suggest.php": destination names and guide titles). A keyword
// matches a name that contains it, or in pinyin (data/search/pinyin.json, lower case, blanks
// ignored) a name whose full reading or initials start with it: "北京", "beijing" and "bj"
// find 北京. Notes match by title or destination; destinations by name or parent's name. The
// continents of the search tab are destinations too (data/search/areas.json), with their
// sub-destinations (type "6" with their "mddid"; none for a continent that names none) and
// their counts ("num_mdd", type "7" by ids), the number of those sub-destinations.
// Results are paged by "start" as the lists are. Every other request of those paths goes to
// the sample lists as before.
//
// Thread-safety: install any thread; the handlers only read what install loaded.
namespace orv::test {

class LocalService;

// Page sizes of the search results.
inline constexpr int kSearchMddPageSize = 10;
inline constexpr int kSearchNotePageSize = 5;

void installSearchFixtures(LocalService& service);

}  // namespace orv::test
