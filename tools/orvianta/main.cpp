// orvianta: the application on the headless platform. It launches the application (with the
// launch options of the command line), then runs the main run loop while it takes device
// input, one command a line, from a script file and then from standard input.
//
// Standard input is read on a thread of its own, one line at a time and only when the main
// loop asks for the next command, so the loop never blocks on input and the prompt appears
// after the previous command's answer. Commands run one at a time as main-loop work; the loop
// gets a turn between two commands, so the work a command started runs before the next one.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include "platform/foundation/JsonValue.h"
#include <optional>
#include <string>
#include <thread>

#include "DeviceDriver.h"
#include "OrviantaApp.h"
#include "guides/download/KSVDownloadDBHelp.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/HeapPreparation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WebSession.h"
#include "platform/web/EngineWebSession.h"
#include "platform/net/NetworkLibrary.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "platform/ui/UIApplication.h"
#include "platform/window/DesktopWindow.h"

namespace {

using orv::app::DeviceDriver;

const char kUsage[] =
    "usage: orvianta [options]\n"
    "\n"
    "Launches the application and drives it with device commands, one a line, read from the\n"
    "script (when given) and then from standard input; a script run ends with the script\n"
    "unless standard input is a terminal.\n"
    "\n"
    "Options:\n"
    "  --help               this text\n"
    "  --version            the version, then exit\n"
    "  --service URL        use the service at URL (http://host:port) for every service host;\n"
    "                       a service on this machine keeps every transfer on this machine\n"
    "  --url URL            launch as if another application opened URL\n"
    "  --source-app ID      the identifier of that other application\n"
    "  --push JSON          launch from a remote notification with this payload (an object)\n"
    "  --script FILE        read commands from FILE first\n"
    "  --virtual-clock      run on a virtual clock that only `clock +N` moves (test runs)\n"
    "  --window             show the screen in a window on the desktop (DISPLAY) and take\n"
    "                       the mouse and the keyboard as touches and typing; the run lasts\n"
    "                       until the window closes or `quit`\n"
    "\n"
    "Environment:\n"
    "  ORVIANTA_HOME        home folder (default $XDG_DATA_HOME/orvianta or ~/.local/share/orvianta)\n"
    "  ORVIANTA_RESOURCES   resources folder holding Info.plist\n"
    "  ORVIANTA_SETTINGS    a settings file whose keys replace those of Info.plist\n"
    "  ORVIANTA_KEYCHAIN    keychain file (default: \"keychain\" in ORVIANTA_HOME when it is given,\n"
    "                       else $XDG_CONFIG_HOME/orvianta/keychain)\n"
    "  ORVIANTA_LOOPBACK_ONLY  1: reach only this machine (loopback addresses)\n"
    "  ORVIANTA_LOG         debug: log below the info level too\n"
    "  ORVIANTA_TZ          the device's time zone (a zone name, a POSIX rule or a zoneinfo\n"
    "                       file; read before TZ, else /etc/localtime)\n"
    "  ORVIANTA_WEB_ENGINE_MODULE  another web engine module file (tests; it must pass the\n"
    "                       same version check)\n"
    "  ORVIANTA_NETWORK_LIBRARY    another libcurl file to load (tests)\n"
    "\n";

struct Options {
    std::string service;
    orv::app::LaunchRequest launch;
    std::string script;
    bool virtualClock = false;
    bool window = false;
};

std::string versionLine(const orv::Bundle& bundle) {
    std::string name = bundle.infoString(orv::info_keys::kDisplayName);
    if (name.empty()) name = "orvianta";
    return name + " " + bundle.shortVersionString() + " (" + bundle.bundleVersion() + ")";
}

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Lines of standard input, read on request by a thread of its own.
class InputReader {
public:
    explicit InputReader(bool prompt) : prompt_(prompt) {
        if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    }
    ~InputReader() {
        stop();
        for (int fd : stopPipe_)
            if (fd >= 0) ::close(fd);
    }

