# Web pages on the real engine against the local service's pages: the first page drawn in a
# new process, a page after warm-up, and the memory of one and of two web views (with the
# engine's helper processes).
orv_bench(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp orv_web orv_testservice)
