# The editor model's JSON (typing and bulk transactions), rich-text splicing
# and grapheme snapping, each beside a baseline in the same binary:
# nlohmann-json parsing and dumping the same bytes, a copy of the same spans,
# and segmenting the whole paragraph. Linked with mimalloc, the application's
# allocator, so allocation costs are those of the shipped program.
find_package(mimalloc CONFIG REQUIRED)
brelo_bench(model_bench ${CMAKE_CURRENT_SOURCE_DIR}/model_bench.cpp DEPS tovrel_core nlohmann_json::nlohmann_json mimalloc)
