# Small wrappers so that every library, test, benchmark and fuzzer is declared
# the same way.
#
#   qv_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#       A static library (position independent, hidden symbols) whose public
#       headers live in include/<name>/ next to the calling CMakeLists.txt.
#   qv_test(<name> SOURCES ... [DEPS ...])
#       A GoogleTest executable registered with CTest case by case, linked
#       with the shared test support (qvtestsupport).
#   qv_discover_tests(<target> [gtest_discover_tests options ...])
#       Registers a GoogleTest executable's cases with CTest when the tests
#       run, with room for a slow listing.
#   qv_bench(<name> SOURCES ... [DEPS ...])   (only when Google Benchmark exists)
#   qv_fuzz(<name> SOURCES ... [DEPS ...])    (only when QV_FUZZ is on)

function(qv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_DEPS})
  endif()
endfunction()

function(qv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qvtestsupport GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  qv_discover_tests(${name} PROPERTIES ENVIRONMENT "TZ=UTC")
endfunction()

# Listing a sanitizer build's cases on a loaded two-core machine takes
# seconds (ThreadSanitizer's more), past the 5 s CTest allows by default,
# which fails the run before any test does.
set(QV_DISCOVERY_TIMEOUT 300 CACHE STRING "Seconds a test program may take to list its tests")

function(qv_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QV_DISCOVERY_TIMEOUT} ${ARGN})
endfunction()

function(qv_bench name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

function(qv_fuzz name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QV_FUZZ_TARGETS ${name})
endfunction()
