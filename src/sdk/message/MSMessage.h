#pragma once
// One stored service message over its dictionary (as received, plus the local "is_read"), and its
// two kinds: feedback (the user's own text and the service's replies) and system messages. Views of
// the same message share one dictionary, so a read flag set through one shows in all.
//
// Thread-safety: main thread only (the dictionary is shared and not locked).
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::sdk {

class MSMessage : public orv::Object {
    ORV_CLASS(MSMessage, orv::Object)

public:
    MSMessage();
    ~MSMessage() override;

    // Nothing for a missing or empty dictionary; else a message over a copy of it.
    static std::shared_ptr<MSMessage> messageWithDictionary(const orv::Json& dictionary);
    // A message of this one's class sharing the other's dictionary.
    std::shared_ptr<MSMessage> initWithMessage(const MSMessage& other) const;

    bool isRead() const;
    std::string msgId() const;
    std::string msgType() const;
    std::string msgContent() const;
    std::string timestamp() const;
    // "系统消息" when the message has no title.
    std::string msgTitle() const;
    std::string msgIcon() const;
    std::string url() const;
    std::string defalutTitle() const { return "系统消息"; }
    virtual std::string description() const;
    // -1, 0 or 1 by the integer value of "timestamp".
    int compareTimeStamp(const MSMessage& other) const;

    const std::shared_ptr<orv::Json>& source() const { return source_; }
    void setSource(std::shared_ptr<orv::Json> source);

protected:
    std::string text(const char* key) const;

private:
    virtual std::shared_ptr<MSMessage> makeSameKind() const;
    std::shared_ptr<orv::Json> source_;
};

class MSMessageFeedback : public MSMessage {
    ORV_CLASS(MSMessageFeedback, MSMessage)

public:
    // The truth value of "from_user": written by the user rather than by the service.
    bool fromUser() const;
    // Kept apart from "from_user", which fromUser() reads.
    void setFromUser(bool on) { fromUserFlag_ = on; }
    std::string description() const override;

private:
    std::shared_ptr<MSMessage> makeSameKind() const override;
    bool fromUserFlag_ = false;
};

class MSMessageSystem : public MSMessage {
    ORV_CLASS(MSMessageSystem, MSMessage)

public:
    std::string share() const { return text("share"); }

private:
    std::shared_ptr<MSMessage> makeSameKind() const override;
};

}  // namespace orv::sdk
