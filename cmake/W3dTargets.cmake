# One library per source folder. Sources are picked up from the folder itself,
# so adding a component is adding its header/source pair. A folder's headers
# are seen only by the folder itself and by the targets that link it: a folder
# includes only the layers it declares in DEPS (and what those declare), so an
# include that goes up or sideways does not compile.
#
#   w3d_folder_library(<target> [OBJECT|HEADERS] [DEPS <targets>...])
#
# HEADERS: a folder of headers only. OBJECT: its objects go straight into every
# program that links it (the component table, which lower layers reach by name).
function(w3d_folder_library target)
  cmake_parse_arguments(ARG "OBJECT;HEADERS" "" "DEPS" ${ARGN})
  if(ARG_HEADERS)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_OBJECT)
    add_library(${target} OBJECT ${sources})
  else()
    add_library(${target} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()


# Adds one test program for every folder below tests/ that holds test sources,
# named after its path (tests/engine/kit -> engine_kit_tests); their names go
# to W3D_TEST_PROGRAMS.
function(w3d_subfolder_tests)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS
    RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(folders "")
  foreach(source IN LISTS test_sources)
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "_" name ${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE w3d_app GTest::gmock GTest::gtest_main)
    w3d_test_compile_options(${name}_tests)
    # The test framework's headers dominate the tests' build time: compile them once.
    if(NOT first_test_target)
      set(first_test_target ${name}_tests)
      target_precompile_headers(${name}_tests PRIVATE
        <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <functional>)
    else()
      target_precompile_headers(${name}_tests REUSE_FROM ${first_test_target})
    endif()
    # One translation unit per program: the test sources share their headers'
    # parsing and each program is linked from one object.
    if(W3D_UNITY_TESTS)
      set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
    add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
    set_tests_properties(${name}_tests PROPERTIES
      ENVIRONMENT "W3D_SOURCE_DIR=${CMAKE_SOURCE_DIR};W3DCONV=$<TARGET_FILE:w3dconv>")
    add_dependencies(${name}_tests w3dconv)
    list(APPEND programs ${name}_tests)
  endforeach()
  set(W3D_TEST_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()

# Test sources, most of the build, compile at -O0 with W3D_UNOPTIMISED_TESTS;
# the code under test keeps the build's optimisation.
function(w3d_test_compile_options target)
  if(W3D_UNOPTIMISED_TESTS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()
