# Guide packages over loopback: the download manager against the curl program, from the local
# service's ranged file server and from nginx; one 256 MB package, one 64 MB package and three
# 64 MB packages at once (throughput, ratio to curl, extra bytes on the wire, peak memory).
orv_bench(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp orv_guides orv_testservice)
