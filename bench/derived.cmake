# Bringing the derived indexes (visible index, list numbering, heights, pages)
# up to date after a structural edit of a 100,000-block document, from the
# edit's splices, beside the full rebuild of the same state in the same binary.
brelo_bench(derived_bench ${CMAKE_CURRENT_SOURCE_DIR}/derived_bench.cpp DEPS tovrel_runtime)
