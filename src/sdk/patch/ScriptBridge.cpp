#include "sdk/patch/ScriptBridge.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/foundation/JsonValue.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"
#include "sdk/patch/ScriptSandbox.h"

namespace orv::sdk {
namespace {

constexpr const char* kBridgeTag = "ScriptBridge";
constexpr const char* kObjectMeta = "orv.object";
constexpr const char* kParserMeta = "orv.jsonparser";
// The depth limit of every JSON text the system takes from outside: deep enough for any
// real document, shallow enough for the recursive walks over a value.
constexpr int kMaxDepth = 512;
// Interpreter instructions between two looks at the budget.
constexpr int kCountStep = 1000;

// ---- the budget of a run ---------------------------------------------------------------------

struct Budget {
    uint64_t instructionLimit = 0;
    uint64_t instructionsUsed = 0;
    size_t memoryLimit = 0;
    size_t memoryHeld = 0;
    // Above 0 while bridge code holds C++ objects (see BridgeCall).
    int unrefused = 0;
    bool overInstructions = false;
    bool overMemory = false;

    bool over() const { return overInstructions || overMemory; }
};

Budget& budgetOf(lua_State* L) {
    void* budget = nullptr;
    lua_getallocf(L, &budget);
    return *static_cast<Budget*>(budget);
}

// The interpreter's allocator: a block that would take the interpreter past its cap is
// refused, which the interpreter raises as a memory error.
void* allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<Budget*>(ud);
    size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        budget->memoryHeld -= held;
        return nullptr;
    }
    if (budget->memoryLimit && newSize > held &&
        budget->memoryHeld - held + newSize > budget->memoryLimit) {
        budget->overMemory = true;
        if (budget->unrefused == 0) return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) return newSize <= held ? block : nullptr;  // the interpreter counts on shrinking
    budget->memoryHeld = budget->memoryHeld - held + newSize;
    return moved;
}

// Counts instructions; once the run is over its budget every further instruction fails, so
// that a pcall in the script cannot catch the stop and carry on.
void countHook(lua_State* L, lua_Debug*) {
    Budget& budget = budgetOf(L);
    budget.instructionsUsed += kCountStep;
    if (budget.instructionLimit && budget.instructionsUsed > budget.instructionLimit)
        budget.overInstructions = true;
    if (!budget.over()) return;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "script stopped: over its budget");
}

// Bridge functions that hold C++ objects while they call into the interpreter: a refused
// allocation would raise a Lua error, whose longjmp skips their destructors. Their own
// allocations are therefore never refused (they are bounded by what the script handed them);
// passing the cap still counts, and the count hook stops the script at its next step.
class BridgeCall {
public:
    explicit BridgeCall(lua_State* L) : budget_(budgetOf(L)) { ++budget_.unrefused; }
    ~BridgeCall() { --budget_.unrefused; }
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;

private:
    Budget& budget_;
};

lua_State* gState = nullptr;
std::unique_ptr<Budget> gBudget;

std::map<std::string, std::map<std::string, ScriptOperation>>& exportTable() {
    static std::map<std::string, std::map<std::string, ScriptOperation>> table;
    return table;
}

// The nearest export of the name along the class's parents.
const ScriptOperation* findExport(std::string className, const std::string& operation) {
    while (!className.empty()) {
        auto cls = exportTable().find(className);
        if (cls != exportTable().end()) {
            auto op = cls->second.find(operation);
            if (op != cls->second.end()) return &op->second;
        }
        className = ClassRegistry::parentOf(className);
    }
    return nullptr;
}

// ---- objects ---------------------------------------------------------------------------------

using ObjectHandle = std::shared_ptr<Object>;

void pushObject(lua_State* L, ObjectHandle object) {
    void* block = lua_newuserdata(L, sizeof(ObjectHandle));
    new (block) ObjectHandle(std::move(object));
    luaL_getmetatable(L, kObjectMeta);
    lua_setmetatable(L, -2);
}

ObjectHandle* toObject(lua_State* L, int index) {
    return static_cast<ObjectHandle*>(luaL_checkudata(L, index, kObjectMeta));
}

int objectGc(lua_State* L) {
    toObject(L, 1)->~ObjectHandle();
    return 0;
}

