#pragma once
// The usage-event collector's endpoint on the local service: "/mobile/event/event_logger.php"
// (the collector has a host of its own; point the "KSVClickHost" setting at the local service).
//
// Each upload is checked as the collector service checks it: the body is "r=" and a JSON
// document {"data", "sign"} whose "+" characters arrive as "%2B"; "sign" must be the MD5 of
// "data" followed by the signing key; "data" is the Base64 of the JSON array of event records.
// A valid batch is recorded and answered {"data": {"ret": <ret>, "message": <message>}}, with
// ret 1 unless a test says otherwise; a body that fails a check is answered ret 0 and kept
// among the rejected bodies.
//
// Thread-safety: any thread (the handler runs on the server's threads).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::test {

class LocalService;

class ClickCollector {
public:
    static constexpr const char* kPath = "/mobile/event/event_logger.php";

    // Installs the endpoint on the service (signature checks of the service's own requests
    // do not apply to it) and answers the collector that checks against `signingKey`.
    static std::shared_ptr<ClickCollector> install(LocalService& service, std::string signingKey);

    explicit ClickCollector(std::string signingKey);

    // The answer to the next uploads: "ret" and, when given, "message".
    void setRet(int ret, std::optional<std::string> message = std::nullopt);
    // Answers this raw text instead of a JSON reply (nothing: back to the JSON reply).
    void setRawReply(std::optional<std::string> body);

    // The accepted batches (each a JSON array of records), in arrival order, whatever was
    // answered.
    std::vector<Json> batches() const;
    // Every record of the batches answered with ret 1, in order.
    std::vector<Json> deliveredRecords() const;
    // The records of delivered batches whose "basic"."event_code" is `code`.
    std::vector<Json> deliveredRecords(const std::string& code) const;
    // Raw bodies in arrival order, and those refused by a check.
    std::vector<std::string> bodies() const;
    std::vector<std::string> rejectedBodies() const;
    void clear();

    // Checks one body; the batch (a JSON array) when every check passes, else null with
    // `problem` set.
    Json decode(const std::string& body, std::string* problem = nullptr) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace orv::test
