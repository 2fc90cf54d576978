brelo_bench(sqlite_bench ${CMAKE_CURRENT_SOURCE_DIR}/sqlite_bench.cpp DEPS platform_sqlite)
