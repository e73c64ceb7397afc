#pragma once
// The standard libraries as scripts get them: only what a patch needs, and no file outside the
// script folder within reach.
//
//   base, table, string, math, coroutine   as Lua has them, except:
//     loadfile(name), dofile(name)   read only files of the script folder: `name` is relative
//                                    to the folder, or an absolute path inside it. ".." and
//                                    symbolic links are refused, and a name is required (no
//                                    reading of standard input).
//     load, loadstring               text chunks only: a precompiled (binary) chunk is refused,
//                                    since the interpreter does not check one.
//     string.dump, newproxy          left out.
//   os       time, clock, date and difftime only.
//   debug    traceback only.
//   package  require finds modules as "<folder>/<name>.lua" or "<folder>/<name>/init.lua"
//            under the same rules as loadfile; package.path shows those two forms, and changing
//            it moves nothing. No loader of native modules, no package.loadlib.
//   io       left out.
//
// The folder is held by the functions themselves, out of the scripts' reach.
//
// Thread-safety: as the interpreter (one thread at a time).
struct lua_State;

namespace orv::sdk {

// Opens those libraries in `L` for the scripts of `folder`. Raises on a memory error (call it
// protected).
void openScriptLibraries(lua_State* L, const char* folder);

}  // namespace orv::sdk
