# Fails when a file includes a header of a higher layer.
#   cmake -DXAL_TREE=<source tree> -P check_layers.cmake
#
# Layers, lowest first: framework/, jobfiles/, the chemistry modules
# (every other top folder with a CMakeLists.txt, except tests/, bench/,
# tools/ and cmake/; modules may include one another), driver/. A
# folder's tests/ belong to its layer and may also include tests/support/. Only quoted includes naming a path from the tree
# root are checked; a quoted include without a folder is a file beside the
# includer.
cmake_minimum_required(VERSION 3.25)
if(NOT XAL_TREE)
  message(FATAL_ERROR "check_layers: set XAL_TREE to the source tree")
endif()

set(_outside tests bench tools cmake examples)

# The layer (0..3) of a path relative to the tree, or -1 when it is in none.
function(xal_layer_of path out)
  string(REGEX MATCH "^[^/]+" _top "${path}")
  if(_top STREQUAL "driver" AND EXISTS "${XAL_TREE}/driver")
    set(${out} 3 PARENT_SCOPE)
  elseif(_top STREQUAL "framework" AND EXISTS "${XAL_TREE}/framework")
    set(${out} 0 PARENT_SCOPE)
  elseif(_top STREQUAL "jobfiles" AND EXISTS "${XAL_TREE}/jobfiles")
    set(${out} 1 PARENT_SCOPE)
  elseif(_top IN_LIST _outside OR NOT EXISTS "${XAL_TREE}/${_top}/CMakeLists.txt")
    set(${out} -1 PARENT_SCOPE)
  else()
    set(${out} 2 PARENT_SCOPE)
  endif()
endfunction()

set(_names "platform services (framework/)" "job files (jobfiles/)" "chemistry modules"
           "driver (driver/)")

# The folders of the layers: framework/, jobfiles/ and every other top
# folder with a CMakeLists.txt.
file(GLOB _tops RELATIVE "${XAL_TREE}" LIST_DIRECTORIES true "${XAL_TREE}/*")
set(_files "")
foreach(_top ${_tops})
  if(NOT IS_DIRECTORY "${XAL_TREE}/${_top}")
    continue()
  endif()
  xal_layer_of("${_top}/" _layer)
  if(_layer LESS 0)
    continue()
  endif()
  file(GLOB_RECURSE _in RELATIVE "${XAL_TREE}" LIST_DIRECTORIES false
       "${XAL_TREE}/${_top}/*.h" "${XAL_TREE}/${_top}/*.cpp" "${XAL_TREE}/${_top}/*.inc")
  list(APPEND _files ${_in})
endforeach()
set(_faults 0)
set(_checked 0)
foreach(_f ${_files})
  xal_layer_of("${_f}" _from)
  if(_from LESS 0)
    continue()
  endif()
  math(EXPR _checked "${_checked} + 1")
  file(STRINGS "${XAL_TREE}/${_f}" _lines)
  set(_n 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(_inc "${CMAKE_MATCH_1}")
    if(NOT _inc MATCHES "/")
      continue()  # beside the includer
    endif()
    if(_inc MATCHES "^tests/support/" AND _f MATCHES "(^|/)tests/")
      continue()  # shared test support, for tests only
    endif()
    xal_layer_of("${_inc}" _to)
    if(_to LESS 0)
      message("${_f}:${_n}: includes \"${_inc}\", which is in no layer")
      math(EXPR _faults "${_faults} + 1")
    elseif(_to GREATER _from)
      list(GET _names ${_from} _fn)
      list(GET _names ${_to} _tn)
      message("${_f}:${_n}: includes \"${_inc}\": ${_fn} must not reach up to ${_tn}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
endforeach()

if(_checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no source files under ${XAL_TREE}")
endif()
if(_faults GREATER 0)
  message(FATAL_ERROR "check_layers: ${_faults} include(s) against the layer order "
                      "framework -> jobfiles -> modules -> driver")
endif()
message(STATUS "check_layers: ${_checked} files, every include runs down the layers")
