# Loading a large guide catalog from an installed package; opening an installed guide to its
# first page drawn on the real engine, beside plain WebKitGTK showing the same pages.
orv_bench(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp orv_guides orv_testservice orv_testscreens)
pkg_check_modules(READER_BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
target_link_libraries(reader_bench PRIVATE PkgConfig::READER_BENCH_WEBKIT)
set_target_properties(reader_bench PROPERTIES ORV_SHARED_CAIRO ON)
