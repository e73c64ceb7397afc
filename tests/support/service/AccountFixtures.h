#pragma once
// The account screens' sample content: the service answers each feedback text with a reply
// (the user's text and the reply arrive together at the next pull, to the sending account
// alone), and a system message of today that links to the travel notes of 北京 waits unread
// beside the welcome.
//
// Thread-safety: any thread (the handlers run on the service's threads).
#include <memory>

namespace orv::test {

class LocalService;
class MessageFixtures;

void installAccountFixtures(LocalService& service, const std::shared_ptr<MessageFixtures>& messages);

}  // namespace orv::test
