#pragma once
// The device driver of `orvianta`: one command line in, what the device would do with it, and
// the lines to print. Every command ends with one result line, "ok" or "error: <why>", so that
// scripts and tests can follow a session; `dump` and `help` print their text before it.
// An unknown or malformed command is an error line like any other and changes nothing.
// Calls, mail, messages and routes that the application handed to the system while a command
// ran ("tel:", "mailto:", "sms:" and "maps:" URLs) are printed first, one "opened <URL>" line
// each (the URL escaped and bounded as a log line is: a page wrote it).
//
//     tap <label|text|path>      a finger tap on the view found (DeviceInput::findView)
//     tapat X Y                  a tap at a point of the frontmost window
//     doubletap <query>          two taps on the view, the second counted as a double tap
//     drag <query> DX DY         a scroll view's content dragged by (DX, DY); another view: the
//                                scroll view around it that scrolls that way, else a swipe
//     swipe <query> left|right|up|down   a finger swipe of 100 points across the view
//     type <text>                typed into the field that edits
//     return                     the return key of the keyboard
//     url <URL> [source-app]     a URL handed over by another application
//     push <JSON>                a remote notification arriving
//     web <PATH|URL>             a link followed inside the application (a path: of the site)
//     poimap <ID>                the map screen of a place (catalog copy, else fetched)
//     locate LAT LNG | fail      the device's position, or that it cannot locate itself
//     net none|wifi|cellular     the device's network
//     social <NAME|TYPE|all> sample|none|fail <TEXT>   how a social service answers (none:
//                                as an unreachable one, the default)
//     background | foreground    the application leaves the screen / comes back
//     clock +SECONDS             the virtual clock moved on (virtual-clock runs only)
//     wait SECONDS               the run loop run that long (real clock)
//     waitpage                   the run loop run until every web view on screen has loaded its
//                                page and shows a picture of it taken since, with no transition
//                                running (at most two minutes)
//     waitfor <query>            the run loop run until a view found as `tap` finds it shows,
//                                with no transition running (at most two minutes)
//     idle                       the run loop run until no work is left
//     dump                       the screen on top of the selected tab, then the visible
//                                windows as text (ViewTreeDump.h)
//     screenshot FILE.png        the screen saved as a PNG image
//     back                       the top screen of the current navigation stack popped
//     help | quit
//
// Thread-safety: main thread only.
#include <cstddef>
#include <string>

namespace orv::app {

class DeviceDriver {
public:
    struct Result {
        bool ok = true;
        std::string output;  // lines before the result line ("" or ending in "\n")
        std::string error;   // the reason when !ok

        // `output` followed by "ok\n" or "error: <why>\n"; the reason (which may quote the
        // command) escaped and bounded as a log line is (orv::boundedLine).
        std::string text() const;
    };

    // The line a session prints for a command it runs: "> " and the command, escaped and
    // bounded as a log line is, so that a command that came from a file or a pipe prints no
    // terminal controls and no line of megabytes.
    static std::string echo(const std::string& line);

    // The list of commands, as `help` and `orvianta --help` print it.
    static const char* commandsHelp();

    // Runs one command line. Blank lines and lines starting with "#" do nothing and answer
    // an empty "ok" (isSilent tells them apart).
    Result execute(const std::string& line);
    static bool isSilent(const std::string& line);

    // True once `quit` ran.
    bool quitRequested() const { return quit_; }

private:
    Result run(const std::string& line);
    bool quit_ = false;
    size_t urlsSeen_ = 0;  // of UIApplication::openedURLs()
};

}  // namespace orv::app
