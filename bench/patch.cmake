# Memory of unpacking and of patch downloads: a small guide package whose one entry unpacks to
# 512 MiB, and a patch body of a few hundred KB on the wire that inflates to 512 MiB.
pkg_check_modules(ORV_BENCH_ZIP REQUIRED IMPORTED_TARGET minizip zlib)
orv_bench(patch_bench ${CMAKE_CURRENT_LIST_DIR}/patch_bench.cpp
          orv_sdk orv_testservice PkgConfig::ORV_BENCH_ZIP)
