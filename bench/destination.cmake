# From opening a destination link to the first drawn frame of the destination screen, with the
# destination in the catalog store and the service's replies held back.
orv_bench(destination_bench ${CMAKE_CURRENT_LIST_DIR}/destination_bench.cpp orvianta_driver orv_testservice)
