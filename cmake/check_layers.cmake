# cmake -DSOURCE_DIR=src -P check_layers.cmake
# Fails when a file in one folder of src/ includes from a folder on its own level or above it.
# The levels, lowest first: a folder may include its own files and those of lower levels only.
set(level_core 0)
set(level_storage 1)
set(level_crypto 1)
set(level_web 1)
set(level_format 2)
set(level_platform 2)
set(level_main 3)

set(violations "")
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(LENGTH sources count)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED level_${folder})
    list(APPEND violations "${source}: the folder ${folder} has no level here")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    if(target STREQUAL line OR target STREQUAL folder)
      continue()  # a file of its own folder
    endif()
    if(NOT DEFINED level_${target} OR NOT level_${target} LESS level_${folder})
      list(APPEND violations "${source} includes from ${target}: ${line}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR
    "includes against the layers (core < storage, crypto, web < format, platform < main):\n  ${text}")
endif()
message(STATUS "layers: ${count} files include downwards only")
