# A launch that heals a catalog of 100,000 guides with a torn leaf, against the same home
# undamaged: the first drawn frame, the peak memory and the healing's syncs on the main thread;
# fresh processes on prepared home folders. The torn leaf is made with the tests' own damage
# (support/StoreDamage.h of the test support, whose main this program does not take).
orv_bench(healing_launch_bench ${CMAKE_CURRENT_LIST_DIR}/healing_launch_bench.cpp orvianta_driver orv_testservice orv_bench_discovery_home orv_testmain)
