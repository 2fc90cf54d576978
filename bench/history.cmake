# The undo history under a 2,000-keystroke typing run merged into one entry,
# then undone, beside the same run applied without recording history; and the
# recording alone (2,000 and 8,000 keystrokes) beside copying the same
# keystroke transactions. Linked with mimalloc, the application's allocator.
find_package(mimalloc CONFIG REQUIRED)
brelo_bench(history_bench ${CMAKE_CURRENT_SOURCE_DIR}/history_bench.cpp DEPS tovrel_runtime mimalloc)
