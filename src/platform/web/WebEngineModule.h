#pragma once
// The seam between the always-linked web layer and the two modules under it (shared
// libraries loaded with dlopen on first use, from the program's own tree: InstallLayout.h):
//  - the toolkit module: GTK and the GLib main context, and the desktop window's toolkit half
//    (platform/window), loaded when the window opens or the web engine starts;
//  - the engine module: WebKitGTK, loaded when the first web view is made.
// A process that shows neither maps no toolkit or engine library and starts no engine process;
// one that shows only the window maps no engine library. The modules use nothing of ours but
// the plain types of this header (and the run loop's ExternalSource interface); every rule of
// the web view (delegates, initiators, filters, snapshots) and of the window stays on this side.
// No object of a drawing library crosses it: the modules' cairo is the toolkit's shared one,
// not the program's, so pixels and rectangles cross as plain values and each side makes its
// own cairo objects of them.
//
// The seam is C++ across a dlopen: each module answers the interface version it was built
// with (kInterfaceVersionName), and a module whose version differs from the program's (one of
// another build, however it was found) is refused before anything of it is called.
//
// Thread-safety: main thread only. Completions run on the main thread, from the GLib main
// context the run loop drives, and never after the page they belong to is destroyed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WebSession.h"

namespace orv::web_module {

// What start() needs to know; every path is made by the caller.
struct EngineSetup {
    std::string dataDirectory;   // website data
    std::string cacheDirectory;  // the engine's caches
    std::string cookieFile;      // SQLite cookie store
    // Nothing of the pages' data on the disk (the folders above are not used): a home that
    // cannot be written.
    bool inMemory = false;
    // Non-loopback requests of every page go to this proxy (one that refuses them); empty: none.
    std::string refusingProxy;
};

// Pixels as cairo's image surfaces hold them: 32 bits each, premultiplied ARGB in the
// machine's byte order, rows `stride` bytes apart.
struct PixelBuffer {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    // The alpha byte means nothing: every pixel is opaque (cairo's RGB24).
    bool opaque = false;
};

// Pixels the module owns: valid and unchanged while the holder lives; destroying it (on any
// thread) hands them back.
class HeldPixels {
public:
    virtual ~HeldPixels() = default;
    virtual PixelBuffer pixels() const = 0;
};

// A navigation the page is about to start; `type` is UIWebViewNavigationType's value.
struct Navigation {
    std::string url;
    int32_t type = 5;
    bool userGesture = false;
    bool redirect = false;
    bool newWindow = false;
};

// A dialog a script of the page opened (alert, confirm, prompt, or the confirmation a page may
// ask for before it is left); the script waits for its answer.
struct ScriptDialog {
    enum class Kind : int32_t { Alert = 0, Confirm = 1, Prompt = 2, LeaveConfirm = 3 };
    Kind kind = Kind::Alert;
    std::string message;
    std::string defaultText;  // a prompt's
    // The origin of the frame whose script asked ("http://127.0.0.1:8080"; "null" for an opaque
    // one), which may be another site's than the page's; "" when the engine cannot tell.
    std::string origin;
};

// The answer to a script dialog: `confirmed` is a confirm's OK (and leaving, for LeaveConfirm);
// a prompt answers `text` when confirmed, else nothing (the script reads null).
using ScriptDialogAnswer = std::function<void(bool confirmed, const std::string& text)>;

// The page's events, told to its owner.
class PageClient {
public:
    virtual ~PageClient() = default;
    // False ignores the navigation.
    virtual bool decideNavigation(const Navigation& navigation) = 0;
    virtual void loadStarted() = 0;
    virtual void loadCommitted() = 0;
    virtual void loadFinished() = 0;
    // A server redirect the engine follows on its own; false stops the load.
    virtual bool loadRedirected(const std::string& url) = 0;
    virtual void loadFailed(const std::string& url, int32_t code, const std::string& message) = 0;
    virtual void titleChanged() = 0;
    // The page drew into its window.
    virtual void drew() = 0;
    // A message of the page's reporter script (see PageSetup).
    virtual void messageReceived(const std::string& text) = 0;
    // A script opened a dialog: the owner answers it once, at once or later. A dialog still
    // waiting when the page goes is answered as cancelled, and a later answer is ignored.
    virtual void scriptDialog(const ScriptDialog& dialog, ScriptDialogAnswer answer) = 0;
};

struct PageSetup {
    std::string userAgent;  // "" keeps the engine's own
    // The page runs in the page process the engine keeps for local files (see Engine), not in
    // one of its own; its owner lets it show nothing but local files.
    bool localFilesProcess = false;
    // Run in every frame at document start, in `world`, where `messageHandler` takes messages.
    std::string reporterScript;
    std::string world;
    std::string messageHandler;
};

// One page in an offscreen window.
class Page {
public:
    virtual ~Page() = default;
    virtual void loadUri(const std::string& url) = 0;
    // An empty base loads with none.
    virtual void loadHtml(const std::string& html, const std::string& baseUrl) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    virtual std::string uri() const = 0;
    virtual std::string title() const = 0;
    // `world` empty: the page's own. The result as text ("" for undefined and null), nothing
    // on an error.
    virtual void evaluate(const std::string& script, const std::string& world,
                          std::function<void(std::optional<std::string>)> completion) = 0;
    virtual void click(double x, double y) = 0;
    virtual void resize(int width, int height) = 0;
    // The visible part's pixels, flushed (null when none could be taken).
    virtual void snapshot(std::function<void(std::unique_ptr<HeldPixels>)> completion) = 0;
    virtual void removeContentRules() = 0;
    // The page's script may never return (a dialog loop whose dialogs are answered at once):
    // when the page goes, a page process it shares with other pages is ended with it.
    virtual void markRunaway() = 0;
    // Content rules (the engine's JSON) compiled under `name` in the store folder, then added
    // to the page's while `stillWanted` says so; the completion says whether they compiled
    // (else why not).
    virtual void addContentRules(const std::string& storeDirectory, const std::string& name, const std::string& rules,
                                 std::function<bool()> stillWanted,
                                 std::function<void(bool compiled, const std::string& reason)> completion) = 0;
};

// What the window paints: the background grey all over, then the frame's pixels (those under
// the part being drawn, with a margin for the filter) placed at the offset and scaled.
struct WindowFrame {
    PixelBuffer pixels;  // no data: the background alone
    double offsetX = 0;  // the frame's top left corner, in window units
    double offsetY = 0;
    double scale = 1;  // window units per frame pixel
    // One device pixel per frame pixel: the nearest pixel, not a blend.
    bool nearest = false;
    double background = 0;  // the grey's level, 0 (black) to 1
};

// A rectangle of the window, in its units.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The desktop window's toolkit half (platform/window keeps every rule of the window): its
// events, told to its owner, in the drawing area's pixels.
class WindowClient {
public:
    virtual ~WindowClient() = default;
    // The window paints now (sized as width() x height()): the frame to paint, its pixels
    // valid until the client is next called.
    virtual WindowFrame frameToPaint() = 0;
    // The first button went down or up at (x, y); `seconds` is the event's own time.
    virtual void pointerButton(bool pressed, double x, double y, double seconds) = 0;
    // The pointer moved; false: not taken.
    virtual bool pointerMoved(double x, double y, double seconds) = 0;
    // A wheel turned by these steps; false: not taken.
    virtual bool wheelTurned(double x, double y, double stepsX, double stepsY) = 0;
    // Text typed (through the input method).
    virtual void textTyped(const std::string& text) = 0;
    // The second button went down at (x, y): the menu of what lies there.
    virtual void secondaryPressed(double x, double y) = 0;
    // Ctrl+V, with the desktop clipboard's text (null when it holds none).
    virtual void pasteRequested(const char* desktopText) = 0;
    virtual void returnPressed() = 0;
    virtual void backspacePressed() = 0;
    // Ctrl+A.
    virtual void selectAllPressed() = 0;
    // The window took the keyboard's focus, or lost it.
    virtual void focusGained() = 0;
    virtual void focusLost() = 0;
    // The window was hidden (unmapped, minimised) or shown again; told on each change only.
    virtual void shownChanged(bool shown) = 0;
    // A person closed the window; false leaves it to the toolkit (which hides it).
    virtual bool closeRequested() = 0;
    // The timer of Window::startTimer ran out.
    virtual void timerFired() = 0;
};

// A top-level window with one drawing area, shown on the display the toolkit started on.
class Window {
public:
    virtual ~Window() = default;
    // The drawing area's size in the toolkit's units, and its pixels per unit.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int scaleFactor() const = 0;
    // Paints these rectangles (window units; none: all of it) now, with
    // WindowClient::frameToPaint, when the window can be drawn; else asks for a draw.
    virtual void drawNow(const std::vector<WindowRect>& part) = 0;
    // One timer at a time: the client hears once `milliseconds` passed.
    virtual void startTimer(unsigned milliseconds) = 0;
    virtual void stopTimer() = 0;
    virtual unsigned long xWindowId() const = 0;
    // Puts the text on the desktop's clipboard (other programs paste it).
    virtual void setClipboardText(const std::string& text) = 0;
};

// The toolkit: GTK on the X display, and its GLib main context.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    // GTK on the display of DISPLAY, with a few tries a moment apart when the display refuses;
    // false with the reason (a display that cannot be opened is found before GTK is asked, in
    // one line). May be called again after it failed.
    virtual bool start(std::string* error) = 0;
    // The GLib main context as a source of the run loop.
    virtual std::shared_ptr<RunLoop::ExternalSource> mainContextSource() = 0;
    // Runs the GLib main context alone until `done` holds or `seconds` pass.
    virtual void spinUntil(const std::function<bool()>& done, double seconds) = 0;
    // The part of the display's main monitor that windows may take (without panels and docks),
    // in pixels; false when the toolkit cannot tell (after start).
    virtual bool displayWorkArea(int& widthPixels, int& heightPixels) = 0;
    // A shown window of `widthPixels` x `heightPixels` at two pixels per point (after start).
    virtual std::unique_ptr<Window> makeWindow(WindowClient& client, const std::string& title, int widthPixels,
                                               int heightPixels) = 0;
};

