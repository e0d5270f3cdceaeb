# Shared build helpers. Every subsystem folder has its own CMakeLists.txt that
# uses these, so adding a subsystem never touches the top-level file.

add_library(dp_options INTERFACE)
target_compile_options(dp_options INTERFACE -Wall -Wextra)
# GCC 12 reports std::string concatenations inlined at -O3 as overlapping memcpy (GCC bug 105329): a false
# positive that would bury real warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(dp_options INTERFACE -Wno-restrict)
endif()
target_include_directories(dp_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(DP_SANITIZE)
  set(DP_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${DP_SANITIZER_FLAGS})
  add_link_options(${DP_SANITIZER_FLAGS})
endif()

# dp_add_library(NAME SOURCES... [DEPS targets...])
# In the fuzz build libraries carry coverage instrumentation, so fuzzers are guided by the parsing code
# they reach and not only by their own entry function.
function(dp_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC dp_options ${ARG_DEPS})
  if(DP_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# dp_add_test(NAME SOURCES... [DEPS targets...] [LABELS ...] [ENV ...] [TIMEOUT seconds])
# One GoogleTest executable; its cases are discovered when ctest runs. The timeout (300 s unless given) only
# catches a hung case.
function(dp_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dp_options ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    DP_SOURCE_DIR="${PROJECT_SOURCE_DIR}" DP_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Empty values would shift the property list, so only given properties are passed.
  # Compiled effect shaders go to a cache inside the build tree, never to the user's own cache.
  list(APPEND ARG_ENV "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()

# dp_add_fuzzer(NAME SOURCES... DEPS ... CORPUS dir [SECONDS n])
# Built only in the clang fuzz build; ctest runs it for a bounded time over its seed corpus, with a fixed
# random seed so a suite run explores the same way each time (fuzz longer by hand for new paths).
function(dp_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT DP_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 30)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE dp_options ${ARG_DEPS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -seed=1 -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix='${work}/' '${work}' '${ARG_CORPUS}'")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# dp_add_bench(NAME SOURCES... DEPS ...)
function(dp_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dp_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt,
# in the order given (unlisted folders come after, alphabetically).
function(dp_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  set(ordered ${ARGN})
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child IN LISTS ordered)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
