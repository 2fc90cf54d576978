# Compiler settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # CCACHE_BASEDIR/CCACHE_NOHASHDIR (set by scripts/test.sh) let a clone in
  # another folder reuse the cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# g++ 12 reports members left out of a designated initializer, which is how
# C++20 code sets a few fields of a struct with defaults; that warning says
# nothing useful here.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fdiagnostics-color=auto)
# A dropped [[nodiscard]] result is a dropped error: every fallible function
# returns std::expected and carries the attribute (scripts/check_nodiscard.sh
# keeps it so), and ignoring one fails the build. Third-party code comes from
# system headers, where the compiler reports nothing.
add_compile_options(-Werror=unused-result)

if(BRELO_SANITIZE)
  add_compile_options(-fsanitize=${BRELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${BRELO_SANITIZE})
endif()

if(BRELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRELO_FUZZ needs clang (configure with CXX=clang++-19)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A heavy pool for translation units that instantiate Beast/Asio coroutine
# templates (~0.8 GB each), so a wide build does not run out of memory.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS heavy=8)
