# A small tree for the layer check: `low` under `mid`, which links `side` privately, a test
# program over `mid`, and `edge`, which links `low` though its layer rule forbids it. Two files
# reach where their targets do not link, one into a layer its target's rule forbids; `side`
# links `mid`, a layer added after it, and includes its header (a cycle that every include
# rule alone lets through).
set(ORV_LAYER_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}")
set(ORV_LAYER_TARGETS "low;side;mid;top_tests;edge")
set(ORV_LAYER_ROOTS "src;tests")
foreach(t low side mid edge)
  set(ORV_LAYER_${t}_TYPE STATIC_LIBRARY)
  set(ORV_LAYER_${t}_FOLDER "src/${t}")
  set(ORV_LAYER_${t}_STRICT ON)
endforeach()
set(ORV_LAYER_low_SOURCES "src/low/Low.cpp")
set(ORV_LAYER_side_SOURCES "")
set(ORV_LAYER_side_LINKS "mid")
set(ORV_LAYER_side_PUBLIC "mid")
set(ORV_LAYER_mid_SOURCES "src/mid/Mid.cpp")
set(ORV_LAYER_mid_LINKS "low;side")
set(ORV_LAYER_mid_PUBLIC "low")
set(ORV_LAYER_mid_LINK_ONLY "side")
set(ORV_LAYER_top_tests_TYPE EXECUTABLE)
set(ORV_LAYER_top_tests_FOLDER "tests/top")
set(ORV_LAYER_top_tests_STRICT OFF)
set(ORV_LAYER_top_tests_SOURCES "tests/top/TopTest.cpp")
set(ORV_LAYER_top_tests_LINKS "mid")
set(ORV_LAYER_edge_SOURCES "src/edge/Edge.cpp")
set(ORV_LAYER_edge_LINKS "low")
set(ORV_LAYER_edge_NEVER "low")
