# Transactions and undo on documents of 1,000 and 100,000 blocks: a content-only
# edit, an insertion at the middle, a move and their undo, beside a baseline
# that only copies the structure records once (what a non-lazy staging costs).
brelo_bench(runtime_txn_bench ${CMAKE_CURRENT_SOURCE_DIR}/runtime_txn_bench.cpp DEPS tovrel_runtime)
