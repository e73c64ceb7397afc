# Loading a large guide catalog from an installed package; opening an installed guide to its
# first page drawn on the real engine.
orv_bench(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp orv_guides orv_testservice orv_testscreens)
