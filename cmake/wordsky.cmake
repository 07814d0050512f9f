# Helpers so that each folder is one library target whose sources are found by
# listing the folder: adding a file never needs a CMake edit.

set(WORDSKY_SOURCE_ROOT ${PROJECT_SOURCE_DIR})
set(WORDSKY_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/resources)
set(WORDSKY_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# wordsky_library(<name> DEPS <targets...>)
# Builds every .cpp of the current folder into target wordsky_<name>.
function(wordsky_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target wordsky_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${WORDSKY_SOURCE_ROOT}/src ${WORDSKY_SOURCE_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${target} PUBLIC
      WORDSKY_RESOURCES_DIR="${WORDSKY_RESOURCES_DIR}"
      WORDSKY_GENERATED_DIR="${WORDSKY_GENERATED_DIR}"
      WORDSKY_VERSION="${PROJECT_VERSION}")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${WORDSKY_SOURCE_ROOT}/src ${WORDSKY_SOURCE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# wordsky_tests(<name> DEPS <targets...>)
# One test program per folder tests/<name>/, every TEST registered with CTest.
function(wordsky_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    WORDSKY_BINARY_DIR="${PROJECT_BINARY_DIR}"
    WORDSKY_TEST_DATA_DIR="${folder}/data")
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