int objectToString(lua_State* L) {
    ObjectHandle* object = toObject(L, 1);
    BridgeCall call(L);
    std::string text = "<" + ((*object) ? (*object)->className() : std::string("nil")) + ">";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// ---- Lua values <-> JSON -----------------------------------------------------------------------

// `depth` counts the tables around the value. Raises nothing: a problem is reported through
// `problem` (the caller raises once its C++ objects are gone).
std::optional<Json> toJson(lua_State* L, int index, int depth, std::string& problem) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    switch (lua_type(L, index)) {
    case LUA_TNIL: return Json(nullptr);
    case LUA_TBOOLEAN: return Json(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER: {
        double n = lua_tonumber(L, index);
        if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9.0e15)
            return Json(static_cast<int64_t>(n));
        return Json(n);
    }
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return Json(std::string(s, len));
    }
    case LUA_TTABLE: {
        if (depth >= kMaxDepth || !lua_checkstack(L, 4)) {
            problem = "value nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        // A table whose keys are exactly 1..n is an array; anything else an object with text
        // keys (numbers written as text).
        size_t n = lua_objlen(L, index);
        size_t count = 0;
        bool allText = true;
        lua_pushnil(L);
        while (lua_next(L, index)) {
            ++count;
            if (lua_type(L, -2) != LUA_TSTRING && lua_type(L, -2) != LUA_TNUMBER) allText = false;
            lua_pop(L, 1);
        }
        if (count == n && n > 0) {
            Json array = Json::array();
            for (size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, index, static_cast<int>(i));
                auto item = toJson(L, -1, depth + 1, problem);
                lua_pop(L, 1);
                if (!item) return std::nullopt;
                array.push_back(std::move(*item));
            }
            return array;
        }
        if (!allText) {
            problem = "table keys must be texts or numbers";
            return std::nullopt;
        }
        Json object = Json::object();
        lua_pushnil(L);
        while (lua_next(L, index)) {
            lua_pushvalue(L, -2);  // lua_tolstring would change a number key in place
            size_t len = 0;
            const char* key = lua_tolstring(L, -1, &len);
            std::string k(key, len);
            lua_pop(L, 1);
            auto item = toJson(L, -1, depth + 1, problem);
            lua_pop(L, 1);
            if (!item) {
                lua_pop(L, 1);
                return std::nullopt;
            }
            object[k] = std::move(*item);
        }
        return object;
    }
    default:
        problem = std::string("cannot pass a ") + lua_typename(L, lua_type(L, index));
        return std::nullopt;
    }
}

// Results of exported operations; containers deeper than the limit arrive as nil.
void pushJson(lua_State* L, const Json& value, int depth = 0) {
    bool container = value.is_array() || value.is_object();
    if (container && (depth >= kMaxDepth || !lua_checkstack(L, 3))) {
        lua_pushnil(L);
    } else if (value.is_boolean()) {
        lua_pushboolean(L, value.get<bool>());
    } else if (value.is_number_integer()) {
        lua_pushnumber(L, static_cast<lua_Number>(value.get<int64_t>()));
    } else if (value.is_number()) {
        lua_pushnumber(L, value.get<double>());
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        lua_pushlstring(L, s.data(), s.size());
    } else if (value.is_array()) {
        lua_createtable(L, static_cast<int>(value.size()), 0);
        int i = 1;
        for (const auto& item : value) {
            pushJson(L, item, depth + 1);
            lua_rawseti(L, -2, i++);
        }
    } else if (value.is_object()) {
        lua_createtable(L, 0, static_cast<int>(value.size()));
        for (auto it = value.begin(); it != value.end(); ++it) {
            lua_pushlstring(L, it.key().data(), it.key().size());
            pushJson(L, it.value(), depth + 1);
            lua_rawset(L, -3);
        }
    } else {
        lua_pushnil(L);
    }
}

// ---- calls into exported operations ----------------------------------------------------------

