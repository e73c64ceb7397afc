# Project helpers: one static library per source folder, one test binary per library.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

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
endfunction()

# orv_static_library(<out-var> <archive> <fallback> [needs...])
# For a library that only this project's own code calls (the text and drawing libraries do not
# bring it along): its static archive when the machine has one, so that the program maps one
# shared library fewer at each start (on a virtual machine each costs its share of a launch);
# `needs` are what the archive itself links. Else `fallback`, the shared library.
function(orv_static_library out archive fallback)
  find_library(ORV_ARCHIVE_${out} NAMES ${archive})
  if(ORV_ARCHIVE_${out})
    set(${out} ${ORV_ARCHIVE_${out}} ${ARGN} PARENT_SCOPE)
  else()
    set(${out} ${fallback} PARENT_SCOPE)
  endif()
endfunction()

# orv_test(<target> [DEPS libs...]) compiles every .cpp below the current folder into one
# GoogleTest binary; CTest runs each test case in its own process.
function(orv_test name)
  # LOCK: a resource the tests hold one at a time (ctest runs no two of them at once).
  cmake_parse_arguments(A "" "LOCK" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orv_testmain GTest::gtest GTest::gmock)
  set(props TIMEOUT 300)
  if(A_LOCK)
    list(APPEND props RESOURCE_LOCK ${A_LOCK})
  endif()
  # Listing the tests is only bounded against a hang (a loaded machine may take long).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 240
                       PROPERTIES ${props})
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
