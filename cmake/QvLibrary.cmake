# Standard and Qt headers that nearly every translation unit includes, compiled once per build into one
# precompiled header that the libraries, tests and benchmarks share. Measured on samples of the studio's and
# the tests' files: these halve a small widget file's compile time and take a tenth off large ones; headers
# with much inline code (nlohmann/json, QCoro, GoogleTest) made files slower, as each file emits it again.
set(QV_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <string> <vector>
    <QObject> <QPointer> <QString> <QStringList> <QTimer>
    <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QToolButton> <QVBoxLayout>
    <QWidget>)

# Each top-level folder is one library made of every source below it, so a new file needs no edit of a
# shared list. Unity builds keep cold builds short once a library grows.
function(qv_add_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(QV_SHARED_LIBS)
    add_library(${name} SHARED ${_sources})
    # Compiled exactly as for the static library, so the compiler cache serves either: no export macro,
    # and no second -fPIC (Qt already makes everything that uses it, all four libraries, position-independent).
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "" POSITION_INDEPENDENT_CODE OFF)
  else()
    add_library(${name} STATIC ${_sources})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  qv_cache_moc(${name})
  list(LENGTH _sources _count)
  if(QV_UNITY AND _count GREATER 100)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  qv_use_precompiled_headers(${name})
endfunction()

# Gives target the shared precompiled header: the first target asking compiles it, the later ones reuse
# it (their extra Qt module and test definitions do not touch these headers).
function(qv_use_precompiled_headers target)
  if(NOT QV_PCH)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  if(NOT _sources)
    return()
  endif()
  get_property(_donor GLOBAL PROPERTY QV_PCH_DONOR)
  if(_donor)
    target_precompile_headers(${target} REUSE_FROM ${_donor})
  else()
    target_precompile_headers(${target} PRIVATE ${QV_PCH_HEADERS})
    set_property(GLOBAL PROPERTY QV_PCH_DONOR ${target})
  endif()
endfunction()

# One test executable per subsystem: the *_test.cpp files matched by PATTERNS (relative to the calling
# folder), linked against LIBS, with the shared precompiled header. A folder whose tests join an executable
# that another folder already made names that executable too: its files are added to it. Every file is
# recorded, so the test_suites check can tell a test file that no executable builds.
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
  foreach(_test IN LISTS _tests)
    set_property(GLOBAL APPEND PROPERTY QV_TEST_SUITE_FILES "${name}\t${_test}")
  endforeach()
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${_tests})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_test_support GTest::gmock)
  qv_cache_moc(${name})
  qv_use_precompiled_headers(${name})
  # Every test runs with these variables. They go through a launcher because the discovered tests take
  # their properties one value each: an ENVIRONMENT list would reach them as its first entry only.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC;QV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(QV_TEST_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  else()
    set_property(GLOBAL APPEND PROPERTY QV_TEST_SUITES ${name})
  endif()
endfunction()

# Registers the test executable name as CTest entries of about QV_TEST_CASES_PER_SHARD cases each: every
# entry runs one shard of the executable (GoogleTest's own sharding splits the cases round-robin), so a
# run starts a few dozen processes instead of one per case, whose start-up was most of the suite's time.
# Called once every folder has added its files, as the case count decides the number of shards.
set(QV_TEST_CASES_PER_SHARD 30)
function(qv_add_test_shards name)
  get_target_property(_sources ${name} SOURCES)
  set(_cases 0)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "_test\\.cpp$")
      file(STRINGS ${_source} _found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(LENGTH _found _count)
      math(EXPR _cases "${_cases} + ${_count}")
    endif()
  endforeach()
  math(EXPR _shards "(${_cases} + ${QV_TEST_CASES_PER_SHARD} - 1) / ${QV_TEST_CASES_PER_SHARD}")
  if(_shards LESS 1)
    set(_shards 1)
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_index RANGE ${_last})
    add_test(NAME ${name}/${_index} COMMAND ${name} WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    # Shards of the larger executables go first, so the last minute of a run is not one long shard.
    set_tests_properties(${name}/${_index} PROPERTIES ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_index}" COST ${_shards})
  endforeach()
endfunction()
