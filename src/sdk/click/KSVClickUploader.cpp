#include "sdk/click/KSVClickUploader.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SequenceChecker.h"
#include "platform/net/HttpClient.h"
#include "sdk/click/KSVClick.h"
#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

using orv::Json;

constexpr double kUploadTimeout = 30;

std::string compactUploadJson(const Json& value) { return KSVClick::dataEncodingJsonObject(value).value_or(""); }

}  // namespace

struct KSVClickUploader::State {
    struct Job {
        Json batch;
        Finished finished;
        Collect collect;  // makes `batch` when the job comes to the front
    };

    explicit State(std::string label) : queue(std::move(label)) {}

    orv::SerialQueue queue;
    mutable std::mutex mutex;
    std::deque<Job> jobs;  // the front one is under way while `busy`
    bool busy = false;
    // Sending and finishing: the sending queue's.
    [[no_unique_address]] orv::SequenceChecker sending;

    // Sending queue: sends the front batch; its answer comes back through finish().
    static void startFront(const std::shared_ptr<State>& state) {
        ORV_DCHECK_SEQUENCE(state->sending);
        Json batch;
        Collect collect;
        {
            std::lock_guard lock(state->mutex);
            batch = state->jobs.front().batch;
            collect = std::move(state->jobs.front().collect);
        }
        if (collect) {
            batch = collect();
            if (!batch.is_array() || batch.empty()) return startNext(state);  // nothing to send
            std::lock_guard lock(state->mutex);
            state->jobs.front().batch = batch;
        }
        const orv::Bundle& bundle = orv::Bundle::mainBundle();
        orv::HttpRequest request;
        request.method = orv::HttpMethod::Post;
        request.url = bundle.infoString(orv::info_keys::kClickHost) + kKSVClickCollectorPath;
        request.body = formBody(batch, bundle.infoString(orv::info_keys::kClickSigningKey));
        request.setServiceTimeout(kUploadTimeout);
        request.acceptCompressed = false;
        KSVClick::log("[url:" + request.url + "][post(" + std::to_string(request.body.size()) + "):" +
                      request.body + "]");
        orv::dispatchMain([state, request = std::move(request)]() mutable {
            const std::string url = request.url;
            orv::HttpClient::shared().send(std::move(request), [state, url](const orv::HttpResponse& response) {
                state->queue.async([state, url, response] { finish(state, url, response); });
            });
        });
    }

    // Sending queue: the front batch's outcome, then the next batch.
    static void finish(const std::shared_ptr<State>& state, const std::string& url,
                       const orv::HttpResponse& response) {
        ORV_DCHECK_SEQUENCE(state->sending);
        KSVClick::log("[url:" + url + "][return(" + std::to_string(response.body.size()) + "):" +
                      response.body + "]");
        // A delivered batch stays queued until its outcome has run, so that a start meanwhile
        // does not take its records for leftovers and send them twice. A failed one is over
        // before its outcome runs: its records are leftovers from then on, or a start made as
        // soon as the failure is told would pass them over until the start after.
        const Outcome outcome = outcomeOf(response);
        Finished finished;
        Json batch;
        {
            std::lock_guard lock(state->mutex);
            Job& job = state->jobs.front();
            finished = job.finished;
            batch = outcome.success ? job.batch : std::exchange(job.batch, Json::array());
        }
        if (finished) finished(outcome, batch);
        startNext(state);
    }

    // Sending queue: the front job is over; the next one starts, if any.
    static void startNext(const std::shared_ptr<State>& state) {
        {
            std::lock_guard lock(state->mutex);
            state->jobs.pop_front();
            if (state->jobs.empty()) {
                state->busy = false;
                return;
            }
        }
        startFront(state);
    }

    // Any thread: queues a job, and starts it when none is under way.
    static void enqueue(const std::shared_ptr<State>& state, Job job) {
        {
            std::lock_guard lock(state->mutex);
            state->jobs.push_back(std::move(job));
            if (state->busy) return;
            state->busy = true;
        }
        state->queue.async([state] { startFront(state); });
    }
};

KSVClickUploader::KSVClickUploader(std::string queueLabel)
    : state_(std::make_shared<State>(std::move(queueLabel))) {}

KSVClickUploader::~KSVClickUploader() = default;

void KSVClickUploader::upload(Json batch, Finished finished) {
    if (!batch.is_array() || batch.empty()) return;
    State::enqueue(state_, {std::move(batch), std::move(finished), nullptr});
}

void KSVClickUploader::uploadCollected(Collect collect, Finished finished) {
    State::enqueue(state_, {Json::array(), std::move(finished), std::move(collect)});
}

Json KSVClickUploader::queuedRecords() const {
    Json records = Json::array();
    std::lock_guard lock(state_->mutex);
    for (const auto& job : state_->jobs)
        for (const Json& record : job.batch) records.push_back(record);
    return records;
}

std::string KSVClickUploader::formBody(const Json& batch, std::string_view signingKey) {
    const std::string json = compactUploadJson(batch);
    const std::string data = orv::base64Encode(json.data(), json.size());
    std::string body = "r=" + compactUploadJson(Json{{"data", data}, {"sign", signature(data, signingKey)}});
    for (size_t at = body.find('+'); at != std::string::npos; at = body.find('+', at + 3))
        body.replace(at, 1, "%2B");
    return body;
}

std::string KSVClickUploader::md5Digest(std::string_view text) {
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    return md5Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string KSVClickUploader::signature(std::string_view text, std::string_view key) {
    std::string joined(text);
    joined.append(key);
    return md5Digest(joined);
}

KSVClickUploader::Outcome KSVClickUploader::outcomeOf(const orv::HttpResponse& response) {
    Outcome outcome;
    if (response.error) {
        outcome.error = response.error;
        return outcome;
    }
    const Json reply = KSVClick::parseJsonString(response.body);
    std::string message;
    if (reply.is_object() && reply.contains("data") && reply["data"].is_object()) {
        const Json& data = reply["data"];
        auto ret = data.find("ret");
        outcome.success = ret != data.end() && ((ret->is_number_integer() && ret->get<int64_t>() == 1) ||
                                                (ret->is_number_float() && ret->get<double>() == 1.0));
        auto m = data.find("message");
        if (m != data.end() && m->is_string()) message = m->get<std::string>();
    }
    if (!outcome.success)
        outcome.error = message.empty() ? orv::makeError(kKSVClickErrorDomain, 1)
                                        : orv::makeError(kKSVClickErrorDomain, 1, Json{{"message", message}});
    return outcome;
}

}  // namespace orv::sdk
