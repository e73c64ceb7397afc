# The catalog: a 1,000-destination reply list written into maindb.sqlite, and 1,000 places
# read back one identifier at a time, as the screens read them; each beside plain SQLite.
find_package(SQLite3 REQUIRED)
orv_bench(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp orv_store SQLite::SQLite3)
