# A start of the application signed in on a home holding 2 and 20,000 kept favourite travel
# notes: the first drawn frame, the longest answer of the main loop in the 3 s after it and the
# peak memory; one fresh process per iteration on a prepared home folder.
orv_bench(favourite_launch_bench ${CMAKE_CURRENT_LIST_DIR}/favourite_launch_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home)
