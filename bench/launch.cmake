# A cold launch of the application to the first drawn frame of its tab bar, one fresh process
# and home folder per iteration, against an in-process local service with the sample content.
orv_bench(launch_bench ${CMAKE_CURRENT_LIST_DIR}/launch_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home)
# The program's own start: the built `orvianta`, started as a process.
add_dependencies(launch_bench orvianta)
target_compile_definitions(launch_bench PRIVATE ORV_PROGRAM="$<TARGET_FILE:orvianta>")
