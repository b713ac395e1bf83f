# One static library per source folder: every .cpp in the folder belongs to it
# (with TREE, in its sub-folders too, for a layer shown in parts such as the
# engine's template/, data/, expression/ and generation/). Keeping the layers as
# separate libraries lets the linker enforce that a lower layer never reaches
# into an upper one.
function(repex_module name dir)
  set(_deps ${ARGN})
  if(_deps AND "${ARGV2}" STREQUAL "TREE")
    list(REMOVE_AT _deps 0)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${_deps})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${_deps})
  endif()
endfunction()

# One GoogleTest program per test folder.
function(repex_test name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    REPEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    REPEX_VERSION="${PROJECT_VERSION}"
    REPEX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  include(GoogleTest)
  # The sanitizer build's leak suppressions reach every test and the
  # programs it starts (the repex command) through the environment.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
