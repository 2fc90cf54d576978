# The document runtime on a 100,000-block document: construction, window
# projection, height flushes, y lookup and structural rebuilds, each beside a
# naive baseline in the same binary.
brelo_bench(runtime_bench ${CMAKE_CURRENT_SOURCE_DIR}/runtime_bench.cpp DEPS tovrel_runtime)