// Upvalue 1: the operation name. Called as object:operation(...).
int callExport(lua_State* L) {
    toObject(L, 1);  // may raise: nothing of ours is alive yet
    bool failed = false;
    {
        BridgeCall call(L);
        ObjectHandle object = *toObject(L, 1);
        std::string operation = lua_tostring(L, lua_upvalueindex(1));
        std::string failure;
        Json result;
        const ScriptOperation* implementation =
            object ? findExport(object->className(), operation) : nullptr;
        if (!implementation) {
            failure = "no operation " + operation + " on " +
                      (object ? object->className() : std::string("nil"));
        } else {
            Json arguments = Json::array();
            for (int i = 2; i <= lua_gettop(L) && failure.empty(); ++i) {
                auto value = toJson(L, i, 0, failure);
                if (value) arguments.push_back(std::move(*value));
            }
            if (failure.empty()) {
                try {
                    ScriptOperation implementationCopy = *implementation;  // the table may change meanwhile
                    result = implementationCopy(*object, arguments);
                } catch (const std::exception& e) {
                    failure = operation + ": " + e.what();
                }
            }
        }
        if (failure.empty()) {
            pushJson(L, result);
            return 1;
        }
        lua_pushlstring(L, failure.data(), failure.size());
        failed = true;
    }
    // Raised only after every C++ object above is gone: lua_error does not unwind them.
    return failed ? lua_error(L) : 0;
}

int objectIndex(lua_State* L) {
    toObject(L, 1);
    luaL_checkstring(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, callExport, 1);
    return 1;
}

int orvNew(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);  // may raise: nothing of ours is alive yet
    BridgeCall call(L);
    ObjectHandle object = ClassRegistry::create(name);
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    pushObject(L, std::move(object));
    return 1;
}

