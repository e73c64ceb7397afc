#pragma once
// The comments and photos of the sample place 故宫博物院 (5024), which the local service serves
// itself: 25 comments in pages of 10 (paged by "start" with "has_more"; Chinese texts, some with
// one to five photos, one whose full-size list is shorter than its thumbnails, times sent as
// they come from the service, sometimes in quotes or with blanks, some taken from travel notes)
// and 12 photos in one page. Any other place has as many of the sample content's common
// comments and photos as its "num_comment" and "num_photo" say (samplePlace): none for a place
// without, or one the service does not know; the common comments come newest first, as 故宫's
// do.
//
// Install after installContentFixtures: it takes "/nb/orvianta/poi_comment.php" and
// "/nb/orvianta/poi_image.php" over.
//
// Thread-safety: install on any thread; the handlers run on the service's threads.
namespace orv::test {

class LocalService;

inline constexpr const char* kCommentedPlace = "5024";
inline constexpr int kCommentedPlaceComments = 25;
inline constexpr int kCommentPageSize = 10;
inline constexpr int kCommentedPlacePhotos = 12;

void installCommentFixtures(LocalService& service);

// How many have just looked at a place ("/nb/orvianta/poi_viewed.php"), for the sample service:
// the content's count for 故宫 and, for another place, a count of its own that follows its
// comments (0 for a place the service does not know). Install after installContentFixtures.
void installPlaceVisitors(LocalService& service);

}  // namespace orv::test
