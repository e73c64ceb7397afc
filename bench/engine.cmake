# The request engine: signing one request, and list refreshes through the engine against the
# local service next to the same signed POSTs from a plain libcurl loop.
find_package(CURL REQUIRED)
orv_bench(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
          orv_sdk orv_net orv_testservice CURL::libcurl)
