# A cold launch of the application to the first drawn frame of its tab bar, one fresh process
# and home folder per iteration, against an in-process local service with the sample content.
orv_bench(launch_bench ${CMAKE_CURRENT_LIST_DIR}/launch_bench.cpp orvianta_driver orv_testservice)
