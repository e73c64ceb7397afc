# A start of the application on a home holding 0, 500 and 5,000 paused guide downloads: the
# first drawn frame, the longest answer of the main loop in the 15 s after it, the files open
# and the downloads running; one fresh process per iteration on a prepared home folder.
orv_bench(paused_launch_bench ${CMAKE_CURRENT_LIST_DIR}/paused_launch_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home)
