# Every compile goes through ccache, keyed on paths relative to the checkout: a clone in another folder
# (as CI makes) or another worktree is served from what an earlier build of the same sources left. The
# settings travel with the compile command, so scripts, IDEs and hand-typed builds share one cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND QV_CCACHE)
  set(_settings CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true)
  if(QV_PCH)
    # The cache hashes the .gch itself, which is built moments before the files that use it.
    list(APPEND _settings CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_settings} ${CCACHE_PROGRAM})
endif()
