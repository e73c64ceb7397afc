orv_bench(sdk_utils_bench ${CMAKE_CURRENT_LIST_DIR}/sdk_utils_bench.cpp orv_sdk)
