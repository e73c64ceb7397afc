#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkLibrary.h"

namespace orv::net {
namespace {

struct CurlLoad {
    CurlEntryPoints entries{};
    std::string problem;
};

// Without the library: no transfer can be made, and the network thread's multi handle is a
// stand-in whose poll waits for a wake-up (or its time-out) as curl's would, so that thread
// idles until the process ends.
struct MissingMulti {
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
};

CURLM* missingMultiInit() { return reinterpret_cast<CURLM*>(new MissingMulti); }
CURLMcode missingMultiCleanup(CURLM* multi) {
    delete reinterpret_cast<MissingMulti*>(multi);
    return CURLM_OK;
}
CURLMcode missingMultiPoll(CURLM* multi, curl_waitfd* extra, unsigned int extraCount, int timeoutMs,
                           int* numfds) {
    if (numfds) *numfds = 0;
    auto* m = reinterpret_cast<MissingMulti*>(multi);
    if (!m) return CURLM_BAD_HANDLE;
    if (extraCount > 0) {
        // The caller's own descriptors (its wake-up) are waited for as curl would.
        std::vector<pollfd> fds(extraCount);
        for (unsigned int i = 0; i < extraCount; ++i) fds[i] = {extra[i].fd, POLLIN, 0};
        const int ready = ::poll(fds.data(), extraCount, timeoutMs);
        for (unsigned int i = 0; i < extraCount; ++i) extra[i].revents = fds[i].revents & POLLIN ? CURL_WAIT_POLLIN : 0;
        if (numfds) *numfds = ready > 0 ? ready : 0;
        return CURLM_OK;
    }
    std::unique_lock<std::mutex> lock(m->mutex);
    m->woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), [m] { return m->wake; });
    m->wake = false;
    return CURLM_OK;
}
CURLMcode missingMultiWakeup(CURLM* multi) {
    auto* m = reinterpret_cast<MissingMulti*>(multi);
    if (!m) return CURLM_BAD_HANDLE;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->wake = true;
    }
    m->woken.notify_all();
    return CURLM_OK;
}
CURLMcode missingMultiPerform(CURLM*, int* running) {
    if (running) *running = 0;
    return CURLM_OK;
}
CURLMsg* missingMultiInfoRead(CURLM*, int* left) {
    if (left) *left = 0;
    return nullptr;
}
CURLMcode missingMultiHandle(CURLM*, CURL*) { return CURLM_BAD_EASY_HANDLE; }
CURLcode missingGlobalInit(long) { return CURLE_FAILED_INIT; }
void missingFree(void*) {}
CURL* missingEasyInit() { return nullptr; }
void missingEasyCleanup(CURL*) {}
void missingEasyReset(CURL*) {}
CURLcode missingEasySetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode missingEasyGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
const char* missingEasyStrerror(CURLcode) { return "the network library is not available"; }
curl_slist* missingSlistAppend(curl_slist* list, const char*) { return list; }
void missingSlistFreeAll(curl_slist*) {}
curl_mime* missingMimeInit(CURL*) { return nullptr; }
void missingMimeFree(curl_mime*) {}
curl_mimepart* missingMimeAddpart(curl_mime*) { return nullptr; }
CURLcode missingMimeText(curl_mimepart*, const char*) { return CURLE_FAILED_INIT; }
CURLcode missingMimeData(curl_mimepart*, const char*, size_t) { return CURLE_FAILED_INIT; }
CURLU* missingUrl() { return nullptr; }
CURLUcode missingUrlSet(CURLU*, CURLUPart, const char*, unsigned int) { return CURLUE_BAD_HANDLE; }
CURLUcode missingUrlGet(CURLU*, CURLUPart, char**, unsigned int) { return CURLUE_BAD_HANDLE; }
void missingUrlCleanup(CURLU*) {}

