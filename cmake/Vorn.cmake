# Shared build settings and helpers for every Vorn target.

add_compile_options(-Wall -Wextra)
# lld links the large sanitizer binaries several times faster than the default linker.
find_program(VORN_LLD ld.lld)
if(VORN_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(VORN_TSAN AND (VORN_SANITIZE OR VORN_FUZZ))
  message(FATAL_ERROR "VORN_TSAN cannot be combined with VORN_SANITIZE or VORN_FUZZ")
endif()
# VORN_FUZZ adds the libFuzzer targets to a tree with AddressSanitizer and UndefinedBehaviorSanitizer (VORN_SANITIZE
# is implied): one clang tree serves the tests and the fuzz targets. Its libraries carry libFuzzer's coverage
# instrumentation, which does nothing outside a fuzz target; only the fuzz targets link libFuzzer itself.
if(VORN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VORN_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(VORN_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# float-cast-overflow is named beside undefined: clang's undefined group holds it, GCC's leaves it out (and out of
# -fno-sanitize-recover=undefined, where GCC would only print the report and carry on).
if(VORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(VORN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# LeakSanitizer's suppressions of what other projects' libraries keep for the life of the process (libdbus, Mesa),
# and the runtime's options the leak check needs, are built into every executable of the AddressSanitizer tree
# (leakcheckdefaults.cpp), so that each program, test, fuzz target and benchmark ends cleanly wherever it runs, with
# no suppression file or option to name. The runtime's weak __lsan_default_suppressions and __asan_default_options
# give way to definitions linked into the executable itself: an object of a static library would not do, as the
# linker takes an archive's member only for a symbol still undefined. The objects go into every executable once the
# whole tree is defined, wherever it was made. ThreadSanitizer has no leak check.
if(VORN_SANITIZE)
  add_library(vorn_leak_check_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/leakcheckdefaults.cpp)
  function(vorn_add_leak_check_defaults dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE vorn_leak_check_defaults)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
      vorn_add_leak_check_defaults(${subdir})
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vorn_add_leak_check_defaults ${CMAKE_SOURCE_DIR})
endif()

set(VORN_TEST_TIMEOUT 120 CACHE STRING "Default CTest timeout of one test, in seconds")
set(VORN_FUZZ_SECONDS 3 CACHE STRING "How long each fuzz target runs under ctest")
set(VORN_TEST_BINARY_TIMEOUT 900 CACHE STRING
    "CTest timeout of a test binary run as a whole, in seconds (at least the binary's own TIMEOUT)")
option(VORN_TEST_EACH_CASE "Run every GoogleTest case in a process of its own, as a CTest test of its own" OFF)
option(VORN_BENCH_FIXTURES "Make the files the benchmarks read when they are built (off where they are only compiled)" ON)

# In the sanitizer trees the test and benchmark sources are built for a short compile (no optimisation, line
# tables only): most of their code is GoogleTest and GoogleMock templates. The test sources keep every check of
# the sanitizers: an inline function or template of a header that a test and a library both use is compiled in
# each, and the linker keeps one copy for both, most often the test's (its objects come first), so a check the
# test code went without would be gone from the library's calls too.
if(VORN_SANITIZE OR VORN_TSAN)
  set(VORN_TEST_CODE_OPTIONS_DEFAULT -O0 -g1)
else()
  set(VORN_TEST_CODE_OPTIONS_DEFAULT "")
endif()
set(VORN_TEST_CODE_OPTIONS "${VORN_TEST_CODE_OPTIONS_DEFAULT}" CACHE STRING
    "Compile options of test and benchmark sources, after the build type's")
# In the sanitizer trees the libraries and programs compile their sources in batches of VORN_LIBRARY_BATCH, each
# batch as one file, as the tests do (below): most of a sanitized compile of one source is parsing the headers it
# shares with the sources beside it. A source whose file-local names another source of its target shares compiles
# alone (SKIP_UNITY_BUILD_INCLUSION, set beside the target); the script namespaces keep their file-local names in
# a namespace of each source's own. The release build compiles every source alone.
if(VORN_SANITIZE OR VORN_TSAN)
  set(VORN_LIBRARY_BATCH_DEFAULT 8)
else()
  set(VORN_LIBRARY_BATCH_DEFAULT 0)
endif()
set(VORN_LIBRARY_BATCH "${VORN_LIBRARY_BATCH_DEFAULT}" CACHE STRING
    "Library and program sources compiled together as one file (0: each alone)")
if(VORN_LIBRARY_BATCH GREATER 0)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VORN_LIBRARY_BATCH})
endif()

# The fuzz targets explore the libraries, not the tests and benchmarks: their code goes without the coverage
# instrumentation.
set(vorn_test_code_options ${VORN_TEST_CODE_OPTIONS})
if(VORN_FUZZ)
  list(APPEND vorn_test_code_options -fno-sanitize=fuzzer-no-link)
endif()

if(VORN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # GoogleTest and GoogleMock are half the compile of a test source: every test binary reuses one precompiled
  # header of theirs, made by this target. It has no definitions of its own, so the test binaries may add theirs.
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vorn_test_pch.cpp" CONTENT "int main() { return 0; }\n")
  add_executable(vorn_test_pch EXCLUDE_FROM_ALL "${CMAKE_BINARY_DIR}/vorn_test_pch.cpp")
  target_link_libraries(vorn_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(vorn_test_pch PRIVATE ${vorn_test_code_options})
  target_precompile_headers(vorn_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
endif()

# A test or benchmark binary compiles its sources in batches of VORN_TEST_BATCH, each batch as one file: most of a
# test source's compile is GoogleTest's templates and the engine's headers, which a batch instantiates once instead
# of once a source. The sources of one binary therefore share a scope, and where a batch ends moves whenever a
# source is added: a source whose file-local names another source of its binary also defines keeps them in a
# namespace named after it, inside the anonymous one (as {anonymous}::scenebench for scene_bench.cpp), or is kept
# out of the batches (SKIP_UNITY_BUILD_INCLUSION).
set(VORN_TEST_BATCH 12 CACHE STRING "Test sources compiled together as one file (0: each alone)")
function(vorn_join_test_sources target)
  if(VORN_TEST_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORN_TEST_BATCH})
  else()
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# Every test binary and every fuzz target joins one of these, so a tree can build just what it runs.
add_custom_target(vorn_tests)
add_custom_target(vorn_fuzzers)
add_custom_target(vorn_benches)

# CTest starts parallel tests in descending order of their cost, which a tree learns from its own runs; a fresh
# tree (as in CI) knows none and starts them in the order they are defined, where the longest (the demo's and
# the games' plays, defined last) come last, so that one processor ends the run alone with one of them. These
# are the longest tests' seconds in the AddressSanitizer tree on two processors, as a fresh tree's costs; only
# their order matters. A test not named here costs nothing and starts after them.
set(VORN_TEST_COSTS
  vorn_demo_game_test=150 vorn_sweep_test=115 vorn_lua_test=100 vorn_hostile_test=100 vorn_examples_test=90
  vorn_demo_memory_test=50 vorn_run_test=40 vorn_player_program_test=35 tarvo_gl_test=25 tarvo_memory_test=20
  vorn_demo_test=20 vorn_core_test=15 vorn_gallery_test=15 vorn_debug_test=15 kudrel_test=15
  vorn_player_match3_test=15 vorn_ui_test=15)
function(vorn_set_test_cost test)
  foreach(entry ${VORN_TEST_COSTS})
    if(entry MATCHES "^${test}=(.*)$")
      set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()

# vorn_add_test(<name> LIBRARY <label> SOURCES ... [LINK ...] [INCLUDES dir...] [LABELS ...] [TIMEOUT s]
#               [ENVIRONMENT ...] [RESOURCE_LOCK name...] [EACH_CASE])
# One GoogleTest binary, run by CTest as one test carrying the library's label: its cases share one process.
# EACH_CASE (or -DVORN_TEST_EACH_CASE=ON for every binary) makes each case a CTest test of its own, in a process
# of its own, for cases that cannot share one. TIMEOUT is the limit of one case run alone; a whole binary gets
# VORN_TEST_BINARY_TIMEOUT. Label `threads` marks tests that also run under ThreadSanitizer, `gl` those that draw.
function(vorn_add_test name)
  cmake_parse_arguments(T "EACH_CASE" "LIBRARY;TIMEOUT" "SOURCES;LINK;INCLUDES;LABELS;ENVIRONMENT;RESOURCE_LOCK"
                        ${ARGN})
  if(NOT VORN_TESTS)
    return()
  endif()
  # The ThreadSanitizer tree runs only the threaded tests: the others are not even built there.
  if(VORN_TSAN AND NOT "threads" IN_LIST T_LABELS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${VORN_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  add_dependencies(vorn_tests ${name})
  target_link_libraries(${name} PRIVATE ${T_LINK} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  target_compile_definitions(${name} PRIVATE VORN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_compile_options(${name} PRIVATE ${vorn_test_code_options})
  target_precompile_headers(${name} REUSE_FROM vorn_test_pch)
  vorn_join_test_sources(${name})
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" ${T_ENVIRONMENT})
  if(NOT T_EACH_CASE AND NOT VORN_TEST_EACH_CASE)
    set(timeout ${VORN_TEST_BINARY_TIMEOUT})
    if(T_TIMEOUT GREATER timeout)
      set(timeout ${T_TIMEOUT})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LIBRARY};${T_LABELS}" TIMEOUT ${timeout}
      ENVIRONMENT "${env}" RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    vorn_set_test_cost(${name})
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # gtest_discover_tests flattens list-valued PROPERTIES (a second label, the environment and everything
  # after them would be lost), so the properties are set by a script that runs after discovery.
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties_file}"
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${T_LIBRARY};${T_LABELS}]==]\n"
    "    TIMEOUT ${T_TIMEOUT} ENVIRONMENT [==[${env}]==] RESOURCE_LOCK [==[${T_RESOURCE_LOCK}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()

# vorn_add_bench(<name> SOURCES ... [LINK ...]): a Google Benchmark binary (target vorn_benches), built but never run
# by ctest.
function(vorn_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LINK" ${ARGN})
  if(NOT VORN_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  add_dependencies(vorn_benches ${name})
  target_link_libraries(${name} PRIVATE ${B_LINK} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${vorn_test_code_options})
  vorn_join_test_sources(${name})
  # A sanitizer tree only builds its benchmarks and never runs them: their code goes without the sanitizers, which
  # halves its compile. (A benchmark binary's copies of the inline functions it shares with the libraries go
  # without them too, which no run there sees.)
  if(VORN_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=address,undefined,float-cast-overflow)
  endif()
endfunction()

# vorn_add_fuzzer(<name> LIBRARY <label> SOURCES ... [LINK ...] [INCLUDES dir...] [CORPUS dir]
#                 [ENVIRONMENT VAR=value...]): a libFuzzer target, registered as a CTest test (label `fuzz`) that
# runs for VORN_FUZZ_SECONDS with the given environment (a leak suppression file, for one).
function(vorn_add_fuzzer name)
  cmake_parse_arguments(F "" "LIBRARY;CORPUS" "SOURCES;LINK;INCLUDES;ENVIRONMENT" ${ARGN})
  if(NOT VORN_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  add_dependencies(vorn_fuzzers ${name})
  target_link_libraries(${name} PRIVATE ${F_LINK} Threads::Threads)
  target_include_directories(${name} PRIVATE ${F_INCLUDES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(seed "")
  if(F_CORPUS)
    set(seed ${F_CORPUS})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 ${F_ENVIRONMENT}
            sh -c "mkdir -p '${workdir}' && exec \"$0\" -max_total_time=${VORN_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 '${workdir}' ${seed}" $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "fuzz;${F_LIBRARY}" TIMEOUT 300)
endfunction()