int orvClassName(lua_State* L) {
    ObjectHandle* object = toObject(L, 1);
    BridgeCall call(L);
    const std::string& name = (*object) ? (*object)->className() : Object::staticClassName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int orvLog(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    logInfo("lua", std::string(text, len));
    return 0;
}

// ---- the JSON extension (yajl) ----------------------------------------------------------------
// Decoding builds the tables straight from the parser's events, one open container per level,
// so neither the parser nor the building recurses, and a document past the depth limit is
// refused at its first level too many. Everything on the C side here is plain data: a memory
// error raised while a table is made unwinds through it harmlessly, and the parser's handle
// lives in a userdata whose finalizer frees it.

struct Decoder {
    lua_State* L;
    int depth;  // containers open
    bool tooDeep;
    bool isArray[kMaxDepth + 1];
    int count[kMaxDepth + 1];
};

Decoder& decoderOf(void* context) { return *static_cast<Decoder*>(context); }

// Moves the value on top of the stack into the open container; the root stays where it is.
int place(Decoder& d) {
    if (d.depth == 0) return 1;
    if (d.isArray[d.depth])
        lua_rawseti(d.L, -2, ++d.count[d.depth]);
    else
        lua_rawset(d.L, -3);  // the key lies under the value
    return 1;
}

int onNull(void* context) {
    lua_pushnil(decoderOf(context).L);
    return place(decoderOf(context));
}

int onBoolean(void* context, int value) {
    lua_pushboolean(decoderOf(context).L, value);
    return place(decoderOf(context));
}

int onNumber(void* context, const char* text, size_t length) {
    Decoder& d = decoderOf(context);
    // Not through strtod: the number's form must not depend on the process's locale.
    double value = 0;
    auto [end, error] = std::from_chars(text, text + length, value);
    if (error != std::errc() || end != text + length) {
        lua_pushlstring(d.L, text, length);
        value = lua_tonumber(d.L, -1);
        lua_pop(d.L, 1);
    }
    lua_pushnumber(d.L, value);
    return place(d);
}

int onString(void* context, const unsigned char* text, size_t length) {
    lua_pushlstring(decoderOf(context).L, reinterpret_cast<const char*>(text), length);
    return place(decoderOf(context));
}

int onMapKey(void* context, const unsigned char* text, size_t length) {
    lua_pushlstring(decoderOf(context).L, reinterpret_cast<const char*>(text), length);
    return 1;
}

int openContainer(Decoder& d, bool array) {
    if (d.depth >= kMaxDepth || !lua_checkstack(d.L, 4)) {
        d.tooDeep = true;
        return 0;  // cancels the parse
    }
    lua_newtable(d.L);
    ++d.depth;
    d.isArray[d.depth] = array;
    d.count[d.depth] = 0;
    return 1;
}

int closeContainer(Decoder& d) {
    --d.depth;
    return place(d);
}

int onStartMap(void* context) { return openContainer(decoderOf(context), false); }
int onStartArray(void* context) { return openContainer(decoderOf(context), true); }
int onEndContainer(void* context) { return closeContainer(decoderOf(context)); }

const yajl_callbacks kDecodeCallbacks = {
    onNull,     onBoolean,  nullptr,        nullptr,      onNumber,       onString,
    onStartMap, onMapKey,   onEndContainer, onStartArray, onEndContainer,
};

int parserGc(lua_State* L) {
    auto* handle = static_cast<yajl_handle*>(lua_touserdata(L, 1));
    if (handle && *handle) yajl_free(*handle);
    if (handle) *handle = nullptr;
    return 0;
}

// json.decode(text) -> value, or nil and why.
int jsonDecode(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    auto* handle = static_cast<yajl_handle*>(lua_newuserdata(L, sizeof(yajl_handle)));
    *handle = nullptr;
    luaL_getmetatable(L, kParserMeta);
    lua_setmetatable(L, -2);
    int base = lua_gettop(L);
    Decoder decoder{};
    decoder.L = L;
    *handle = yajl_alloc(&kDecodeCallbacks, nullptr, &decoder);
    if (!*handle) return luaL_error(L, "not enough memory");
    auto bytes = reinterpret_cast<const unsigned char*>(text);
    yajl_status status = yajl_parse(*handle, bytes, length);
    if (status == yajl_status_ok) status = yajl_complete_parse(*handle);
    char message[256] = "invalid JSON";
    if (decoder.tooDeep) {
        std::snprintf(message, sizeof message, "JSON nested deeper than %d levels", kMaxDepth);
    } else if (status != yajl_status_ok) {
        unsigned char* why = yajl_get_error(*handle, 0, bytes, length);
        if (why) std::snprintf(message, sizeof message, "%s", reinterpret_cast<char*>(why));
        yajl_free_error(*handle, why);
    }
    yajl_free(*handle);
    *handle = nullptr;
    if (status == yajl_status_ok) return 1;  // the root, on top
    lua_settop(L, base);
    lua_pushnil(L);
    lua_pushstring(L, message);
    return 2;
}

// JSON text of a value: containers written here (to any depth the value has; toJson has
// already held it to the limit), texts and numbers by yajl's generator, one at a time.
class JsonWriter {
public:
    JsonWriter() : gen_(yajl_gen_alloc(nullptr)) {
        if (gen_) yajl_gen_config(gen_, yajl_gen_validate_utf8, 1);
    }
    ~JsonWriter() {
        if (gen_) yajl_gen_free(gen_);
    }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    bool write(const Json& value) {
        if (!gen_) return false;
        if (value.is_array()) {
            out_ += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out_ += ',';
                first = false;
                if (!write(item)) return false;
            }
            out_ += ']';
            return true;
        }
        if (value.is_object()) {
            out_ += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out_ += ',';
                first = false;
                if (!text(it.key())) return false;
                out_ += ':';
                if (!write(it.value())) return false;
            }
            out_ += '}';
            return true;
        }
        if (value.is_null()) return take(yajl_gen_null(gen_));
        if (value.is_boolean()) return take(yajl_gen_bool(gen_, value.get<bool>()));
        if (value.is_number_integer()) return take(yajl_gen_integer(gen_, value.get<int64_t>()));
        if (value.is_number()) return take(yajl_gen_double(gen_, value.get<double>()));
        return text(value.get_ref<const std::string&>());
    }

    const std::string& out() const { return out_; }

private:
    bool text(const std::string& s) {
        return take(
            yajl_gen_string(gen_, reinterpret_cast<const unsigned char*>(s.data()), s.size()));
    }
    // Appends what the generator wrote for one value and readies it for the next.
    bool take(yajl_gen_status status) {
        if (status == yajl_gen_status_ok) {
            const unsigned char* buffer = nullptr;
            size_t length = 0;
            yajl_gen_get_buf(gen_, &buffer, &length);
            out_.append(reinterpret_cast<const char*>(buffer), length);
        }
        yajl_gen_clear(gen_);
        yajl_gen_reset(gen_, nullptr);
        return status == yajl_gen_status_ok;
    }

    yajl_gen gen_;
    std::string out_;
};