CurlEntryPoints missingEntries() {
    return {.global_init = missingGlobalInit,
            .free = missingFree,
            .easy_init = missingEasyInit,
            .easy_cleanup = missingEasyCleanup,
            .easy_reset = missingEasyReset,
            .easy_setopt = missingEasySetopt,
            .easy_getinfo = missingEasyGetinfo,
            .easy_strerror = missingEasyStrerror,
            .slist_append = missingSlistAppend,
            .slist_free_all = missingSlistFreeAll,
            .multi_init = missingMultiInit,
            .multi_cleanup = missingMultiCleanup,
            .multi_add_handle = missingMultiHandle,
            .multi_remove_handle = missingMultiHandle,
            .multi_perform = missingMultiPerform,
            .multi_poll = missingMultiPoll,
            .multi_wakeup = missingMultiWakeup,
            .multi_info_read = missingMultiInfoRead,
            .mime_init = missingMimeInit,
            .mime_free = missingMimeFree,
            .mime_addpart = missingMimeAddpart,
            .mime_name = missingMimeText,
            .mime_data = missingMimeData,
            .mime_filedata = missingMimeText,
            .mime_filename = missingMimeText,
            .mime_type = missingMimeText,
            .url = missingUrl,
            .url_set = missingUrlSet,
            .url_get = missingUrlGet,
            .url_cleanup = missingUrlCleanup};
}

// Resolves one entry point by its name; false (and the reason kept) when the library lacks it.
template <typename Function>
bool resolve(void* library, const char* name, Function& out, std::string& problem) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    if (!out && problem.empty()) problem = std::string("libcurl has no ") + name;
    return out != nullptr;
}

CurlLoad load() {
    CurlLoad loaded;
    // OpenSSL is set up first, so that curl's own set-up does not give it an exit handler.
    prepareCryptoLibrary();
    // Another build of the library may be named (a test names one that does not exist).
    const char* named = std::getenv("ORVIANTA_NETWORK_LIBRARY");
    const std::string file = named && *named ? named : "libcurl.so.4";
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        loaded.problem = "the network library could not be loaded: " + (why ? std::string(why) : file);
        loaded.entries = missingEntries();
        logError("Network", loaded.problem);
        return loaded;
    }
    CurlEntryPoints& e = loaded.entries;
    std::string& p = loaded.problem;
    const bool all =
        resolve(library, "curl_global_init", e.global_init, p) & resolve(library, "curl_free", e.free, p) &
        resolve(library, "curl_easy_init", e.easy_init, p) &
        resolve(library, "curl_easy_cleanup", e.easy_cleanup, p) &
        resolve(library, "curl_easy_reset", e.easy_reset, p) &
        resolve(library, "curl_easy_setopt", e.easy_setopt, p) &
        resolve(library, "curl_easy_getinfo", e.easy_getinfo, p) &
        resolve(library, "curl_easy_strerror", e.easy_strerror, p) &
        resolve(library, "curl_slist_append", e.slist_append, p) &
        resolve(library, "curl_slist_free_all", e.slist_free_all, p) &
        resolve(library, "curl_multi_init", e.multi_init, p) &
        resolve(library, "curl_multi_cleanup", e.multi_cleanup, p) &
        resolve(library, "curl_multi_add_handle", e.multi_add_handle, p) &
        resolve(library, "curl_multi_remove_handle", e.multi_remove_handle, p) &
        resolve(library, "curl_multi_perform", e.multi_perform, p) &
        resolve(library, "curl_multi_poll", e.multi_poll, p) &
        resolve(library, "curl_multi_wakeup", e.multi_wakeup, p) &
        resolve(library, "curl_multi_info_read", e.multi_info_read, p) &
        resolve(library, "curl_mime_init", e.mime_init, p) & resolve(library, "curl_mime_free", e.mime_free, p) &
        resolve(library, "curl_mime_addpart", e.mime_addpart, p) &
        resolve(library, "curl_mime_name", e.mime_name, p) & resolve(library, "curl_mime_data", e.mime_data, p) &
        resolve(library, "curl_mime_filedata", e.mime_filedata, p) &
        resolve(library, "curl_mime_filename", e.mime_filename, p) &
        resolve(library, "curl_mime_type", e.mime_type, p) & resolve(library, "curl_url", e.url, p) &
        resolve(library, "curl_url_set", e.url_set, p) & resolve(library, "curl_url_get", e.url_get, p) &
        resolve(library, "curl_url_cleanup", e.url_cleanup, p);
    if (!all) {
        // An older libcurl than the one built against: none of it is used.
        loaded.problem = "the network library is too old: " + loaded.problem;
        loaded.entries = missingEntries();
        logError("Network", loaded.problem);
        return loaded;
    }
    // The library stays loaded for the life of the process, as a linked one would.
    if (e.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.problem = "the network library could not be set up";
        loaded.entries = missingEntries();
        logError("Network", loaded.problem);
    }
    return loaded;
}

