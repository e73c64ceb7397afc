# The application's text beside plain Pango with the same font: measuring and drawing the
# kinds of texts the screens show.
orv_bench(text_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp orv_ui)
pkg_check_modules(TEXT_BENCH_PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
target_link_libraries(text_bench PRIVATE PkgConfig::TEXT_BENCH_PANGO)
# Pango draws with the shared cairo: the benchmark's own drawing takes it too.
set_target_properties(text_bench PROPERTIES ORV_SHARED_CAIRO ON)