// json.encode(value) -> text, or nil and why.
int jsonEncode(lua_State* L) {
    luaL_checkany(L, 1);
    BridgeCall call(L);
    std::string problem;
    auto value = toJson(L, 1, 0, problem);
    JsonWriter writer;
    if (value && !writer.write(*value)) problem = "value cannot be written as JSON";
    if (problem.empty()) {
        lua_pushlstring(L, writer.out().data(), writer.out().size());
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, problem.data(), problem.size());
    return 2;
}

// ---- the interpreter -----------------------------------------------------------------------

void openBridgeLibraries(lua_State* L) {
    luaL_newmetatable(L, kObjectMeta);
    lua_pushcfunction(L, objectGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, objectIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, objectToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");  // scripts cannot reach or change it
    lua_pop(L, 1);
    luaL_newmetatable(L, kParserMeta);
    lua_pushcfunction(L, parserGc);
    lua_setfield(L, -2, "__gc");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    static const luaL_Reg orvFunctions[] = {
        {"new", orvNew}, {"className", orvClassName}, {"log", orvLog}, {nullptr, nullptr}};
    luaL_register(L, "orv", orvFunctions);
    lua_pop(L, 1);
    static const luaL_Reg jsonFunctions[] = {
        {"encode", jsonEncode}, {"decode", jsonDecode}, {nullptr, nullptr}};
    luaL_register(L, "json", jsonFunctions);  // also package.loaded.json
    lua_pop(L, 1);
}

struct Setup {
    const char* module;
    const char* folder;
};

// Runs protected: a memory error while the libraries open is an error like any other.
int setUpAndRequire(lua_State* L) {
    const auto* setup = static_cast<const Setup*>(lua_touserdata(L, 1));
    openScriptLibraries(L, setup->folder);
    openBridgeLibraries(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, setup->module);
    lua_call(L, 1, 0);
    return 0;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    logError(kBridgeTag, std::string("unprotected script error: ") + (message ? message : "(no message)"));
    return 0;
}

std::string budgetText(const Budget& budget) {
    if (budget.overMemory)
        return "its memory budget of " + std::to_string(budget.memoryLimit) + " bytes";
    return "its budget of " + std::to_string(budget.instructionLimit) + " instructions";
}

}  // namespace

void ScriptBridge::exportOperation(const std::string& className, const std::string& operation,
                                   ScriptOperation implementation) {
    exportTable()[className][operation] = std::move(implementation);
}

bool ScriptBridge::exportsOperation(const std::string& className, const std::string& operation) {
    return findExport(className, operation) != nullptr;
}

std::string ScriptBridge::textArgument(const Json& arguments, size_t index) {
    if (arguments.size() <= index || !arguments[index].is_string())
        throw std::invalid_argument("argument " + std::to_string(index + 1) + " must be a text");
    return arguments[index].get<std::string>();
}

ScriptStart ScriptBridge::start(const std::string& moduleName, const std::string& scriptFolder,
                                const ScriptLimits& limits) {
    stop();
    auto budget = std::make_unique<Budget>();
    budget->instructionLimit = limits.instructions;
    budget->memoryLimit = limits.memoryBytes;
    lua_State* L = lua_newstate(allocate, budget.get());
    if (!L) {
        logError(kBridgeTag, "cannot make an interpreter");
        return ScriptStart::Failed;
    }
    lua_atpanic(L, panic);
    lua_sethook(L, countHook, LUA_MASKCOUNT, kCountStep);
    Setup setup{moduleName.c_str(), scriptFolder.c_str()};
    int status = lua_cpcall(L, setUpAndRequire, &setup);
    // A run that passed its budget inside a bridge call may have ended before the count
    // looked again: it is stopped all the same.
    if (status == 0 && !budget->over()) {
        gState = L;
        gBudget = std::move(budget);
        return ScriptStart::Running;
    }
    const char* message = status ? lua_tostring(L, -1) : nullptr;
    std::string why = message ? message : "(no message)";
    lua_close(L);
    if (budget->over()) {
        logError(kBridgeTag, "module " + moduleName + " stopped: it passed " + budgetText(*budget));
        return ScriptStart::OverBudget;
    }
    logError(kBridgeTag, "module " + moduleName + " failed: " + why);
    return ScriptStart::Failed;
}

void ScriptBridge::stop() {
    if (!gState) return;
    lua_State* L = gState;
    gState = nullptr;
    lua_close(L);
    gBudget.reset();
}

bool ScriptBridge::isRunning() { return gState != nullptr; }

}  // namespace orv::sdk
