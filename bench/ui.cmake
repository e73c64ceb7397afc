# Laying out and scrolling a 1,000-row table (the list screens' main cost in the UI layer).
orv_bench(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp orv_ui)
