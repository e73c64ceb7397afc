#pragma once
// The web pages the sample content names on the maker's other hosts: the mobile site
// ("http://m.orvianta.test/": travel notes and their comments, routes, sales, topics, top
// lists, ticket booking), the hotel booking channels ("http://hotel.orvianta.test/") and the
// recommended applications ("http://apps.orvianta.test/"). The service rewrites those
// addresses in its replies to its own "/m/", "/hotel/" and "/apps/" paths (through
// applyImageUrls, with the pictures) and serves there a small page titled after the item that
// names it, so that every address a reply gives can be opened on this machine; the fixtures
// that know what such a page says (a route, a travel note) serve it in full over it. A travel
// note's comment page ("url_comment") is a page of comments titled "评论": the note's first
// comments and their number, or an empty state when the note has none.
//
// Thread-safety: install on any thread; the handlers and applySamplePageUrls run on the
// service's threads and only read what install gave them.
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

// Serves a page for every address on the sample page hosts that the JSON documents name.
void installSamplePages(LocalService& service, const std::vector<const Json*>& documents);
// The text, pointed at the service when it names a sample page host; false when it does not.
bool applySamplePageUrl(const LocalService& service, Json& text);
// A page of the sample sites: its title, the line under it, then `body` (HTML of ours).
std::string sampleArticleHtml(const std::string& title, const std::string& heading, const std::string& body);
// Whether the text is an address on one of the sample page hosts.
bool isSamplePageUrl(const std::string& text);

}  // namespace orv::test
