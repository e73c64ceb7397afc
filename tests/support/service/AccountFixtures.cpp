/*
 * Adds a system message to the message fixtures and installs a POST handler that stores each
 * feedback text together with a canned answer. Both steps copy the message list, extend it and
 * store it back, with timestamps later than those already kept. The POST's own reply carries
 * neither message.
 */
#include "support/service/AccountFixtures.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/RunLoop.h"
#include "support/service/LocalService.h"
#include "support/service/MessageFixtures.h"

namespace orv::test {

namespace {

// Entries without a string timestamp are passed over, and an empty list gives 0. The string must
// start with a number, as std::stoll throws otherwise.
long long newestTimestamp(const Json& messages) {
    long long newest = 0;
    for (const auto& m : messages)
        if (m.contains("timestamp") && m["timestamp"].is_string()) newest = std::max(newest, std::stoll(m["timestamp"].get<std::string>()));
    return newest;
}

}  // namespace

void installAccountFixtures(LocalService& service, const std::shared_ptr<MessageFixtures>& messages) {
    Json list = messages->messages();
    // The later of two times is used: with the clock at 10000, a newest message of 1000 gives
    // 6400, and one of 9000 gives 9001.
    list.push_back({{"msg_id", "1002"},
                    {"msg_type", "system"},
                    {"msg_title", "北京游记精选"},
                    {"msg_content", "看看旅行者们最近写下的北京游记。"},
                    {"msg_icon", ""},
                    {"url", "orvianta://notes?MddID=10065&MddName=北京"},
                    {"timestamp", std::to_string(std::max(newestTimestamp(list) + 1,
                                                          static_cast<long long>(Clock::now()) - 3600))},
                    {"share", ""}});
    messages->setMessages(list);

    // The handler does not keep the fixtures alive; once they are gone, posts are answered 503.
    std::weak_ptr<MessageFixtures> weak = messages;
    service.on("POST", MessageFixtures::kPostPath, [weak](const ServiceRequest& request, ServiceReply& reply) {
        auto fixtures = weak.lock();
        if (!fixtures) {
            reply.status = 503;
            return;
        }
        Json kept = fixtures->messages();
        // Stamped now, as a service would (after every kept message, whatever their dates).
        const long long newest = std::max(newestTimestamp(kept), static_cast<long long>(std::time(nullptr)) - 1);
        const std::string text = MessageFixtures::unescapedParam(request.param("msg_content"));
        const std::string id = std::to_string(kept.size() + 1);
        // The feedback and the service's reply to it are the sending account's own.
        const std::string owner = request.param("oauth_token");
        kept.push_back({{"msg_id", "fb-" + id}, {"msg_type", "feedback"}, {"msg_content", text},
                        {"timestamp", std::to_string(newest + 1)}, {"from_user", true}, {"owner", owner}});
        kept.push_back({{"msg_id", "re-" + id},
                        {"msg_type", "feedback"},
                        {"msg_title", ""},
                        {"msg_content", "感谢您的反馈，我们会尽快处理。"},
                        {"timestamp", std::to_string(newest + 2)},
                        {"from_user", false},
                        {"owner", owner}});
        fixtures->setMessages(kept);
        reply.body = Json{{"rc", 0}, {"rm", ""}, {"data", Json::object()}}.dump();
    });
}

}  // namespace orv::test
