# Project helpers: one static library per source folder, one test binary per library.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# ---- Precompiled headers -------------------------------------------------------------------
# JSON and the common standard headers cost most of a file's compile time, again in every file.
# They are compiled once for the libraries and programs and once more, with GoogleTest, for the
# test programs; every target reuses one of the two. GCC does not use a precompiled header made
# with other flags and says so (-Winvalid-pch, an error under ORV_WERROR), so a target that
# drifts apart from the others cannot go unnoticed.
option(ORV_PCH "Precompile JSON and the common standard headers" ON)
set(ORV_PCH_HEADERS
    <nlohmann/json.hpp> <algorithm> <array> <atomic> <cstdint> <cstdlib> <functional> <map>
    <chrono> <fstream> <memory> <mutex> <optional> <set> <string> <string_view> <thread>
    <unordered_map> <utility> <vector>)

function(_orv_pch_donor name)
  set(src ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Builds the precompiled header that the other targets reuse.\n")
  add_library(${name} OBJECT ${src})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

if(ORV_PCH)
  find_package(nlohmann_json REQUIRED)
  # GCC does not keep a header's `#pragma GCC diagnostic` in its precompiled form. libstdc++'s
  # char_traits.h switches these three off around its copies, which GCC's optimised builds
  # take for overflows once inlined (false alarms like the -Wrestrict ones that the top-level
  # list drops); from the precompiled header they would warn in every optimised file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(optimised_cxx $<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>)
    add_compile_options($<${optimised_cxx}:-Wno-array-bounds>
                        $<${optimised_cxx}:-Wno-stringop-overflow>
                        $<${optimised_cxx}:-Wno-stringop-overread>)
  endif()
  _orv_pch_donor(orv_pch ${ORV_PCH_HEADERS})
  target_link_libraries(orv_pch PRIVATE nlohmann_json::nlohmann_json)
endif()

# orv_use_pch(<target> [TESTS]): the target's C++ files start from the shared precompiled
# header (TESTS: the one with GoogleTest).
function(orv_use_pch target)
  if(NOT ORV_PCH)
    return()
  endif()
  cmake_parse_arguments(A "TESTS" "" "" ${ARGN})
  if(A_TESTS)
    if(NOT TARGET orv_pch_tests)
      _orv_pch_donor(orv_pch_tests ${ORV_PCH_HEADERS} <gtest/gtest.h>)
      target_link_libraries(orv_pch_tests PRIVATE nlohmann_json::nlohmann_json GTest::gtest)
    endif()
    target_precompile_headers(${target} REUSE_FROM orv_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM orv_pch)
  endif()
endfunction()

# orv_library(<target> [DEPS public-deps...] [PRIVATE_DEPS private-deps...])
# Compiles every .cpp/.c below the current folder.
function(orv_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # A layer with no sources yet: a header-only interface.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE ORV_RESOURCES_DIR="${ORV_RESOURCES_DIR}")
  orv_use_pch(${name})
endfunction()

# orv_test(<target> [DEPS libs...]) compiles every .cpp below the current folder into one
# GoogleTest binary; CTest runs each test case in its own process.
function(orv_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orv_testmain GTest::gtest GTest::gmock)
  orv_use_pch(${name} TESTS)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# Programs that run the web engine under the sanitizers carry the suppressions of the engine
# libraries (tests/support/websanitizer/WebSanitizerDefaults.cpp). They come as a library of
# their own, so that a program's sources stay in its folder (the layer check gives a test the
# folder that holds all its sources, and so the headers in it).
function(orv_web_sanitizer_defaults target)
  if(ORV_SANITIZE)
    if(NOT TARGET orv_web_sanitizer_options)
      add_library(orv_web_sanitizer_options STATIC ${PROJECT_SOURCE_DIR}/tests/support/websanitizer/WebSanitizerDefaults.cpp)
      target_compile_definitions(orv_web_sanitizer_options PRIVATE
                                 ORV_SUPPRESSIONS_DIR="${PROJECT_SOURCE_DIR}/tests")
    endif()
    # The runtime looks the options up; nothing calls them, so each is pulled in by name.
    target_link_libraries(${target} PRIVATE orv_web_sanitizer_options)
    target_link_options(${target} PRIVATE -Wl,--undefined=__lsan_default_options
                        -Wl,--undefined=__ubsan_default_options)
  endif()
endfunction()
