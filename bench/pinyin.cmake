# Per-keystroke latency of the pinyin search of the downloaded-guides screen.
orv_bench(pinyin_bench ${CMAKE_CURRENT_LIST_DIR}/pinyin_bench.cpp orv_guides)
