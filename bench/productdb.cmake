brelo_bench(productdb_bench ${CMAKE_CURRENT_SOURCE_DIR}/productdb_bench.cpp
  DEPS brelo_storage_sqlite brelo_core platform_sqlite platform_async platform_json platform_base)
