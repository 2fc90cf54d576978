# Reading and writing a 5 MB document with our codec, beside nlohmann-json's
# DOM parse and dump of the same bytes.
brelo_bench(json_bench ${CMAKE_CURRENT_SOURCE_DIR}/json_bench.cpp DEPS platform_json nlohmann_json::nlohmann_json)
