# One static library per source folder: every .cpp in the folder belongs to it
# (with TREE, in its sub-folders too, for a layer shown in parts such as the
# engine's template/, data/, expression/ and generation/).
#
# Each library compiles against an include root of its own
# (build/include/<library>/), which holds links to its own folder and to the
# folders of the libraries it links, and nothing else. The link lines below
# are the layer order of docs/architecture.md, so an include that reaches up
# a layer, or across to a writer it does not link, names a header that is not
# there and fails to compile: the layers hold for inline and constexpr code
# too, not only for what the linker sees. Whoever links a library sees its
# root, so an upper layer and a test program see what they link.
function(repex_module name dir)
  set(_deps ${ARGN})
  if(_deps AND "${ARGV2}" STREQUAL "TREE")
    list(REMOVE_AT _deps 0)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(_own ${dir})
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(_own ${dir}/*) # the folder's own files, not the layers below it
  endif()

  # The folders this library may include: its own and those of every repex
  # library it links, directly or through another.
  set(_folders ${_own})
  foreach(_dep ${_deps})
    if(TARGET ${_dep})
      get_target_property(_dep_folders ${_dep} REPEX_LAYER_FOLDERS)
      if(_dep_folders)
        list(APPEND _folders ${_dep_folders})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  set(_root ${PROJECT_BINARY_DIR}/include/${name})
  repex_include_root(${_root} ${_folders})

  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${_root})
    target_link_libraries(${name} PUBLIC ${_deps})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
    target_link_libraries(${name} INTERFACE ${_deps})
  endif()
  set_target_properties(${name} PROPERTIES REPEX_LAYER_FOLDERS "${_folders}")
endfunction()

# Builds an include root of links into src/: a folder ("engine") is linked
# whole, "dir/*" links the headers directly in dir (a folder such as export/
# whose sub-folders are layers of their own). The root is made anew at every
# configure, so a link dropped from a library's line leaves its root too.
function(repex_include_root root)
  file(REMOVE_RECURSE ${root}) # removes the links, never what they point at
  foreach(_folder ${ARGN})
    if(_folder MATCHES "^(.*)/\\*$")
      set(_dir ${CMAKE_MATCH_1})
      file(GLOB _headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
           ${PROJECT_SOURCE_DIR}/src/${_dir}/*.h)
    else()
      set(_headers ${_folder})
    endif()
    foreach(_path ${_headers})
      get_filename_component(_parent ${root}/${_path} DIRECTORY)
      file(MAKE_DIRECTORY ${_parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${_path} ${root}/${_path} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

# One GoogleTest program per test folder. LABELS name the layer the program
# tests and the outside programs its tests need (libreoffice, chromium, xvfb,
# cups, node), so `ctest -L engine` or `ctest -LE libreoffice` runs a part
# (docs/testing.md).
function(repex_test name dir)
  cmake_parse_arguments(PARSE_ARGV 2 _test "" "" "LABELS")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${_test_UNPARSED_ARGUMENTS}
    GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    REPEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    REPEX_VERSION="${PROJECT_VERSION}"
    REPEX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  include(GoogleTest)
  # gtest_discover_tests hands the properties on through four list
  # expansions (the call, its include file, the discovery script and the
  # command it writes), each of which drops a level of escapes: a label list
  # survives them as one value only with its semicolons escaped that deep.
  string(REPEAT "\\" 8 _escape)
  string(REPLACE ";" "${_escape};" _labels "${_test_LABELS}")
  # The sanitizer build's leak suppressions reach every test and the
  # programs it starts (the repex command) through the environment; the
  # suppressions they used are not listed, so a command's messages are its own.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600
    LABELS "${_labels}"
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endfunction()
