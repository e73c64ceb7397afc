# The list model road of one destination page: a 500-item reply parsed into items and written
# to the catalog on a worker thread, as the engine's parse thread does.
orv_bench(models_bench ${CMAKE_CURRENT_LIST_DIR}/models_bench.cpp orv_store)
