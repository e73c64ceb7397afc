#include "platform/web/WebEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/web/WebEngineInternal.h"

namespace orv {

namespace {

const char kEngineTag[] = "WebEngine";

// Drives the default GLib main context from the main run loop.
class GLibContextSource final : public RunLoop::ExternalSource {
public:
    explicit GLibContextSource(GMainContext* context) : context_(context) {}

    bool dispatchReady() override {
        // Bounded, so that a page that keeps the engine busy cannot starve the loop's own work.
        bool ran = false;
        for (int i = 0; i < 64 && g_main_context_iteration(context_, FALSE); ++i) ran = true;
        return ran;
    }

    void wait(double seconds) override {
        if (!g_main_context_acquire(context_)) return;
        gint priority = 0;
        g_main_context_prepare(context_, &priority);
        gint timeout = -1;
        gint count = 0;
        for (;;) {
            count = g_main_context_query(context_, priority, &timeout, fds_.data(), gint(fds_.size()));
            if (count <= gint(fds_.size())) break;
            fds_.resize(size_t(count));
        }
        if (seconds >= 0) {
            const gint limit = gint(std::ceil(seconds * 1000));
            timeout = timeout < 0 ? limit : std::min(timeout, limit);
        }
        g_poll(fds_.data(), guint(count), timeout);
        if (g_main_context_check(context_, priority, fds_.data(), count)) g_main_context_dispatch(context_);
        g_main_context_release(context_);
    }

    void wakeUp() override { g_main_context_wakeup(context_); }

private:
    GMainContext* context_;
    std::vector<GPollFD> fds_ = std::vector<GPollFD>(16);
};

struct EngineState {
    bool tried = false;
    bool started = false;
    std::string error;
    bool loopbackOnly = false;
    std::string refusingProxy = "http://127.0.0.1:9";
    WebKitWebContext* context = nullptr;
};

EngineState& state() {
    static EngineState* s = new EngineState();  // lives as long as the engine's processes
    return *s;
}

bool loopbackSwitchOn() {
    const char* v = std::getenv("ORVIANTA_LOOPBACK_ONLY");
    return v && std::string(v) == "1";
}

void startEngine(EngineState& s) {
    // Without a display of its own the process starts a private X server.
    if (std::string why; !XvfbDisplay::ensure(&why)) {
        s.error = "no X display: " + why;
        return;
    }
    // Software drawing without compositing: the machines this runs on have no GPU, and a
    // snapshot of a composited page comes back empty.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GDK_BACKEND", "x11", 1);
    // No accessibility bus: nobody reads it on a display without a person.
    setenv("NO_AT_BRIDGE", "1", 0);
    // Pages are drawn at the screen's scale, as the phone draws them.
    setenv("GDK_SCALE", "2", 0);
    if (!gtk_init_check(nullptr, nullptr)) {
        s.error = std::string("GTK cannot open the display ") + std::getenv("DISPLAY");
        return;
    }
    const std::string library = Sandbox::libraryDirectory();
    const std::string data = library + "/WebKit";
    const std::string caches = Sandbox::cachesDirectory() + "/WebKit";
    const std::string cookies = library + "/Cookies";
    makeDirectories(cookies);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", caches.c_str(), nullptr);
    s.loopbackOnly = loopbackSwitchOn();
    if (s.loopbackOnly) {
        // Loopback requests go straight; everything else goes to a proxy on this machine that
        // answers nothing, so it never leaves.
        const gchar* const direct[] = {"localhost", "127.0.0.0/8", "::1", nullptr};
        WebKitNetworkProxySettings* proxy =
            webkit_network_proxy_settings_new(s.refusingProxy.c_str(), direct);
        webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    s.context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    WebKitCookieManager* cookieManager = webkit_web_context_get_cookie_manager(s.context);
    webkit_cookie_manager_set_persistent_storage(cookieManager, (cookies + "/cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy(cookieManager, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    webkit_web_context_set_sandbox_enabled(s.context, TRUE);
    webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    RunLoop::main().setExternalSource(std::make_shared<GLibContextSource>(g_main_context_default()));
    s.started = true;
    logInfo(kEngineTag, std::string("started") + (s.loopbackOnly ? ", loopback only" : ""));
}

// ---- cookies ----------------------------------------------------------------------------------

WebKitCookieManager* cookieManager() {
    if (!state().started) return nullptr;
    return webkit_web_context_get_cookie_manager(state().context);
}

WebKitWebsiteDataManager* dataManager() {
    if (!state().started) return nullptr;
    return webkit_web_context_get_website_data_manager(state().context);
}

// Whether `name` is `domain` or a name below it.
bool nameWithin(const std::string& name, const std::string& domain) {
    if (name == domain) return true;
    return name.size() > domain.size() && name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
           name[name.size() - domain.size() - 1] == '.';
}

// A cookie of the site `domain`: set for it or below it, or a domain cookie that a request
// to it carries (a site's sign-in cookie is often set for its parent domain).
bool cookieOfSite(const std::string& cookieDomain, const std::string& domain) {
    const bool domainCookie = !cookieDomain.empty() && cookieDomain.front() == '.';
    const std::string name = domainCookie ? cookieDomain.substr(1) : cookieDomain;
    return nameWithin(name, domain) || (domainCookie && nameWithin(domain, name));
}

}  // namespace

namespace web_internal {
WebKitWebContext* context() { return state().started ? state().context : nullptr; }
}  // namespace web_internal

bool WebEngine::start(std::string* error) {
    EngineState& s = state();
    if (!RunLoop::isMainThread()) {
        if (error) *error = "the web engine starts on the main thread only";
        return false;
    }
    if (!s.tried) {
        s.tried = true;
        startEngine(s);
        if (!s.started) logWarning(kEngineTag, "cannot start: " + s.error);
    }
    if (!s.started && error) *error = s.error;
    return s.started;
}

bool WebEngine::isStarted() { return state().started; }

bool WebEngine::isLoopbackOnly() { return state().loopbackOnly; }

void WebEngine::setRefusingProxyForTesting(const std::string& proxyUri) { state().refusingProxy = proxyUri; }

std::string WebEngine::defaultUserAgent() {
    if (!start()) return "";
    WebKitSettings* settings = webkit_settings_new();
    std::string agent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return agent;
}

// ---- the cookie store ---------------------------------------------------------------------------

namespace {

struct CookieListing {
    std::function<void(std::vector<WebCookie>)> completion;
};

}  // namespace

void WebCookieStore::allCookies(std::function<void(std::vector<WebCookie>)> completion) {
    WebKitCookieManager* manager = cookieManager();
    if (!manager) {
        if (completion) completion({});
        return;
    }
    auto* pending = new CookieListing{std::move(completion)};
    webkit_cookie_manager_get_all_cookies(
        manager, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<CookieListing> done(static_cast<CookieListing*>(data));
            GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            std::vector<WebCookie> out;
            for (GList* l = cookies; l; l = l->next) {
                auto* c = static_cast<SoupCookie*>(l->data);
                out.push_back({soup_cookie_get_name(c), soup_cookie_get_value(c), soup_cookie_get_domain(c),
                               soup_cookie_get_path(c)});
            }
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            if (done->completion) done->completion(std::move(out));
        },
        pending);
}

void WebCookieStore::deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                            std::function<void(size_t)> completion) {
    WebKitCookieManager* manager = cookieManager();
    if (!manager) {
        if (completion) completion(0);
        return;
    }
    allCookies([domains, completion = std::move(completion)](std::vector<WebCookie> cookies) {
        WebKitCookieManager* manager = cookieManager();
        struct Countdown {
            size_t left = 1;
            size_t deleted = 0;
            std::function<void(size_t)> completion;
            void done() {
                if (--left == 0) {
                    if (completion) completion(deleted);
                    delete this;
                }
            }
        };
        auto* countdown = new Countdown{1, 0, completion};
        for (const WebCookie& c : cookies) {
            bool ours = false;
            for (const std::string& d : domains) ours = ours || cookieOfSite(c.domain, d);
            if (!ours) continue;
            SoupCookie* cookie = soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.c_str(), -1);
            ++countdown->left;
            ++countdown->deleted;
            webkit_cookie_manager_delete_cookie(
                manager, cookie, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                    static_cast<Countdown*>(data)->done();
                },
                countdown);
            soup_cookie_free(cookie);
        }
        countdown->done();
    });
}

