/*
 * Plays the receiving end of event uploads: the POST handler decodes a body, files it as accepted
 * or rejected, and answers as the test has set. The handler and the accessors share one Impl under
 * its mutex, and the accessors return copies, so a test can read results while uploads arrive.
 * Decoding runs outside the lock, as it needs only the signing key, which is not changed after
 * construction.
 */
#include "support/service/ClickCollector.h"


#include <mutex>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Base64.h"
#include "support/service/Digest.h"
#include "support/service/LocalService.h"

namespace orv::test {

namespace {


// A record without a string event code gives an empty string instead of throwing, so one odd
// record does not break a search by code.
std::string codeOf(const Json& record) {
    if (!record.is_object() || !record.contains("basic") || !record["basic"].is_object())
        return {};
    const Json& basic = record["basic"];
    return basic.contains("event_code") && basic["event_code"].is_string()
               ? basic["event_code"].get<std::string>()
               : std::string();
}

}  // namespace

struct ClickCollector::Impl {
    std::string signingKey;
    mutable std::mutex mutex;
    int ret = 1;
    std::optional<std::string> message;
    std::optional<std::string> rawReply;
    std::vector<Json> batches;
    std::vector<Json> delivered;
    std::vector<std::string> bodies;
    std::vector<std::string> rejected;
};

std::shared_ptr<ClickCollector> ClickCollector::install(LocalService& service,
                                                        std::string signingKey) {
    auto collector = std::make_shared<ClickCollector>(std::move(signingKey));
    service.setVerifySignature(kPath, false);
    // The caller must hold on to the returned collector: the handler has only a weak pointer and
    // answers 503 once the collector is gone.
    std::weak_ptr<ClickCollector> weak = collector;
    service.on("POST", kPath, [weak](const ServiceRequest& request, ServiceReply& reply) {
        auto self = weak.lock();
        if (!self) {
            reply.status = 503;
            return;
        }
        std::string problem;
        Json batch = self->decode(request.body, &problem);
        Impl& impl = *self->impl_;
        std::lock_guard lock(impl.mutex);
        // Stored before the verdict is acted on, so bodies() holds refused uploads as well as
        // accepted ones.
        impl.bodies.push_back(request.body);
        Json answer = Json::object();
        if (batch.is_null()) {
            impl.rejected.push_back(request.body);
            answer["data"] = Json{{"ret", 0}, {"message", problem}};
        } else {
            impl.batches.push_back(batch);
            // If an upload is answered ret 0 and sent again after setRet(1), batches() holds it
            // twice but its records are delivered once.
            if (impl.ret == 1)
                for (const Json& record : batch) impl.delivered.push_back(record);
            answer["data"] = Json{{"ret", impl.ret}};
            if (impl.message) answer["data"]["message"] = *impl.message;
        }
        // A raw reply changes just the answer; the upload is already recorded, and counts as
        // delivered if ret is 1.
        if (impl.rawReply) {
            reply.body = *impl.rawReply;
            reply.contentType = "text/html; charset=utf-8";
        } else {
            reply.body = answer.dump();
        }
    });
    return collector;
}

ClickCollector::ClickCollector(std::string signingKey) : impl_(std::make_shared<Impl>()) {
    impl_->signingKey = std::move(signingKey);
}

void ClickCollector::setRet(int ret, std::optional<std::string> message) {
    std::lock_guard lock(impl_->mutex);
    impl_->ret = ret;
    impl_->message = std::move(message);
}

void ClickCollector::setRawReply(std::optional<std::string> body) {
    std::lock_guard lock(impl_->mutex);
    impl_->rawReply = std::move(body);
}

std::vector<Json> ClickCollector::batches() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->batches;
}

std::vector<Json> ClickCollector::deliveredRecords() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->delivered;
}

std::vector<Json> ClickCollector::deliveredRecords(const std::string& code) const {
    std::vector<Json> out;
    // The other overload takes the lock itself. Holding the mutex here too would lock it twice on
    // one thread, which std::mutex does not allow.
    for (const Json& record : deliveredRecords())
        if (codeOf(record) == code) out.push_back(record);
    return out;
}

std::vector<std::string> ClickCollector::bodies() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bodies;
}

std::vector<std::string> ClickCollector::rejectedBodies() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->rejected;
}

// Forgets the recorded uploads but keeps ret, the message and the raw reply as set.
void ClickCollector::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->batches.clear();
    impl_->delivered.clear();
    impl_->bodies.clear();
    impl_->rejected.clear();
}

Json ClickCollector::decode(const std::string& body, std::string* problem) const {
    auto fail = [&](const char* why) {
        if (problem) *problem = why;
        return Json();
    };
    if (body.rfind("r=", 0) != 0) return fail("body does not start with r=");
    // The only escape the form carries: "+" travels as "%2B".
    std::string text = body.substr(2);
    // This test must come before the replacement, after which a bare "+" could not be told from a
    // decoded one.
    if (text.find('+') != std::string::npos) return fail("unescaped +");
    for (size_t at = text.find("%2B"); at != std::string::npos; at = text.find("%2B", at + 1))
        text.replace(at, 3, "+");
    // With exceptions off, malformed text yields a discarded value that is neither object nor
    // array, so the type checks also catch syntax errors.
    Json document = Json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("data") || !document["data"].is_string() ||
        !document.contains("sign") || !document["sign"].is_string())
        return fail("not a {data, sign} document");
    const std::string data = document["data"].get<std::string>();
    if (document["sign"].get<std::string>() != md5Hex(data + impl_->signingKey))
        return fail("sign error");
    auto decoded = base64Decode(data);
    if (!decoded) return fail("data is not Base64");
    Json batch = Json::parse(*decoded, nullptr, false);
    // An empty array passes and is recorded as a batch without records.
    if (!batch.is_array()) return fail("data is not a JSON array");
    return batch;
}

}  // namespace orv::test
