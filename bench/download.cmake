# Guide packages over loopback: the download manager against the curl program, one 256 MB
# package and three 64 MB packages at once (throughput, ratio to curl, peak memory).
orv_bench(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp orv_guides orv_testservice)
