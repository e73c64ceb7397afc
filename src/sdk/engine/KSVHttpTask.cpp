/*
 * Makes the tasks that ask the engine for data, passes them to the shared engine to be run or
 * stopped, and compares them. A task adds a JSON object of arguments to the identifier and request
 * type held by its base class. KSVHttpRequest::isEqual() relies on the comparison here when two
 * requests carry different task objects.
 */
#include "sdk/engine/KSVHttpTask.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpRequest.h"
#include "sdk/engine/KSVHttpEngine.h"

namespace orv::sdk {

namespace {
// Dictionaries compare by their entries, whatever order they were written in.
bool sameEntries(const orv::Json& a, const orv::Json& b) {
    if (!a.is_object() || !b.is_object()) return a == b;
    if (a.size() != b.size()) return false;
    // Equal sizes, and each key of a found in b with an equal value, leave no room for an extra
    // key in b, so b needs no walk of its own. {"x":1,"y":2} against {"x":1,"z":2} passes the size
    // test and fails at "y".
    for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end() || !(*other == it.value())) return false;
    }
    return true;
}
}  // namespace

KSVHttpTask::KSVHttpTask() : argsDic_(std::make_unique<orv::Json>(orv::Json::object())) {}
KSVHttpTask::~KSVHttpTask() = default;

std::shared_ptr<KSVHttpTask> KSVHttpTask::task() { return std::make_shared<KSVHttpTask>(); }

std::shared_ptr<KSVHttpTask> KSVHttpTask::taskWithSender(
    const std::shared_ptr<void>& sender, std::shared_ptr<KSVDataIdentifier> identifier,
    int32_t requestType) {
    auto task = std::make_shared<KSVHttpTask>();
    if (sender) task->addSender(sender);
    task->setDataIdentifier(std::move(identifier));
    task->setDataRequestType(requestType);
    return task;
}

// Anything but a JSON object is replaced by an empty one, so this setter never leaves an array or
// null behind argsDic().
void KSVHttpTask::setArgsDic(orv::Json args) {
    ORV_DCHECK_MAIN_THREAD();
    *argsDic_ = args.is_object() ? std::move(args) : orv::Json::object();
}

bool KSVHttpTask::addToEngine() {
    ORV_DCHECK_MAIN_THREAD();
    // shared_from_this() needs a shared_ptr that already owns the task, which task() and
    // taskWithSender() both provide.
    auto self = std::static_pointer_cast<KSVHttpTask>(shared_from_this());
    return KSVHttpEngine::sharedInstance()->addTask(self);
}

void KSVHttpTask::cancel() {
    ORV_DCHECK_MAIN_THREAD();
    KSVHttpEngine::sharedInstance()->cancelTask(this);
}

std::string KSVHttpTask::description() const {
    ORV_DCHECK_MAIN_THREAD();
    std::string identifier = dataIdentifier() ? dataIdentifier()->description() : "(null)";
    return className() + " for " + identifier + " \n args:" + argsDic_->dump(4);
}

bool KSVHttpTask::isEqual(const KSVTask& other) const {
    ORV_DCHECK_MAIN_THREAD();
    auto* task = dynamic_cast<const KSVHttpTask*>(&other);
    if (!task || !KSVTask::isEqual(other)) return false;
    return sameEntries(*argsDic_, *task->argsDic_);
}

}  // namespace orv::sdk
