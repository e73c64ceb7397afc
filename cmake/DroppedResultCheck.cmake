# Proves that a result the caller must read ([[nodiscard]]) cannot be dropped:
#   cmake -DCXX=<compiler> -DFLAGS=<flags, ;-separated> -DINCLUDE=<src folder> -DSOURCE=<file>
#         -DEXPECT=<functions whose dropped result must be refused> -P DroppedResultCheck.cmake
# The source compiles when it reads its results (ORV_READ_THE_RESULTS), so that a refusal
# without it is the dropped results' and no other fault's.
cmake_minimum_required(VERSION 3.22)
set(compile ${CXX} -std=c++20 ${FLAGS} -I${INCLUDE} -fsyntax-only ${SOURCE})
execute_process(COMMAND ${compile} -DORV_READ_THE_RESULTS RESULT_VARIABLE read ERROR_VARIABLE readOutput)
if(NOT read EQUAL 0)
  message(FATAL_ERROR "the sample does not compile even with its results read:\n${readOutput}")
endif()
execute_process(COMMAND ${compile} RESULT_VARIABLE dropped ERROR_VARIABLE droppedOutput)
if(dropped EQUAL 0)
  message(FATAL_ERROR "dropped results compiled")
endif()
foreach(name IN LISTS EXPECT)
  if(NOT droppedOutput MATCHES "error: ignoring return[^\n]*${name}")
    message(FATAL_ERROR "a dropped result of ${name} was not refused:\n${droppedOutput}")
  endif()
endforeach()
