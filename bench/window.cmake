# The desktop window: the time from a click to the next frame shown, and the CPU an idle
# window costs (on the process's display, or a private Xvfb), beside a covered banner, a spinner
# and the welcome tour.
orv_bench(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp orv_window orv_web orv_ui orv_app orv_discovery
          orv_views)
pkg_check_modules(WINDOW_BENCH_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 x11 xtst)
target_link_libraries(window_bench PRIVATE PkgConfig::WINDOW_BENCH_GTK)
set_target_properties(window_bench PROPERTIES ORV_SHARED_CAIRO ON)
