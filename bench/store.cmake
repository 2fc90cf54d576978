brelo_bench(store_bench ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp DEPS brelo_tovrel_adapter)
