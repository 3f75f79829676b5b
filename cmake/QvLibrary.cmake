# Each top-level folder is one static library made of every source below it, so a new file needs no
# edit of a shared list. Unity builds keep cold builds short once a library grows.
function(qv_add_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  list(LENGTH _sources _count)
  if(QV_UNITY AND _count GREATER 100)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()

# One test executable per subsystem: the *_test.cpp files matched by PATTERNS (relative to tests/),
# linked against LIBS.
function(qv_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "PATTERNS;LIBS" ${ARGN})
  set(_tests)
  foreach(_pattern IN LISTS ARG_PATTERNS)
    file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_pattern})
    list(APPEND _tests ${_found})
  endforeach()
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_test_support GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC")
endfunction()
