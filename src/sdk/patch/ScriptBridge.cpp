#include "sdk/patch/ScriptBridge.h"

#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <yajl/yajl_gen.h>
#include <yajl/yajl_tree.h>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"

namespace orv {
namespace {

constexpr const char* kTag = "ScriptBridge";
constexpr const char* kObjectMeta = "orv.object";
// Deeper values are refused rather than risking the C stack on hostile input.
constexpr int kMaxDepth = 64;

lua_State* gState = nullptr;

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
    std::string text = "<" + ((*object) ? (*object)->className() : std::string("nil")) + ">";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// ---- Lua values <-> JSON -----------------------------------------------------------------------

std::optional<Json> toJson(lua_State* L, int index, int depth, std::string& problem) {
    if (depth > kMaxDepth) {
        problem = "value nested too deeply";
        return std::nullopt;
    }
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

void pushJson(lua_State* L, const Json& value, int depth = 0) {
    luaL_checkstack(L, 4, "value nested too deeply");
    if (value.is_boolean()) {
        lua_pushboolean(L, value.get<bool>());
    } else if (value.is_number_integer()) {
        lua_pushnumber(L, static_cast<lua_Number>(value.get<int64_t>()));
    } else if (value.is_number()) {
        lua_pushnumber(L, value.get<double>());
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        lua_pushlstring(L, s.data(), s.size());
    } else if (value.is_array() && depth < kMaxDepth) {
        lua_createtable(L, static_cast<int>(value.size()), 0);
        int i = 1;
        for (const auto& item : value) {
            pushJson(L, item, depth + 1);
            lua_rawseti(L, -2, i++);
        }
    } else if (value.is_object() && depth < kMaxDepth) {
        lua_createtable(L, 0, static_cast<int>(value.size()));
        for (const auto& [key, item] : value.items()) {
            lua_pushlstring(L, key.data(), key.size());
            pushJson(L, item, depth + 1);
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
                    ScriptOperation call = *implementation;  // the table may change meanwhile
                    result = call(*object, arguments);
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

void pushYajl(lua_State* L, yajl_val value, int depth) {
    luaL_checkstack(L, 4, "value nested too deeply");
    if (!value || YAJL_IS_NULL(value) || depth > kMaxDepth) {
        lua_pushnil(L);
    } else if (YAJL_IS_TRUE(value)) {
        lua_pushboolean(L, 1);
    } else if (YAJL_IS_FALSE(value)) {
        lua_pushboolean(L, 0);
    } else if (YAJL_IS_NUMBER(value)) {
        lua_pushnumber(L, YAJL_IS_INTEGER(value) ? static_cast<lua_Number>(YAJL_GET_INTEGER(value))
                                                 : YAJL_GET_DOUBLE(value));
    } else if (YAJL_IS_STRING(value)) {
        lua_pushstring(L, YAJL_GET_STRING(value));
    } else if (YAJL_IS_ARRAY(value)) {
        lua_createtable(L, static_cast<int>(value->u.array.len), 0);
        for (size_t i = 0; i < value->u.array.len; ++i) {
            pushYajl(L, value->u.array.values[i], depth + 1);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    } else if (YAJL_IS_OBJECT(value)) {
        lua_createtable(L, 0, static_cast<int>(value->u.object.len));
        for (size_t i = 0; i < value->u.object.len; ++i) {
            lua_pushstring(L, value->u.object.keys[i]);
            pushYajl(L, value->u.object.values[i], depth + 1);
            lua_rawset(L, -3);
        }
    } else {
        lua_pushnil(L);
    }
}

// json.decode(text) -> value, or nil and the parser's message.
int jsonDecode(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    char message[256] = {0};
    yajl_val tree = yajl_tree_parse(text, message, sizeof message);
    if (!tree) {
        lua_pushnil(L);
        lua_pushstring(L, message[0] ? message : "invalid JSON");
        return 2;
    }
    pushYajl(L, tree, 0);
    yajl_tree_free(tree);
    return 1;
}

bool generate(yajl_gen g, const Json& value) {
    auto ok = [](yajl_gen_status s) { return s == yajl_gen_status_ok; };
    if (value.is_null()) return ok(yajl_gen_null(g));
    if (value.is_boolean()) return ok(yajl_gen_bool(g, value.get<bool>()));
    if (value.is_number_integer()) return ok(yajl_gen_integer(g, value.get<int64_t>()));
    if (value.is_number()) return ok(yajl_gen_double(g, value.get<double>()));
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        return ok(yajl_gen_string(g, reinterpret_cast<const unsigned char*>(s.data()), s.size()));
    }
    if (value.is_array()) {
        if (!ok(yajl_gen_array_open(g))) return false;
        for (const auto& item : value)
            if (!generate(g, item)) return false;
        return ok(yajl_gen_array_close(g));
    }
    if (!ok(yajl_gen_map_open(g))) return false;
    for (const auto& [key, item] : value.items()) {
        if (!ok(yajl_gen_string(g, reinterpret_cast<const unsigned char*>(key.data()), key.size())))
            return false;
        if (!generate(g, item)) return false;
    }
    return ok(yajl_gen_map_close(g));
}

// json.encode(value) -> text, or nil and why.
int jsonEncode(lua_State* L) {
    luaL_checkany(L, 1);
    std::string out, problem;
    {
        auto value = toJson(L, 1, 0, problem);
        if (value) {
            yajl_gen g = yajl_gen_alloc(nullptr);
            yajl_gen_config(g, yajl_gen_validate_utf8, 1);
            if (generate(g, *value)) {
                const unsigned char* buffer = nullptr;
                size_t len = 0;
                yajl_gen_get_buf(g, &buffer, &len);
                out.assign(reinterpret_cast<const char*>(buffer), len);
            } else {
                problem = "value cannot be written as JSON";
            }
            yajl_gen_free(g);
        }
    }
    if (!problem.empty()) {
        lua_pushnil(L);
        lua_pushlstring(L, problem.data(), problem.size());
        return 2;
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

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

    static const luaL_Reg orvFunctions[] = {
        {"new", orvNew}, {"className", orvClassName}, {"log", orvLog}, {nullptr, nullptr}};
    luaL_register(L, "orv", orvFunctions);
    lua_pop(L, 1);
    static const luaL_Reg jsonFunctions[] = {
        {"encode", jsonEncode}, {"decode", jsonDecode}, {nullptr, nullptr}};
    luaL_register(L, "json", jsonFunctions);  // also package.loaded.json
    lua_pop(L, 1);
}

}  // namespace

void ScriptBridge::exportOperation(const std::string& className, const std::string& operation,
                                   ScriptOperation implementation) {
    exportTable()[className][operation] = std::move(implementation);
}

bool ScriptBridge::exportsOperation(const std::string& className, const std::string& operation) {
    return findExport(className, operation) != nullptr;
}

bool ScriptBridge::start(const std::string& moduleName) {
    stop();
    lua_State* L = luaL_newstate();
    if (!L) {
        logError(kTag, "cannot make an interpreter");
        return false;
    }
    luaL_openlibs(L);  // the package library reads LUA_PATH here
    openBridgeLibraries(L);
    gState = L;
    lua_getglobal(L, "require");
    lua_pushlstring(L, moduleName.data(), moduleName.size());
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        logError(kTag, std::string("module ") + moduleName + " failed: " +
                           (message ? message : "(no message)"));
        stop();
        return false;
    }
    return true;
}

void ScriptBridge::stop() {
    if (!gState) return;
    lua_State* L = gState;
    gState = nullptr;
    lua_close(L);
}

bool ScriptBridge::isRunning() { return gState != nullptr; }

}  // namespace orv
