# Block edits on a 100,000-block document: pasting 5,000 Markdown blocks (beside
# the Markdown parse alone, the baseline it is measured beyond) and moving a
# 1,000-block subtree (beside one copy of the structure records).
brelo_bench(edits_bench ${CMAKE_CURRENT_SOURCE_DIR}/edits_bench.cpp DEPS tovrel_runtime tovrel_import_export)
