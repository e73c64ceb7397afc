/*
 * Keeps a list of messages in memory and serves it over three POST paths: one pulls messages, one
 * adds the user's feedback, one records device tokens. The handlers and the methods tests call
 * share the state in Impl under its mutex. The handlers hold just a weak pointer, so whoever calls
 * install must keep the returned pointer; once the object is gone the paths answer 503.
 */
#include "support/service/MessageFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/RunLoop.h"
#include "support/service/LocalService.h"

namespace orv::test {

namespace {

// Accepts a number or a numeric string; a missing or unreadable value counts as 0, so a filtered
// pull with last_timestamp 0 leaves such a message out.
long long timestampOf(const Json& message) {
    if (!message.is_object() || !message.contains("timestamp")) return 0;
    const Json& value = message["timestamp"];
    if (value.is_number()) return value.get<long long>();
    if (value.is_string()) return std::atoll(value.get<std::string>().c_str());
    return 0;
}

// The client escapes each parameter value before the form encoding escapes it again.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign counts only with two hex digits after it, so stoi cannot throw and "100%"
        // keeps its sign; "a%20b+c" becomes "a b c". The casts matter because isxdigit is
        // undefined for negative char values.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

std::string envelope(const Json& data) {
    return Json{{"rc", 0}, {"rm", ""}, {"data", data}}.dump();
}

}  // namespace

struct MessageFixtures::Impl {
    mutable std::mutex mutex;
    Json messages = Json::array();
    bool filter = true;
    int feedbackCount = 0;
    std::vector<std::string> tokens;
};

MessageFixtures::MessageFixtures() : impl_(std::make_unique<Impl>()) {
    // Sent this morning, as a service greets whoever comes: no reply to feedback before any.
    impl_->messages = Json::array({
        {{"msg_id", "1001"},
         {"msg_type", "system"},
         {"msg_title", "欢迎使用"},
         {"msg_content", "离线攻略随时看。"},
         {"msg_icon", ""},
         {"url", ""},
         {"timestamp", std::to_string(static_cast<long long>(Clock::now()) - 3 * 3600)},
         {"share", ""}},
    });
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
MessageFixtures::~MessageFixtures() = default;

std::string MessageFixtures::unescapedParam(const std::string& text) { return unescape(text); }

std::shared_ptr<MessageFixtures> MessageFixtures::install(LocalService& service) {
    auto fixtures = std::make_shared<MessageFixtures>();
    std::weak_ptr<MessageFixtures> weak = fixtures;
    auto unavailable = [](ServiceReply& reply) {
        reply.status = 503;
        reply.body = "{}";
    };
    service.on("POST", kGetPath,
               [weak, unavailable](const ServiceRequest& request, ServiceReply& reply) {
                   auto self = weak.lock();
                   if (!self) return unavailable(reply);
                   std::lock_guard lock(self->impl_->mutex);
                   // The comparison below is strict: with last_timestamp 700 a message at 700 is
                   // left out and one at 701 is sent. Without the parameter, or with the filter
                   // off, timestamps play no part.
                   const bool since = self->impl_->filter && request.hasParam("last_timestamp");
                   const long long last = std::atoll(request.param("last_timestamp").c_str());
                   Json list = Json::array();
                   const std::string token = request.param("oauth_token");
                   for (const auto& message : self->impl_->messages) {
                       if (since && timestampOf(message) <= last) continue;
                       // A message kept for one account goes to that account alone.
                       if (message.contains("owner") && message["owner"] != token) continue;
                       // Works on a copy, so the kept message still has its owner for the next
                       // pull.
                       Json sent = message;
                       sent.erase("owner");
                       list.push_back(std::move(sent));
                   }
                   reply.body = envelope(Json{{"list", list}});
               });
    service.on("POST", kPostPath,
               [weak, unavailable](const ServiceRequest& request, ServiceReply& reply) {
                   auto self = weak.lock();
                   if (!self) return unavailable(reply);
                   std::lock_guard lock(self->impl_->mutex);
                   // The new message is dated one past the newest kept, not by the clock, so a
                   // client that has pulled up to 700 gets it at 701 with its next pull. An empty
                   // list gives 1.
                   long long newest = 0;
                   for (const auto& message : self->impl_->messages)
                       newest = std::max(newest, timestampOf(message));
                   self->impl_->messages.push_back(
                       {{"msg_id", "fb-" + std::to_string(++self->impl_->feedbackCount)},
                        {"msg_type", request.param("msg_type")},
                        {"msg_content", unescape(request.param("msg_content"))},
                        {"timestamp", std::to_string(newest + 1)},
                        {"from_user", true}});
                   reply.body = envelope(Json::object());
               });
    service.on("POST", kRegPath,
               [weak, unavailable](const ServiceRequest& request, ServiceReply& reply) {
                   auto self = weak.lock();
                   if (!self) return unavailable(reply);
                   std::lock_guard lock(self->impl_->mutex);
                   // Tokens are appended as they come, so one registered twice is listed twice.
                   self->impl_->tokens.push_back(request.param("device_token"));
                   reply.body = envelope(Json::object());
               });
    return fixtures;
}

// Anything but an array empties the list. feedbackCount is left alone, so feedback ids go on
// counting after a replacement.
void MessageFixtures::setMessages(const Json& messages) {
    std::lock_guard lock(impl_->mutex);
    impl_->messages = messages.is_array() ? messages : Json::array();
}

Json MessageFixtures::messages() const {
    // The result is a copy made under the lock, so the caller can read it while handlers go on
    // changing the list.
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

void MessageFixtures::setFilterByTimestamp(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->filter = on;
}

std::vector<std::string> MessageFixtures::registeredTokens() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->tokens;
}

}  // namespace orv::test
