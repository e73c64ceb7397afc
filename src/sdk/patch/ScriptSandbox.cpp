#include "sdk/patch/ScriptSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Every function here that calls into the interpreter holds only plain data while it does: a
// Lua error (a refused allocation among them) unwinds by longjmp, which runs no destructor.

namespace orv::sdk {
namespace {

constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";

// ---- files of the script folder --------------------------------------------------------------

struct Opened {
    int fd = -1;
    const char* problem = nullptr;  // why not, when fd < 0 (static text)
};

// The regular file at `relative` below `folder`. Each component is opened from the one before
// without following a symbolic link, and ".." is refused, so no name leads out of the folder
// whatever the folder holds.
Opened openBelow(const char* folder, std::string_view relative) {
    std::vector<std::string> parts;
    while (!relative.empty()) {
        size_t slash = relative.find('/');
        std::string_view part = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return {-1, "outside the script folder"};
        parts.emplace_back(part);
    }
    if (parts.empty()) return {-1, "not a file"};
    int at = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return {-1, std::strerror(errno)};
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // O_NONBLOCK: a FIFO would otherwise hold the open; it is refused just below.
        int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY);
        int next = ::openat(at, parts[i].c_str(), flags);
        if (next < 0) {
            int error = errno;
            // A link answers ELOOP as the last component, ENOTDIR on the way.
            struct stat link {};
            bool isLink = ::fstatat(at, parts[i].c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(link.st_mode);
            ::close(at);
            return {-1, isLink ? "symbolic links are not followed" : std::strerror(error)};
        }
        ::close(at);
        at = next;
    }
    struct stat info {};
    if (::fstat(at, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(at);
        return {-1, "not a regular file"};
    }
    return {at, nullptr};
}

// What loadfile and dofile read for `name`: the name itself when relative, the rest of an
// absolute name inside the folder; nullptr for an absolute name elsewhere.
const char* belowFolder(const char* folder, const char* name) {
    if (name[0] != '/') return name;
    size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/') --length;
    if (std::strncmp(name, folder, length) != 0 || name[length] != '/') return nullptr;
    return name + length + 1;
}

// Hands a file's bytes to the interpreter. A first line starting with '#' ("#!/usr/bin/lua")
// is skipped up to its end of line, which is kept so that line numbers stay right; the
// interpreter takes a chunk as precompiled by its first byte, so one that starts with the
// precompiled mark is not passed on.
struct FileReader {
    enum State { Start, FirstLine, Body, Ended };
    int fd = -1;
    State state = Start;
    bool precompiled = false;
    int error = 0;
    char buffer[LUAL_BUFFERSIZE];
};

const char* readFile(lua_State*, void* data, size_t* size) {
    auto& reader = *static_cast<FileReader*>(data);
    *size = 0;
    while (reader.state != FileReader::Ended) {
        ssize_t n;
        do {
            n = ::read(reader.fd, reader.buffer, sizeof reader.buffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0) reader.error = errno;
            break;
        }
        const char* piece = reader.buffer;
        size_t length = static_cast<size_t>(n);
        if (reader.state == FileReader::Start) {
            if (piece[0] == LUA_SIGNATURE[0]) {
                reader.precompiled = true;
                break;
            }
            reader.state = piece[0] == '#' ? FileReader::FirstLine : FileReader::Body;
        }
        if (reader.state == FileReader::FirstLine) {
            const auto* end = static_cast<const char*>(std::memchr(piece, '\n', length));
            if (!end) continue;
            length -= static_cast<size_t>(end - piece);
            piece = end;
            reader.state = FileReader::Body;
        }
        *size = length;
        return piece;
    }
    reader.state = FileReader::Ended;
    return nullptr;
}

enum class Load { Done, NotOpened, Failed };

// Loads the file at `relative` below `folder` as a text chunk named after `shown`: pushes the
// function (Done) or a message.
Load loadBelow(lua_State* L, const char* folder, const char* relative, const char* shown) {
    lua_pushfstring(L, "@%s", shown);  // before anything is open: it may raise
    Opened opened = openBelow(folder, relative);
    if (opened.fd < 0) {
        lua_pop(L, 1);
        lua_pushfstring(L, "cannot open %s: %s", shown, opened.problem);
        return Load::NotOpened;
    }
    FileReader reader;
    reader.fd = opened.fd;
    int status = lua_load(L, readFile, &reader, lua_tostring(L, -1));  // protected: no raise
    ::close(opened.fd);
    lua_remove(L, -2);  // the chunk name
    if (status != 0) return Load::Failed;
    if (reader.precompiled || reader.error) {
        lua_pop(L, 1);
        if (reader.precompiled)
            lua_pushfstring(L, "cannot load %s: %s", shown, kPrecompiledRefused);
        else
            lua_pushfstring(L, "cannot read %s: %s", shown, std::strerror(reader.error));
        return Load::Failed;
    }
    return Load::Done;
}

// Loads the file named by argument 1 for loadfile and dofile (upvalue 1: the folder); true
// with the function pushed, false with a message.
bool loadNamedFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* folder = lua_tostring(L, lua_upvalueindex(1));
    const char* relative = belowFolder(folder, name);
    if (!relative) {
        lua_pushfstring(L, "cannot open %s: outside the script folder", name);
        return false;
    }
    return loadBelow(L, folder, relative, name) == Load::Done;
}

int loadfileInFolder(lua_State* L) {
    if (loadNamedFile(L)) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int dofileInFolder(lua_State* L) {
    int before = lua_gettop(L);
    if (!loadNamedFile(L)) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - before;
}

// require's loader of script modules (upvalue 1: the folder). Like the interpreter's own it
// answers the loaded chunk, or the places it looked in when none holds the module, and raises
// when a module is there but does not load.
int loadModuleFromFolder(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* folder = lua_tostring(L, lua_upvalueindex(1));
    const char* path = luaL_gsub(L, name, ".", "/");
    lua_pushliteral(L, "");  // the places looked in
    int looked = lua_gettop(L);
    for (const char* form : {"%s.lua", "%s/init.lua"}) {
        const char* relative = lua_pushfstring(L, form, path);
        const char* shown = lua_pushfstring(L, "%s/%s", folder, relative);
        Load load = loadBelow(L, folder, relative, shown);
        if (load == Load::Done) return 1;
        if (load == Load::Failed)
            return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, shown,
                              lua_tostring(L, -1));
        lua_pushvalue(L, looked);
        lua_pushliteral(L, "\n\t");
        lua_pushvalue(L, -3);
        lua_concat(L, 3);
        lua_replace(L, looked);
        lua_settop(L, looked);
    }
    return 1;
}

// ---- chunks from texts ----------------------------------------------------------------------

int refusePrecompiled(lua_State* L) {
    lua_pushnil(L);
    lua_pushstring(L, kPrecompiledRefused);
    return 2;
}

bool isPrecompiled(const char* chunk, size_t length) {
    return length > 0 && chunk[0] == LUA_SIGNATURE[0];
}

// loadstring(text [, name]): the interpreter's own, for text chunks.
int loadstringText(lua_State* L) {
    size_t length = 0;
    const char* chunk = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, chunk);
    if (isPrecompiled(chunk, length)) return refusePrecompiled(L);
    if (luaL_loadbuffer(L, chunk, length, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load(function [, name]): the pieces come from the function until it answers nil or "". The
// interpreter reads the first byte of the first piece to tell a precompiled chunk (an empty
// first piece ends the chunk), so that is the one looked at.
struct PieceReader {
    bool first = true;
    bool precompiled = false;
};

const char* readPiece(lua_State* L, void* data, size_t* size) {
    auto& reader = *static_cast<PieceReader*>(data);
    *size = 0;
    if (reader.precompiled) return nullptr;
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) return nullptr;
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);  // kept there while the interpreter reads it
    const char* piece = lua_tolstring(L, 3, size);
    if (reader.first && isPrecompiled(piece, *size)) {
        reader.precompiled = true;
        *size = 0;
        return nullptr;
    }
    reader.first = false;
    return piece;
}

int loadText(lua_State* L) {
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // the function, the name and the slot of the current piece
    PieceReader reader;
    int status = lua_load(L, readPiece, &reader, name);
    if (status == 0 && reader.precompiled) return refusePrecompiled(L);
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// ---- the libraries -----------------------------------------------------------------------------

// Clears every field of the global table `library` but those named in `kept`.
void keepOnly(lua_State* L, const char* library, const char* const* kept) {
    lua_getglobal(L, library);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        bool keep = false;
        if (lua_type(L, -1) == LUA_TSTRING)
            for (const char* const* k = kept; *k && !keep; ++k)
                keep = std::strcmp(lua_tostring(L, -1), *k) == 0;
        if (!keep) {
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, -4);  // clearing a field during the traversal is allowed
        }
    }
    lua_pop(L, 1);
}

