# The application's text beside plain Pango with the same font: measuring and drawing the
# kinds of texts the screens show.
# Without Pango (scripts/bench.sh could not install it) there is no reference: not built.
pkg_check_modules(TEXT_BENCH_PANGO IMPORTED_TARGET pangocairo pangoft2 fontconfig)
if(NOT TEXT_BENCH_PANGO_FOUND)
  message(STATUS "text_bench left out: Pango not found")
  return()
endif()
orv_bench(text_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp orv_ui)
target_link_libraries(text_bench PRIVATE PkgConfig::TEXT_BENCH_PANGO)
# Pango draws with the shared cairo: the benchmark's own drawing takes it too.
set_target_properties(text_bench PROPERTIES ORV_SHARED_CAIRO ON)
