# Holds every file's includes to the targets its own target links:
#   cmake -DMAP=<layer map from OrvLayers.cmake> -P LayerCheck.cmake
#
# - A header of a library under src/ reaches what the library's users get with it: the
#   library and, transitively, its public links. (A header is public: every library exports
#   the whole src/ folder.)
# - A source of such a library also reaches its private links and their public links.
# - Tests, tools, benchmarks and test support reach everything they link, transitively.
# Each file belongs to the target that lists it as a source; a header belongs to the library
# whose folder holds it (the deepest one), else to the test or tool whose folder holds it. A
# test's helper header may serve other tests too; its own includes answer to its folder's test.
# Includes that name no file of this tree (system and package headers) are not checked.
#
# - A library under src/ links only libraries under src/ added before it and third-party
#   libraries, never test support or tools of this tree.
# A target may also carry a layer rule (ORV_LAYER_<target>_NEVER, from the target property
# ORV_LAYER_NEVER): layers it must never reach. Its files may include none of their headers,
# and its links may not reach them (directly, through what they pass on, or through a private
# link that lands on its programs' link lines), whatever it lists.
# - Libraries of one group (ORV_LAYER_<target>_GROUP, from the target property
# ORV_LAYER_GROUP) are siblings: none links another, directly or through what it links, so
# none of their files reaches another's headers either.
cmake_minimum_required(VERSION 3.22)
if(NOT MAP OR NOT EXISTS "${MAP}")
  message(FATAL_ERROR "layer check: no layer map (-DMAP=...)")
endif()
include("${MAP}")
set(root "${ORV_LAYER_SOURCE_ROOT}")

