# A 1,000-item list through the model-to-table adapter: rebuilt and reloaded (the work after
# every reply), and scrolled through its whole height with the pull header listening.
orv_bench(views_bench ${CMAKE_CURRENT_LIST_DIR}/views_bench.cpp orv_views)
target_compile_definitions(views_bench PRIVATE ORV_BENCH_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