std::atomic<bool> gCurlReady{false};

// Work waiting for the library to be ready (whenCurlLibraryReady), run by whoever loads it.
struct ReadyWaiters {
    std::mutex mutex;
    bool ready = false;
    bool loading = false;
    std::vector<std::function<void()>> waiting;
};

ReadyWaiters& readyWaiters() {
    static auto* waiters = new ReadyWaiters;  // never destroyed: a loader may finish at exit
    return *waiters;
}

// Closed by the program while its first frame is under way (see NetworkLibrary.h).
struct LoadingGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false;
};

LoadingGate& loadingGate() {
    static auto* gate = new LoadingGate;  // never destroyed: the network thread may wait at exit
    return *gate;
}

// How long a closed gate holds the loading when nothing opens it.
constexpr auto kLoadingHoldLimit = std::chrono::milliseconds(500);

void waitForLoadingGate() {
    LoadingGate& gate = loadingGate();
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.opened.wait_for(lock, kLoadingHoldLimit, [&gate] { return !gate.closed; });
}

const CurlLoad& loadOnce() {
    static const CurlLoad loaded = [] {
        {
            std::lock_guard<std::mutex> lock(readyWaiters().mutex);
            readyWaiters().loading = true;
        }
        waitForLoadingGate();
        CurlLoad made = load();
        gCurlReady.store(true, std::memory_order_release);
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard<std::mutex> lock(readyWaiters().mutex);
            readyWaiters().ready = true;
            waiting.swap(readyWaiters().waiting);
        }
        for (auto& then : waiting) RunLoop::main().post(std::move(then));
        return made;
    }();
    return loaded;
}

}  // namespace

const CurlEntryPoints& curlLibrary() { return loadOnce().entries; }

const std::string& curlUnavailableReason() { return loadOnce().problem; }

bool curlLibraryReady() { return gCurlReady.load(std::memory_order_acquire); }

void whenCurlLibraryReady(std::function<void()> then) {
    bool ready = false, startLoading = false;
    {
        ReadyWaiters& w = readyWaiters();
        std::lock_guard<std::mutex> lock(w.mutex);
        ready = w.ready;
        if (!ready) {
            w.waiting.push_back(std::move(then));
            // Nobody loads it yet (the network thread normally does as it starts): a worker does.
            startLoading = !w.loading;
            w.loading = true;
        }
    }
    if (ready) return then();
    if (startLoading) dispatchGlobal([] { loadOnce(); });
}

void prepareNetworkLibraryInBackground() {
    static bool started = false;
    if (started) return;
    started = true;
    {
        std::lock_guard<std::mutex> lock(loadingGate().mutex);
        loadingGate().closed = true;
    }
    // The network thread loads the library as it starts. It is made now, before any loading:
    // while a library loads, making a thread waits for the loader's lock.
    HttpClient::shared();
}

void allowNetworkLibraryLoading() {
    LoadingGate& gate = loadingGate();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.closed = false;
    }
    gate.opened.notify_all();
}

}  // namespace orv::net
