# Panning the map across 100 tile positions with a warm tile cache: the time of one frame
# (the map moved and drawn).
orv_bench(map_bench ${CMAKE_CURRENT_LIST_DIR}/map_bench.cpp orv_maps orv_testservice)
target_compile_definitions(map_bench PRIVATE ORV_BENCH_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
