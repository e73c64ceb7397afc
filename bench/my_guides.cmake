# "我的攻略" with 200 guides on the list: from the screen's creation to its first laid-out
# frame in a window; and 200 guides of an older version migrated into the list.
orv_bench(my_guides_bench ${CMAKE_CURRENT_LIST_DIR}/my_guides_bench.cpp orv_guides orv_testservice orv_testscreens)
target_compile_definitions(my_guides_bench PRIVATE ORV_BENCH_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
