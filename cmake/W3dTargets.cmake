# One static library per source folder. Sources are picked up from the folder
# itself, so adding a component is adding its header/source pair.
#
#   w3d_folder_library(<target> [DEPS <targets>...] [EXCLUDE <files>...])
function(w3d_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()


# Adds one test program for every folder below tests/ that holds test sources,
# named after its path (tests/engine/core -> engine_core_tests).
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
    target_link_libraries(${name}_tests PRIVATE w3d_test_support w3d_app GTest::gmock GTest::gtest_main)
    add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
    set_tests_properties(${name}_tests PROPERTIES
      ENVIRONMENT "W3D_TESTDATA=${W3D_TESTDATA_DIR};W3D_SOURCE_DIR=${CMAKE_SOURCE_DIR};W3DCONV=$<TARGET_FILE:w3dconv>")
    add_dependencies(${name}_tests w3dconv)
  endforeach()
endfunction()
