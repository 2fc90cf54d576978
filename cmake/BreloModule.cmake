# brelo_module(<target> [DEPS lib...] [TEST_DEPS lib...])
#
# A module is one folder: every *.cpp in it goes into a static library named
# <target>, every *_test.cpp into the test binary <target>_test (registered
# with CTest), every *_testing.cpp into the static library <target>_testing
# (test support: fixtures, fakes, fault injection; linked by test binaries,
# never by the product), and every *_fuzz.cpp is a fuzz target's entry point:
# with BRELO_FUZZ it is a libFuzzer binary; when tests are built it is also
# linked with cmake/fuzz_replay_main.cpp into <name>_replay, registered with
# CTest as <target>.<name>_replay, which feeds it every committed seed in
# fuzz_corpus/<name>/ beside its source (under BRELO_SANITIZE when set).
# Includes are written from the repository root.
function(brelo_module target)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  set(fuzz_sources)
  set(testing_sources)
  foreach(s IN LISTS sources)
    if(s MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${s})
    elseif(s MATCHES "_testing\\.cpp$")
      list(APPEND testing_sources ${s})
    elseif(s MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources ${s})
    else()
      list(APPEND lib_sources ${s})
    endif()
  endforeach()

  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()

  if((BRELO_BUILD_TESTS OR BRELO_BUILD_BENCH) AND testing_sources)
    add_library(${target}_testing STATIC ${testing_sources})
    target_link_libraries(${target}_testing PUBLIC ${target} GTest::gmock GTest::gtest)
  endif()

  if(BRELO_BUILD_TESTS AND test_sources)
    add_executable(${target}_test ${test_sources})
    if(TARGET ${target}_testing)
      target_link_libraries(${target}_test PRIVATE ${target}_testing)
    endif()
    target_link_libraries(${target}_test PRIVATE ${target} ${M_TEST_DEPS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_test
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${target}."
      PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()

  if(BRELO_BUILD_TESTS AND fuzz_sources)
    if(NOT TARGET brelo_fuzz_replay_main)
      add_library(brelo_fuzz_replay_main STATIC ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    foreach(f IN LISTS fuzz_sources)
      get_filename_component(name ${f} NAME_WE)
      add_executable(${name}_replay ${f})
      target_link_libraries(${name}_replay PRIVATE ${target} brelo_fuzz_replay_main)
      add_test(NAME ${target}.${name}_replay
               COMMAND ${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${name})
      set_tests_properties(${target}.${name}_replay PROPERTIES TIMEOUT 600)
    endforeach()
  endif()

  if(BRELO_FUZZ)
    foreach(f IN LISTS fuzz_sources)
      get_filename_component(name ${f} NAME_WE)
      add_executable(${name} ${f})
      target_link_libraries(${name} PRIVATE ${target})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endforeach()
  endif()
endfunction()
