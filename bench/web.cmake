# Web pages on the real engine against the local service's pages: the first page drawn in a
# new process, a page after warm-up beside the plain engine's, and the memory of one and of
# two web views (with the engine's helper processes).
orv_bench(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp orv_web orv_testservice)
pkg_check_modules(WEB_BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
target_link_libraries(web_bench PRIVATE PkgConfig::WEB_BENCH_WEBKIT)
set_target_properties(web_bench PROPERTIES ORV_SHARED_CAIRO ON)
