/*
 * Wraps a shared JSON dictionary in typed messages. Each getter looks its key up again on every
 * call, so a change to the dictionary shows at once in whatever messages share it. The static
 * factory copies its input and builds only the base class; a feedback or system message over
 * existing data comes from calling initWithMessage on an instance of that class, which picks the
 * type through the virtual makeSameKind.
 */
#include "sdk/message/MSMessage.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/ConcreteKV.h"

namespace orv::sdk {

MSMessage::MSMessage() : source_(std::make_shared<orv::Json>(orv::Json::object())) {}
MSMessage::~MSMessage() = default;

std::shared_ptr<MSMessage> MSMessage::messageWithDictionary(const orv::Json& dictionary) {
    if (!dictionary.is_object() || dictionary.empty()) return nullptr;
    auto message = std::make_shared<MSMessage>();
    message->setSource(std::make_shared<orv::Json>(dictionary));
    return message;
}

std::shared_ptr<MSMessage> MSMessage::makeSameKind() const { return std::make_shared<MSMessage>(); }
std::shared_ptr<MSMessage> MSMessageFeedback::makeSameKind() const {
    return std::make_shared<MSMessageFeedback>();
}
std::shared_ptr<MSMessage> MSMessageSystem::makeSameKind() const {
    return std::make_shared<MSMessageSystem>();
}

// Only the class of this object matters here: its own dictionary is not read. Called on an
// MSMessageSystem, it returns an MSMessageSystem pointing at other's dictionary, not a copy.
std::shared_ptr<MSMessage> MSMessage::initWithMessage(const MSMessage& other) const {
    ORV_DCHECK_MAIN_THREAD();
    auto message = makeSameKind();
    message->setSource(other.source_);
    return message;
}

void MSMessage::setSource(std::shared_ptr<orv::Json> source) {
    ORV_DCHECK_MAIN_THREAD();
    // A null source becomes an empty object, so source_ is never null and the getters can
    // dereference it unchecked.
    source_ = source ? std::move(source) : std::make_shared<orv::Json>(orv::Json::object());
}

std::string MSMessage::text(const char* key) const { return stringValueForKey(*source_, key); }

bool MSMessage::isRead() const {
    ORV_DCHECK_MAIN_THREAD();
    return boolValueForKey(*source_, "is_read");
}
std::string MSMessage::msgId() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("msg_id");
}
std::string MSMessage::msgType() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("msg_type");
}
std::string MSMessage::msgContent() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("msg_content");
}
std::string MSMessage::timestamp() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("timestamp");
}
std::string MSMessage::msgIcon() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("msg_icon");
}
std::string MSMessage::url() const {
    ORV_DCHECK_MAIN_THREAD();
    return text("url");
}

std::string MSMessage::msgTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    std::string title = text("msg_title");
    // A title that is present but empty also gets the default.
    return title.empty() ? defalutTitle() : title;
}

std::string MSMessage::description() const {
    ORV_DCHECK_MAIN_THREAD();
    return source_->dump(4);
}

int MSMessage::compareTimeStamp(const MSMessage& other) const {
    ORV_DCHECK_MAIN_THREAD();
    int64_t mine = longLongValueForKey(*source_, "timestamp");
    int64_t theirs = longLongValueForKey(*other.source_, "timestamp");
    // Compared rather than subtracted, since a 64-bit difference may not fit the int result.
    // Timestamps 100 and 250 give -1.
    return mine < theirs ? -1 : (mine == theirs ? 0 : 1);
}

bool MSMessageFeedback::fromUser() const {
    ORV_DCHECK_MAIN_THREAD();
    return boolValueForKey(*source(), "from_user");
}

std::string MSMessageFeedback::description() const {
    ORV_DCHECK_MAIN_THREAD();
    return "MSMessageFeedback:\nmsgContent:" + msgContent() +
           "\nfromUser:" + (fromUser() ? "1" : "0") + "\ntimeStamp:" + timestamp();
}

}  // namespace orv::sdk
