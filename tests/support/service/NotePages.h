#pragma once
// Travel notes whose pages the local service serves itself: the items (answered to the
// items-by-ids requests of "/nb/orvianta/travelnote.php", type "2", and in place of the lists'
// entries of them; every other request of the path gets the sample content's answer; the
// discovery sales likewise by ids on "/nb/orvianta/sale.php") and their
// pages (HTML with Chinese text, pictures and links to other notes, the comment pages); the
// pages of the lists' other notes, each with its own text; and the pages of the discovery
// sales: each with its own picture, its booking script and form, a booking page showing the
// same order, and a page of the other sales ("更多特价").
//
// Install after installContentFixtures: it takes the note and sale paths over.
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
std::string saleMorePagePath(const std::string& saleId);
// Gives a sale of these pages its way to book ("js_buy", and "url_buy" for the one booked by
// URL); other sales are left as they are. Every list that names these sales books them alike.
void addSaleBooking(const LocalService& service, Json& sale);

void installNotePages(LocalService& service);
// The recommended notes ("/nb/orvianta/travelnote.php" type "4") as notes of the day: the
// first is today's, each next one the day's before ("using_date", the day their date tiles
// show); every other request of the path goes to the handler installed before.
void installNotesOfTheDay(LocalService& service);

}  // namespace orv::test
