# moc runs through scripts/moc-cache, which keeps its output keyed on the header and every file moc read
# for it (paths relative to the checkout), so a fresh clone's automatic moc step reuses what an earlier
# build wrote instead of running moc on every header before its library compiles. The system's own
# Python is preferred: a version manager's shim costs most of a second a call.
option(QV_MOC_CACHE "Run moc through the moc cache" ON)
find_program(QV_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QV_SYSTEM_PYTHON)
  find_package(Python3 COMPONENTS Interpreter)
  set(QV_SYSTEM_PYTHON ${Python3_EXECUTABLE})
endif()
if(QV_MOC_CACHE AND QV_SYSTEM_PYTHON AND TARGET Qt6::moc)
  get_target_property(_qv_moc Qt6::moc LOCATION)
  set(QV_MOC_WRAPPER ${CMAKE_BINARY_DIR}/moc-cache.sh)
  file(CONFIGURE OUTPUT ${QV_MOC_WRAPPER} CONTENT
       "#!/bin/sh\nexec '${QV_SYSTEM_PYTHON}' '${PROJECT_SOURCE_DIR}/scripts/moc-cache' '${PROJECT_SOURCE_DIR}' '${CMAKE_BINARY_DIR}' '${_qv_moc}' \"$@\"\n")
  file(CHMOD ${QV_MOC_WRAPPER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endif()

function(qv_cache_moc target)
  if(QV_MOC_WRAPPER)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${QV_MOC_WRAPPER})
  endif()
endfunction()
