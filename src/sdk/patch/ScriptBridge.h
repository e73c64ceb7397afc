#pragma once
// The scripting bridge: the Lua 5.1 interpreter, started with the name of an initial module
// and the folder modules are found in, and stopped again. The process environment is neither
// read for the folder nor changed.
//
// Scripts get the standard libraries trimmed to what a patch needs (ScriptSandbox.h): no io,
// no os beyond the clock and the date, no debug beyond traceback, text chunks only, and
// loadfile, dofile and require read files of the folder only. Besides them:
//   orv.new("ClassName")       an object made by the class registry's factory (nil when the
//                              class is unknown or has no factory)
//   object:operation(...)      an operation the object's class (or a parent) exports to
//                              scripts; arguments and results cross as JSON values
//   orv.className(object)      the object's registered class name
//   orv.log(text)              a line in the application's log
//   json.encode(value), json.decode(text)   (also through require "json"); values nested
//                              deeper than 512 levels are refused in both directions
// Only operations exported here are reachable: a script cannot call arbitrary code, start a
// program, load native code, end the process or reach a file outside its folder.
//
// Every run has a budget (ScriptLimits): a number of interpreter instructions and a number of
// bytes the interpreter may hold. A script that passes either is stopped on the spot (not
// even its own pcall can carry on) and start() answers OverBudget, so a patch that never
// returns or never stops allocating costs the caller a bounded moment.
//
// Thread-safety: main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/Json.h"

namespace orv { class Object; }

namespace orv::sdk {

// An exported operation: (receiving object, arguments as a JSON array) -> result (null for
// none). Throwing std::exception becomes a script error.
using ScriptOperation = std::function<Json(Object& self, const Json& arguments)>;

struct ScriptLimits {
    uint64_t instructions = 0;  // interpreter instructions of one run; 0 for no limit
    size_t memoryBytes = 0;     // bytes the interpreter may hold at once; 0 for no limit
};

enum class ScriptStart {
    Running,     // the module ran to its end; the interpreter stays until stop()
    Failed,      // the module was not found or raised an error
    OverBudget,  // the module passed its budget and was stopped
};

class ScriptBridge {
public:
    // Makes `operation` callable from scripts on objects of `className` and its subclasses.
    // A later export of the same name replaces the earlier one.
    static void exportOperation(const std::string& className, const std::string& operation,
                                ScriptOperation implementation);
    static bool exportsOperation(const std::string& className, const std::string& operation);
    // Argument `index` (from 0) of an exported operation as a text; throws
    // std::invalid_argument, a script error, when it is missing or not a text.
    static std::string textArgument(const Json& arguments, size_t index);

    // Stops a running interpreter, makes a new one whose modules are found as
    // "<scriptFolder>/<name>.lua" or "<scriptFolder>/<name>/init.lua", and runs
    // require(moduleName) within `limits`. Anything but Running leaves no interpreter.
    static ScriptStart start(const std::string& moduleName, const std::string& scriptFolder,
                             const ScriptLimits& limits);
    // Closes the interpreter; nothing when none runs.
    static void stop();
    static bool isRunning();
};

}  // namespace orv::sdk
