brelo_bench(input_bench ${CMAKE_CURRENT_SOURCE_DIR}/input_bench.cpp DEPS platform_ui platform_ui_testing)