// While it runs, the engine keeps one page process for local files, held by a hidden page: made
// with the first page that asks for it, or once a page of the web has shown its first picture
// (never ahead of a first page), so that such pages start without a new process (each costs a
// sandbox and an engine start). Should that process end, it is made again.
class Engine {
public:
    virtual ~Engine() = default;
    // The engine's context, on the started toolkit; false with the reason.
    virtual bool start(const EngineSetup& setup, std::string* error) = 0;
    virtual std::string defaultUserAgent() = 0;
    virtual std::unique_ptr<Page> makePage(PageClient& client, const PageSetup& setup) = 0;
    virtual void allCookies(std::function<void(std::vector<WebCookie>)> completion) = 0;
    // Deletes these cookies; the completion runs once all are gone.
    virtual void deleteCookies(const std::vector<WebCookie>& cookies, std::function<void()> completion) = 0;
    virtual void deleteAllCookies(std::function<void()> completion) = 0;
};

// What each module exports (C names): its interface version, and the process's one toolkit or
// engine (it lives as long as the process).
using InterfaceVersionEntry = const char* (*)();
inline constexpr const char* kInterfaceVersionName = "orv_module_interface_version";
using ToolkitEntry = Toolkit* (*)();
inline constexpr const char* kToolkitEntryName = "orv_toolkit";
using EngineEntry = Engine* (*)();
inline constexpr const char* kEngineEntryName = "orv_web_engine";

// The toolkit module loaded and started once: GTK up on DISPLAY (the process environment
// settled for it first) and its main context driven by the main run loop. Null, with the
// reason, when it cannot be loaded or started. A module that cannot be loaded stays so; one
// that loaded but could not start (its display refused) is started again by the next call.
Toolkit* startToolkit(std::string* error);

// The engine module loaded once (ORVIANTA_WEB_ENGINE_MODULE names another file, for tests,
// which must pass the same check) and its engine; null, with the reason, when it cannot be
// loaded. Later calls answer the first call's outcome.
Engine* loadEngine(std::string* error);

}  // namespace orv::web_module
