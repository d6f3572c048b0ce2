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

# vornik_add_test(name [QT] SOURCES ... DEPS ... [ENV ...])
# QT: the executable runs inside a QApplication (offscreen unless a display
# platform is set).
function(vornik_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS;ENV" ${ARGN})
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
    VORNIK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VORNIK_SHARE_DIR="${VORNIK_SHARE_DIR}")
  vornik_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()
