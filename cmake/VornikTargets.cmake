# Helpers for the project's own targets: one library per source folder,
# strict warnings, and one GoogleTest executable per module.
include_guard(GLOBAL)

function(vornik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(VORNIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vornik_add_library(name SOURCES ... DEPS ...)
function(vornik_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  vornik_warnings(${name})
endfunction()

# vornik_add_test(name [QT] SOURCES ... DEPS ... [ENV ...] [SHARDS n])
# QT: the executable runs inside a QApplication (offscreen unless a display
# platform is set).
# The executable runs as n processes (default 1), each taking every n-th test
# case (GoogleTest's sharding), so ctest spreads a long suite over the cores.
# A process per test case would start the sanitizer runtime, and the Qt
# application, over a thousand times: that took most of the run.
function(vornik_add_test name)
  cmake_parse_arguments(ARG "QT" "SHARDS" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(ARG_QT)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vornik_test_support GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
    list(APPEND ARG_ENV "QT_QPA_PLATFORM=offscreen")
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vornik_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    VORNIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORNIK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  vornik_warnings(${name})
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test_name ${name})
    if(ARG_SHARDS GREATER 1)
      set(test_name ${name}.${shard})
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1)
    set(env ${ARG_ENV} GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}")
  endforeach()
endfunction()
