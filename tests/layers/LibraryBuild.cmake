# A build of one library runs the layer check, as a build of a program does:
#   cmake -DPROJECT=<tests/layers/project> -DWORK=<folder> -DCMAKE_DIR=<cmake/> -P LibraryBuild.cmake
# Configures a copy of the small project as two plain layers, beta over alpha (which keep to
# them), then has alpha's source include beta's header and builds alpha alone: the build must
# fail with the check's line for that include.
cmake_minimum_required(VERSION 3.22)
foreach(v PROJECT WORK CMAKE_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "library build: -D${v}=... is needed")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(COPY ${PROJECT}/ DESTINATION ${WORK}/source)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G Ninja -DORV_CMAKE_DIR=${CMAKE_DIR} -DSIBLINGS=OFF
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "library build: the sound project did not configure:\n${out}${err}")
endif()
file(APPEND ${WORK}/source/src/alpha/Alpha.cpp "#include \"beta/Beta.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target alpha
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(NOT failed)
  message(FATAL_ERROR "library build: alpha was built with an include of beta:\n${out}${err}")
endif()
message("${out}${err}")
