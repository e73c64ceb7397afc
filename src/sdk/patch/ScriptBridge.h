#pragma once
// The scripting bridge: the Lua 5.1 interpreter with its standard libraries, started with
// the name of an initial module and stopped again. Modules are found through "LUA_PATH" as
// it is when start() runs, so set it first.
//
// What scripts see besides the standard libraries:
//   orv.new("ClassName")       an object made by the class registry's factory (nil when the
//                              class is unknown or has no factory)
//   object:operation(...)      an operation the object's class (or a parent) exports to
//                              scripts; arguments and results cross as JSON values
//   orv.className(object)      the object's registered class name
//   orv.log(text)              a line in the application's log
//   json.encode(value), json.decode(text)   (also through require "json")
// Only operations exported here are reachable: a script cannot call arbitrary code.
//
// Thread-safety: main thread only.
#include <functional>
#include <string>

#include "platform/foundation/Json.h"

namespace orv {

class Object;

// An exported operation: (receiving object, arguments as a JSON array) -> result (null for
// none). Throwing std::exception becomes a script error.
using ScriptOperation = std::function<Json(Object& self, const Json& arguments)>;

class ScriptBridge {
public:
    // Makes `operation` callable from scripts on objects of `className` and its subclasses.
    // A later export of the same name replaces the earlier one.
    static void exportOperation(const std::string& className, const std::string& operation,
                                ScriptOperation implementation);
    static bool exportsOperation(const std::string& className, const std::string& operation);

    // Stops a running interpreter, makes a new one and runs require(moduleName). False (and
    // no interpreter left running) when the module cannot be found or fails.
    static bool start(const std::string& moduleName);
    // Closes the interpreter; nothing when none runs.
    static void stop();
    static bool isRunning();
};

}  // namespace orv
