brelo_bench(async_bench ${CMAKE_CURRENT_SOURCE_DIR}/async_bench.cpp DEPS platform_async)