    void start(std::function<void()> lineReady) {
        lineReady_ = std::move(lineReady);
        thread_ = std::thread([this] { loop(); });
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (stopPipe_[1] >= 0) (void)!::write(stopPipe_[1], "x", 1);
        if (thread_.joinable()) thread_.join();
    }
    // Asks for one more line (once the earlier ones were taken).
    void request() {
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_all();
    }
    // The next line read, if any.
    std::optional<std::string> take() {
        std::lock_guard lock(mutex_);
        if (lines_.empty()) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_ && lines_.empty();
    }

private:
    void loop() {
        std::string pending;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || wanted_; });
                if (stopping_) return;
            }
            if (prompt_) print("orvianta> ");
            std::optional<std::string> line = readLine(pending);
            {
                std::lock_guard lock(mutex_);
                wanted_ = false;
                if (line)
                    lines_.push_back(std::move(*line));
                else
                    ended_ = true;
                if (stopping_) return;
            }
            lineReady_();
            if (!line) return;
        }
    }

    // One line of standard input; nothing at its end or when stopping. Waits on the stop pipe
    // beside standard input, so that a stop is seen while the terminal waits for a person and
    // nothing wakes the process while nobody types (a timed poll would, several times a second).
    std::optional<std::string> readLine(std::string& pending) {
        for (;;) {
            size_t newline = pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return std::nullopt;
            }
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            int ready = ::poll(fds, stopPipe_[0] >= 0 ? 2 : 1, stopPipe_[0] >= 0 ? -1 : 200);
            if (ready < 0 && errno != EINTR) return std::nullopt;
            if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                if (pending.empty()) return std::nullopt;
                std::string line = std::move(pending);
                pending.clear();
                return line;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    const bool prompt_;
    int stopPipe_[2] = {-1, -1};
    std::function<void()> lineReady_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> lines_;
    bool wanted_ = false;
    bool ended_ = false;
    bool stopping_ = false;
};

// Feeds the driver from the script, then from standard input, one command per loop turn.
class Session {
public:
    // `holdOpen`: running out of commands does not end the run (a window is showing).
    Session(std::deque<std::string> script, InputReader* input, bool echoInput, bool holdOpen)
        : script_(std::move(script)), input_(input), echoInput_(echoInput), holdOpen_(holdOpen) {}

    void pump() {
        if (busy_) return;  // a command that spins the loop must not start the next one
        busy_ = true;
        step();
        busy_ = false;
    }

private:
    void step() {
        auto& loop = orv::RunLoop::main();
        if (driver_.quitRequested()) return loop.stop();
        std::optional<std::string> line;
        bool echo = true;
        if (!script_.empty()) {
            line = std::move(script_.front());
            script_.pop_front();
        } else if (input_) {
            line = input_->take();
            echo = echoInput_;
            if (!line) {
                if (input_->ended()) return endOfCommands();
                return input_->request();
            }
        } else {
            return endOfCommands();
        }
        if (!DeviceDriver::isSilent(*line)) {
            if (echo) print(DeviceDriver::echo(*line));
            print(driver_.execute(*line).text());
        }
        orv::RunLoop::main().post([this] { pump(); });
    }

    void endOfCommands() {
        if (!holdOpen_) orv::RunLoop::main().stop();
    }

    DeviceDriver driver_;
    std::deque<std::string> script_;
    InputReader* input_;
    bool echoInput_;
    bool holdOpen_;
    bool busy_ = false;
};

