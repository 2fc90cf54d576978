# Every third-party library comes from a Debian package installed by
# scripts/setup.sh. Nothing is downloaded at build time.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(zstd CONFIG REQUIRED)
find_package(Boost 1.74 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

# Benchmarks drive the code through the test-support libraries too.
if(BRELO_BUILD_TESTS OR BRELO_BUILD_BENCH)
  find_package(GTest CONFIG REQUIRED)
endif()
if(BRELO_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()

# Libraries used by the higher modules are looked up only where a module asks
# for them (brelo_find_* below), so the platform layers configure quickly.
macro(brelo_find_qt)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Svg)
endmacro()
