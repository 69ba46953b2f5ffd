# krv_library(<name> [DEPS <targets...>] [EXCLUDE <files...>])
# A static library of every .cpp file in the calling folder but the excluded
# ones. Include paths are rooted at the project top, so code includes
# "core/Math.h".
function(krv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A subsystem with no sources yet: an interface library, so that targets
    # linking it still configure and link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# krv_test(<name> SOURCES <files...> [DEPS <targets...>] LABELS <label> [<more>...])
# A GoogleTest program whose tests ctest discovers one by one. Tests run from
# the build folder; KRV_SOURCE_DIR and KRV_FIXTURES_DIR tell them where the
# project and the shared third-party samples are.
function(krv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} krv_test_main GTest::gtest GTest::gmock)
  # Tests include the shared test headers ("tests/support/CannotRun.h") by
  # their path from the project top, whatever they link.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KRV_FIXTURES_DIR="${KRV_FIXTURES_DIR}"
    KRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The discovered tests carry one label (a list does not survive the
  # discovery script): the first one given.
  list(GET ARG_LABELS 0 label)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}")
endfunction()
