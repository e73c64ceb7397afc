# A start of the application on a home holding 200, 1,000 and 20,000 installed guides: the
# first drawn frame, and the longest answer of the main loop in the 15 s after it and after a
# return to the foreground; one fresh process per iteration on a prepared home folder.
orv_bench(guides_launch_bench ${CMAKE_CURRENT_LIST_DIR}/guides_launch_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home)