void setFolderFunction(lua_State* L, int table, const char* field, lua_CFunction function,
                       const char* folder) {
    lua_pushstring(L, folder);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, table, field);
}

void setFunction(lua_State* L, int table, const char* field, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_setfield(L, table, field);
}

}  // namespace

void openScriptLibraries(lua_State* L, const char* folder) {
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_OSLIBNAME, luaopen_os},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const auto& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    static const char* const osKept[] = {"time", "clock", "date", "difftime", nullptr};
    keepOnly(L, LUA_OSLIBNAME, osKept);
    // The rest of the debug library reaches the registry and the functions' upvalues (where
    // the folder is kept), changes metatables and can lift the instruction count.
    static const char* const debugKept[] = {"traceback", nullptr};
    keepOnly(L, LUA_DBLIBNAME, debugKept);

    setFolderFunction(L, LUA_GLOBALSINDEX, "loadfile", loadfileInFolder, folder);
    setFolderFunction(L, LUA_GLOBALSINDEX, "dofile", dofileInFolder, folder);
    setFunction(L, LUA_GLOBALSINDEX, "loadstring", loadstringText);
    setFunction(L, LUA_GLOBALSINDEX, "load", loadText);
    // A finalizer that newproxy installs would run with the instruction count off.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    lua_getglobal(L, LUA_LOADLIBNAME);
    int package = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_pushfstring(L, "%s/?.lua;%s/?/init.lua;", folder, folder);
    lua_setfield(L, package, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, package, "cpath");
    // The loaders: the preloaded modules' (first) stays; the script loader (second) is this
    // folder's; the two of native modules go.
    lua_getfield(L, package, "loaders");
    lua_pushstring(L, folder);
    lua_pushcclosure(L, loadModuleFromFolder, 1);
    lua_rawseti(L, -2, 2);
    lua_pushnil(L);
    lua_rawseti(L, -2, 4);
    lua_pushnil(L);
    lua_rawseti(L, -2, 3);
    lua_settop(L, package - 1);
}

}  // namespace orv::sdk
