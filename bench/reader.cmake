# Loading a large guide catalog from an installed package.
orv_bench(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp orv_guides)