void WebCookieStore::deleteAllCookies(std::function<void()> completion) {
    WebKitWebsiteDataManager* manager = dataManager();
    if (!manager) {
        if (completion) completion();
        return;
    }
    auto* pending = new std::function<void()>(std::move(completion));
    webkit_website_data_manager_clear(
        manager, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
            if (*done) (*done)();
        },
        pending);
}

// ---- Xvfb -----------------------------------------------------------------------------------------

namespace {

struct XvfbState {
    std::once_flag once;
    bool ok = false;
    bool startedHere = false;
    std::string error;
    pid_t pid = -1;
};

XvfbState& xvfb() {
    static XvfbState* s = new XvfbState();
    return *s;
}

void stopXvfb() {
    XvfbState& s = xvfb();
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
}

// The full path of a program on PATH, found before fork: the child may only make
// async-signal-safe calls until it execs.
std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

void startXvfb(XvfbState& s) {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        s.ok = true;
        return;
    }
    const std::string program = findOnPath("Xvfb");
    if (program.empty()) {
        s.error = "Xvfb is not installed (the xvfb package)";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        s.error = "cannot make a pipe for Xvfb";
        return;
    }
    // The child writes the display number to descriptor 3, its only one past standard error.
    const char* const argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                "-noreset", nullptr};
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        s.error = "cannot start Xvfb";
        return;
    }
    if (pid == 0) {
        // The server lives exactly as long as this process, however it ends (quick exit,
        // crash, SIGKILL): the kernel sends it SIGTERM when its parent goes, and Xvfb then
        // removes its lock file and socket. A parent gone before prctl took hold is checked
        // by hand. The calling thread must live as long as the process (see ensure).
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // dup2 clears close-on-exec on the copy; nothing else of this process's descriptors
        // (sockets, pipes a caller waits on) may be held open by the server.
        if (dup2(fds[1], 3) != 3) _exit(127);
        syscall(SYS_close_range, 4U, ~0U, 0U);
        execv(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    for (;;) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        s.error = "Xvfb did not start";
        return;
    }
    s.pid = pid;
    s.startedHere = true;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // A normal exit and the application's quick exit stop it and wait for it, so that nothing
    // of it is left when the process has ended; other ends leave that to the death signal.
    std::atexit(stopXvfb);
    std::at_quick_exit(stopXvfb);
    s.ok = true;
}

}  // namespace

bool XvfbDisplay::ensure(std::string* error) {
    ORV_DCHECK_MAIN_THREAD();
    XvfbState& s = xvfb();
    std::call_once(s.once, [&] { startXvfb(s); });
    if (!s.ok && error) *error = s.error;
    return s.ok;
}

bool XvfbDisplay::startedHere() { return xvfb().startedHere; }

}  // namespace orv
