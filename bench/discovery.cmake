# The discovery home from a cold start of the process to its first drawn frame with the groups
# and advertisements from the cache, one fresh process per iteration on a prepared home folder.
orv_bench(discovery_bench ${CMAKE_CURRENT_LIST_DIR}/discovery_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home)
