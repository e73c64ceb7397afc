#pragma once
// The message paths of the local service:
//   "/nb/notify/get.php"   POST msg_type, last_timestamp: {"data": {"list":
//   [...]}} with the
//                          kept messages newer than last_timestamp (all without
//                          it), in the order they are kept;
//   "/nb/notify/post.php"  POST msg_type "feedback", msg_content: keeps the
//   text as a message
//                          written by the user, newest of all;
//   "/nb/notify/reg.php"   POST device_token, device_model, device_name: keeps
//   the token.
// A message with an "owner" (an account's token) is sent to that account alone, without it.
// It starts with a welcome system message of today; tests replace the list.
//
// Thread-safety: any thread (the handlers run on the service's threads).
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

class MessageFixtures {
public:
    static constexpr const char* kGetPath = "/nb/notify/get.php";
    static constexpr const char* kPostPath = "/nb/notify/post.php";
    static constexpr const char* kRegPath = "/nb/notify/reg.php";

    static std::shared_ptr<MessageFixtures> install(LocalService& service);

    MessageFixtures();
    ~MessageFixtures();

    // The kept messages (an array of message dictionaries).
    void setMessages(const Json& messages);
    Json messages() const;
    // Off: every pull gets the whole list, as a service that resends what it sent.
    void setFilterByTimestamp(bool on);
    // A parameter value as the client sent it (the client escapes values twice).
    static std::string unescapedParam(const std::string& text);
    // The device tokens registered, in arrival order.
    std::vector<std::string> registeredTokens() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::test
