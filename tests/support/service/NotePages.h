#pragma once
// Travel notes and sales whose pages the local service serves itself: the items (answered to
// the items-by-ids requests of "/nb/orvianta/travelnote.php" and "/nb/orvianta/sale.php", type
// "2"; every other request of those paths gets the sample content's answer) and their pages
// (HTML with Chinese text, pictures and links to other notes, the comment pages, a sale page
// with its booking script and a booking page).
//
// Install after installContentFixtures: it takes the two paths over.
#include <string>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

// A note with comments and every picture; a note with only a cover and no comment page.
inline constexpr const char* kNoteWithComments = "31001";
inline constexpr const char* kNoteCoverOnly = "31002";
// A sale booked by script only; by URL (and script); neither.
inline constexpr const char* kSaleByScript = "9101";
inline constexpr const char* kSaleByUrl = "9102";
inline constexpr const char* kSaleNotBookable = "9103";

std::string notePagePath(const std::string& noteId);
std::string noteCommentPagePath(const std::string& noteId);
std::string salePagePath(const std::string& saleId);
std::string saleBuyPagePath(const std::string& saleId);
// Gives a sale of these pages its way to book ("js_buy", and "url_buy" for the one booked by
// URL); other sales are left as they are. Every list that names these sales books them alike.
void addSaleBooking(const LocalService& service, Json& sale);

void installNotePages(LocalService& service);
// The recommended notes ("/nb/orvianta/travelnote.php" type "4") as notes of the day: the
// first is today's, each next one the day's before ("using_date", the day their date tiles
// show); every other request of the path goes to the handler installed before.
void installNotesOfTheDay(LocalService& service);

}  // namespace orv::test
