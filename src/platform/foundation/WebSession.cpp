/*
 * Keeps the process's web session in one static slot that setShared() replaces and shared() copies
 * out, both under its mutex, so a caller's copy stays valid when another session is installed.
 */
#include "platform/foundation/WebSession.h"

#include <mutex>

namespace orv {

namespace {

struct SharedSession {
    std::mutex mutex;
    std::shared_ptr<WebSession> session;
};

SharedSession& sharedSession() {
    static SharedSession* s = new SharedSession();  // outlives every static user
    return *s;
}

}  // namespace

void WebSession::setShared(std::shared_ptr<WebSession> session) {
    std::lock_guard lock(sharedSession().mutex);
    sharedSession().session = std::move(session);
}

std::shared_ptr<WebSession> WebSession::shared() {
    std::lock_guard lock(sharedSession().mutex);
    return sharedSession().session;
}

}  // namespace orv