# The targets reached from `start` through the link lists named in `kinds` (each kind one of
# PUBLIC, LINKS, LINK_ONLY), `start` included.
function(reach start kinds out)
  set(seen "")
  set(work ${start})
  while(work)
    list(POP_FRONT work t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(k ${kinds})
      list(APPEND work ${ORV_LAYER_${t}_${k}})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

foreach(t ${ORV_LAYER_TARGETS})
  if(ORV_LAYER_${t}_STRICT)
    reach(${t} "PUBLIC" header_reach)
    set(source_reach ${t})
    foreach(d ${ORV_LAYER_${t}_LINKS} ${ORV_LAYER_${t}_PUBLIC})
      reach(${d} "PUBLIC" more)
      list(APPEND source_reach ${more})
    endforeach()
    list(REMOVE_DUPLICATES source_reach)
  else()
    reach(${t} "PUBLIC;LINKS;LINK_ONLY" header_reach)
    set(source_reach ${header_reach})
  endif()
  set(HEADER_REACH_${t} ${header_reach})
  set(SOURCE_REACH_${t} ${source_reach})
endforeach()

# Owners of the headers: shallow folders first so that deeper ones take over, and for one
# folder executables first so that a library takes its own folder's headers.
set(by_depth "")
foreach(t ${ORV_LAYER_TARGETS})
  set(folder "${ORV_LAYER_${t}_FOLDER}")
  if(folder STREQUAL "" OR folder STREQUAL ".")
    continue()  # a target without a folder of its own owns no headers
  endif()
  string(REGEX MATCHALL "/" slashes "${folder}")
  list(LENGTH slashes depth)
  if(ORV_LAYER_${t}_TYPE STREQUAL "EXECUTABLE")
    set(rank 0)
  else()
    set(rank 1)
  endif()
  math(EXPR key "${depth} * 2 + ${rank}")
  string(LENGTH "${key}" key_len)
  if(key_len EQUAL 1)
    set(key "0${key}")
  endif()
  list(APPEND by_depth "${key}|${t}")
endforeach()
list(SORT by_depth)
set(headers "")
foreach(entry ${by_depth})
  string(REGEX REPLACE "^[0-9]+\\|" "" t "${entry}")
  file(GLOB_RECURSE found RELATIVE "${root}" "${root}/${ORV_LAYER_${t}_FOLDER}/*.h"
       "${root}/${ORV_LAYER_${t}_FOLDER}/*.hpp")
  foreach(h ${found})
    set("OWNER_${h}" ${t})
  endforeach()
  list(APPEND headers ${found})
endforeach()
list(REMOVE_DUPLICATES headers)
set(sources "")
foreach(t ${ORV_LAYER_TARGETS})
  foreach(s ${ORV_LAYER_${t}_SOURCES})
    set("OWNER_${s}" ${t})
    list(APPEND sources ${s})
  endforeach()
endforeach()

set(violations 0)
set(checked 0)
foreach(f ${headers} ${sources})
  set(t "${OWNER_${f}}")
  if(f MATCHES "\\.(h|hpp)$")
    set(allowed ${HEADER_REACH_${t}})
    set(what "header")
  else()
    set(allowed ${SOURCE_REACH_${t}})
    set(what "source")
  endif()
  if(NOT EXISTS "${root}/${f}")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  cmake_path(GET f PARENT_PATH here)
  file(STRINGS "${root}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(NOT line MATCHES "include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(target_file "")
    set(candidates "")
    if(quote STREQUAL "\"")
      list(APPEND candidates "${here}/${name}")
    endif()
    foreach(r ${ORV_LAYER_ROOTS})
      list(APPEND candidates "${r}/${name}")
    endforeach()
    foreach(c ${candidates})
      cmake_path(NORMAL_PATH c)
      if(NOT c MATCHES "^\\.\\./" AND EXISTS "${root}/${c}")
        set(target_file "${c}")
        break()
      endif()
    endforeach()
    if(target_file STREQUAL "")
      continue()  # not a file of this tree
    endif()
    set(owner "${OWNER_${target_file}}")
    if(NOT owner STREQUAL "" AND owner IN_LIST ORV_LAYER_${t}_NEVER)
      math(EXPR violations "${violations} + 1")
      message("${f}: the ${what} of ${t} includes ${name} of ${owner}: ${t}'s layer rule forbids ${owner}")
      continue()
    endif()
    if(owner STREQUAL "" OR owner STREQUAL t OR owner IN_LIST allowed)
      continue()
    endif()
    if(ORV_LAYER_${owner}_TYPE STREQUAL "EXECUTABLE" AND NOT target_file IN_LIST ORV_LAYER_${owner}_SOURCES)
      continue()  # a test's helper header, shared by other tests: its own includes are checked
    endif()
    math(EXPR violations "${violations} + 1")
    if(what STREQUAL "header" AND ORV_LAYER_${t}_STRICT)
      set(why "${t} does not pass ${owner} on to its users (only its public links reach them)")
    else()
      set(why "${t} does not link ${owner}")
    endif()
    message("${f}: the ${what} of ${t} includes ${name} of ${owner}: ${why}")
  endforeach()
endforeach()

# The layer order: the libraries under src/ in the order they were added (ORV_LAYER_TARGETS
# lists targets in the order the build added them), lowest first. A library links only
# libraries added before it, so two layers can never reach each other. Nor does it link a
# target of this tree outside src/ (test support, tools): what that links would reach the
# library's files unchecked, a higher layer among it. Third-party libraries are not targets
# of this tree and stay free.
set(order_breaks 0)
set(outside_links 0)
set(earlier "")
foreach(t ${ORV_LAYER_TARGETS})
  if(NOT ORV_LAYER_${t}_STRICT)
    continue()
  endif()
  set(linked ${ORV_LAYER_${t}_LINKS} ${ORV_LAYER_${t}_PUBLIC} ${ORV_LAYER_${t}_LINK_ONLY})
  list(REMOVE_DUPLICATES linked)
  foreach(d ${linked})
    if(NOT ORV_LAYER_${d}_STRICT)
      math(EXPR outside_links "${outside_links} + 1")
      message("${t} links ${d}, a target outside src/: a layer links only layers added before it "
              "and third-party libraries")
    elseif(NOT d IN_LIST earlier AND NOT d STREQUAL t)
      math(EXPR order_breaks "${order_breaks} + 1")
      message("${t} links ${d}, a layer added after it: a layer links only layers added before it")
    endif()
  endforeach()
  list(APPEND earlier ${t})
endforeach()

set(rule_breaks 0)
foreach(t ${ORV_LAYER_TARGETS})
  # Whatever the target's programs link: private links too, since they reach the link line.
  reach(${t} "PUBLIC;LINKS;LINK_ONLY" linked_reach)
  foreach(never ${ORV_LAYER_${t}_NEVER})
    if(never IN_LIST linked_reach)
      math(EXPR rule_breaks "${rule_breaks} + 1")
      message("${t} reaches ${never} through its links, which its layer rule forbids")
    endif()
  endforeach()
endforeach()

set(sibling_links 0)
foreach(t ${ORV_LAYER_TARGETS})
  set(group "${ORV_LAYER_${t}_GROUP}")
  if(group STREQUAL "")
    continue()
  endif()
  reach(${t} "PUBLIC;LINKS;LINK_ONLY" linked_reach)
  foreach(d ${linked_reach})
    if(NOT d STREQUAL t AND ORV_LAYER_${d}_GROUP STREQUAL group)
      math(EXPR sibling_links "${sibling_links} + 1")
      message("${t} reaches ${d} through its links: the ${group} libraries are siblings, none links another")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "layer check: no file was checked (a stale or empty layer map?)")
endif()
if(violations GREATER 0 OR rule_breaks GREATER 0 OR order_breaks GREATER 0 OR outside_links GREATER 0
   OR sibling_links GREATER 0)
  message(FATAL_ERROR "layer check: ${violations} include(s) reach outside the linked layers, "
                      "${rule_breaks} target(s) link a layer their rule forbids, "
                      "${order_breaks} link(s) reach a layer added later, "
                      "${outside_links} link(s) leave src/, "
                      "${sibling_links} link(s) reach a sibling")
endif()
message(STATUS "layer check: ${checked} files keep to their layers")
