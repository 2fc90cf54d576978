brelo_bench(ui_bench ${CMAKE_CURRENT_SOURCE_DIR}/ui_bench.cpp DEPS platform_ui platform_ui_testing ui_demo_view)