bool readScript(const std::string& path, std::deque<std::string>& lines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

int usageError(const std::string& why) {
    std::fprintf(stderr, "orvianta: %s (orvianta --help lists the options)\n", why.c_str());
    return 2;
}

// Ends the run with `status` once workers may run (the preparations below start some): the
// library teardown of a normal return (static destructors, OpenSSL's and curl's exit handlers)
// would pull their state out from under them.
[[noreturn]] void endRun(int status) {
    std::fflush(nullptr);
    std::quick_exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // The main thread is the one that makes the main loop: make it here, before any thread.
    orv::RunLoop::main();
    orv::WebEngine::prepareProcessEnvironment();
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            print(kUsage);
            print(DeviceDriver::commandsHelp());
            return 0;
        }
        if (arg == "--version") {
            print(versionLine(orv::Bundle::mainBundle()) + "\n");
            return 0;
        }
        if (arg == "--virtual-clock") {
            options.virtualClock = true;
            continue;
        }
        if (arg == "--window") {
            options.window = true;
            continue;
        }
        static const char* const kValueOptions[] = {"--service", "--url", "--source-app", "--push", "--script"};
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), arg) == std::end(kValueOptions))
            return usageError("unknown argument " + arg);
        std::string text;
        if (!value(text)) return usageError(arg + " needs a value");
        if (arg == "--service") {
            options.service = text;
        } else if (arg == "--url") {
            options.launch.url = text;
        } else if (arg == "--source-app") {
            options.launch.sourceApplication = text;
        } else if (arg == "--push") {
            std::shared_ptr<orv::Json> payload = orv::parseJsonContainer(text);
            if (!payload || !payload->is_object()) return usageError("--push needs a JSON object");
            options.launch.remoteNotification = std::move(payload);
        } else {
            options.script = text;
        }
    }

    std::deque<std::string> script;
    if (!options.script.empty() && !readScript(options.script, script)) {
        std::fprintf(stderr, "orvianta: cannot read the script %s\n", options.script.c_str());
        return 1;
    }

    // A service on this machine is a demo or a test run: nothing of it may reach out. The switch
    // is in the environment, which only changes before any thread is made.
    if (!options.service.empty() && orv::app::isLoopbackBaseUrl(options.service))
        orv::app::restrictNetworkToLoopback();

    // Before the launch allocates much and before any thread is made: what the launch builds
    // lands in pages filled in at once. Its heap holds about 1.3 MB at the first frame, and
    // the first screen's decoded pictures about 2 MB more.
    orv::prepareMainHeap(size_t(4) << 20);
    // The fonts' start-up runs on a worker beside the stores' and the launch's; the network
    // library loads on the network thread once the first screen is drawn (it shows what the
    // stores hold), so that its loading takes no core from that screen's work.
    orv::net::prepareNetworkLibraryInBackground();
    orv::TextLayout::prepareInBackground();
    orv::afterFirstScreenDrawn([] { orv::net::allowNetworkLibraryLoading(); });
    const orv::Rect screen = orv::UIScreen::mainScreen().bounds();
    orv::prepareFramePixelsInBackground(screen.size.width, screen.size.height, orv::UIScreen::mainScreen().scale());

    // One process per home: two would share its stores, each taking the other's downloads
    // and records for its own.
    if (std::string why; !orv::Sandbox::lockHome(&why)) {
        std::fprintf(stderr, "orvianta: %s; this one ends\n", why.c_str());
        endRun(1);
    }

    orv::RunLoop& loop = orv::RunLoop::main();
    if (options.virtualClock) loop.setVirtualClock(true);
    orv::Bundle& bundle = orv::Bundle::mainBundle();
    if (orv::ErrorPtr error = bundle.loadError())
        std::fprintf(stderr, "orvianta: settings: %s\n", error->description().c_str());
    if (!options.service.empty()) {
        std::string why;
        if (!orv::app::pointBundleAtService(options.service, &why)) endRun(usageError(why));
    }

    // Before the launch: without a display the run ends here, with nothing to undo but the
    // preparations on workers.
    std::unique_ptr<orv::DesktopWindow> window;
    if (options.window) {
        std::string why;
        window = orv::DesktopWindow::open(&why);
        if (!window) {
            std::fprintf(stderr, "orvianta: cannot open the window: %s\n", why.c_str());
            endRun(1);
        }
        // Closing the window ends the run as `quit` does.
        window->setCloseHandler([&loop] { loop.stop(); });
        // Calls, mail and web pages the application hands to the system go to the desktop.
        orv::app::handSystemUrlsToDesktop(orv::app::findDesktopUrlLauncher());
    }

    print(versionLine(bundle) + "\n");
    print("home " + orv::Sandbox::homeDirectory() + "\n");
    print("service " + bundle.infoString(orv::info_keys::kApiHost) + "\n");
    if (const char* only = std::getenv("ORVIANTA_LOOPBACK_ONLY"); only && *only && std::string(only) != "0")
        print("network loopback only\n");

    // The web engine under the layers that need web pages without showing one (the web
    // sign-in of the login kit, at each activation).
    orv::WebSession::setShared(std::make_shared<orv::EngineWebSession>());

    std::string why;
    if (!orv::app::launchApplication(orv::app::launchOptionsFor(options.launch), &why)) {
        std::fprintf(stderr, "orvianta: %s\n", why.c_str());
        endRun(1);  // the launch may have started queues too
    }
    // Without its font the program would show screens with no text. The launch laid out the
    // first screen, so the font's start-up is over by now: asking costs no wait.
    if (std::string fontError = orv::TextLayout::fontError(); !fontError.empty()) {
        std::fprintf(stderr, "orvianta: %s\n", fontError.c_str());
        endRun(1);
    }

    // Standard input follows a script only when a person is there to type.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::unique_ptr<InputReader> input;
    if (options.script.empty() || terminal) input = std::make_unique<InputReader>(terminal);
    Session session(std::move(script), input.get(), /*echoInput=*/!terminal, /*holdOpen=*/window != nullptr);
    if (input) input->start([&session] { orv::dispatchMain([&session] { session.pump(); }); });
    loop.post([&session] { session.pump(); });
    loop.run();

    if (input) input->stop();
    orv::UIApplication::sharedApplication()->terminate();
    orv::UserDefaults::standardUserDefaults().synchronize();
    // The download tasks' writes asked for so far, and a healing of their store under way on
    // its queue, are finished rather than cut short.
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    // A download's last resume record and the syncs of files written on the main thread are
    // on their queue: a run that ends keeps them, as it did when they were written in place.
    orv::waitForFileSyncs();
    if (terminal) print("\n");
    // The process ends here, as the device ends an application: worker queues and the network
    // thread may still be busy. Only the quick-exit handlers run: they stop the helper
    // processes this one started.
    endRun(0);
}
