# Fails when a file includes a header of a higher layer or of a later
# chemistry folder.
#   cmake -DXAL_TREE=<source tree> -P check_layers.cmake
#
# Layers, lowest first: framework/, jobfiles/, the chemistry folders in the
# order of cmake/layers.cmake (each may include the folders before it, none
# after it), driver/; the smaller programs stand above all of them. A top
# folder cut into sub-folders ("optimizer/step") has no place of its own:
# each of its sub-folders is ranked by its own place, so the check also
# stops an upward include between two sub-folders of one top folder. A
# folder's tests/ belong to its folder and may also include tests/support/.
# Only quoted includes naming a path from the tree root are checked; a
# quoted include without a folder is a file beside the includer. Folders
# outside the layers (tests/, bench/, tools/, cmake/, examples/) are not
# checked, and nothing in a layer may include them. A top folder with a
# CMakeLists.txt that has no place in the order is a fault too, and so is
# such a sub-folder of a top folder cut into sub-folders.
cmake_minimum_required(VERSION 3.25)
if(NOT XAL_TREE)
  message(FATAL_ERROR "check_layers: set XAL_TREE to the source tree")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(_outside tests bench tools cmake examples)
list(LENGTH XAL_MODULE_ORDER _nmod)
math(EXPR _driver_rank "${_nmod} + 2")
math(EXPR _program_rank "${_nmod} + 3")
# The top folders cut into sub-folders with places of their own.
set(_split "")
foreach(_m ${XAL_MODULE_ORDER})
  if(_m MATCHES "^([^/]+)/")
    list(APPEND _split ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES _split)

# The rank of a path relative to the tree (0 framework, 1 jobfiles, 2.. the
# chemistry folders in order, then the driver and the programs), -1 when it
# is in no layer, -2 for a folder that should have a place but has none.
function(xal_rank_of path out)
  string(REGEX MATCH "^[^/]+" _top "${path}")
  string(REGEX MATCH "^[^/]+/[^/]+" _sub "${path}")
  set(_rank -1)
  if(NOT IS_DIRECTORY "${XAL_TREE}/${_top}" OR _top IN_LIST _outside)
    set(_rank -1)
  elseif(_top IN_LIST _split)
    if(_sub AND _sub IN_LIST XAL_MODULE_ORDER)
      list(FIND XAL_MODULE_ORDER "${_sub}" _i)
      math(EXPR _rank "${_i} + 2")
    elseif(_sub AND EXISTS "${XAL_TREE}/${_sub}/CMakeLists.txt")
      set(_rank -2)
    endif()
  elseif(_top STREQUAL "framework")
    set(_rank 0)
  elseif(_top STREQUAL "jobfiles")
    set(_rank 1)
  elseif(_top IN_LIST XAL_MODULE_ORDER)
    list(FIND XAL_MODULE_ORDER "${_top}" _i)
    math(EXPR _rank "${_i} + 2")
  elseif(_top STREQUAL "driver")
    set(_rank ${_driver_rank})
  elseif(_top IN_LIST XAL_PROGRAM_FOLDERS)
    set(_rank ${_program_rank})
  elseif(EXISTS "${XAL_TREE}/${_top}/CMakeLists.txt")
    set(_rank -2)
  endif()
  set(${out} ${_rank} PARENT_SCOPE)
endfunction()

function(xal_rank_name rank out)
  if(rank EQUAL 0)
    set(${out} "platform services (framework/)" PARENT_SCOPE)
  elseif(rank EQUAL 1)
    set(${out} "job files (jobfiles/)" PARENT_SCOPE)
  elseif(rank EQUAL _driver_rank)
    set(${out} "driver (driver/)" PARENT_SCOPE)
  elseif(rank EQUAL _program_rank)
    set(${out} "a program folder" PARENT_SCOPE)
  else()
    math(EXPR _i "${rank} - 2")
    list(GET XAL_MODULE_ORDER ${_i} _m)
    set(${out} "chemistry folder ${_m}/" PARENT_SCOPE)
  endif()
endfunction()

set(_faults 0)
set(_checked 0)
file(GLOB _tops RELATIVE "${XAL_TREE}" LIST_DIRECTORIES true "${XAL_TREE}/*")
set(_files "")
# The folders whose files are checked: the top folders with a place, and
# the sub-folders of a top folder cut into sub-folders.
set(_folders "")
foreach(_top ${_tops})
  if(NOT IS_DIRECTORY "${XAL_TREE}/${_top}")
    continue()
  elseif(_top IN_LIST _split)
    file(GLOB _subs RELATIVE "${XAL_TREE}" LIST_DIRECTORIES true "${XAL_TREE}/${_top}/*")
    foreach(_sub ${_subs})
      if(IS_DIRECTORY "${XAL_TREE}/${_sub}")
        list(APPEND _folders ${_sub})
      endif()
    endforeach()
  else()
    list(APPEND _folders ${_top})
  endif()
endforeach()
foreach(_dir ${_folders})
  xal_rank_of("${_dir}/" _rank)
  if(_rank EQUAL -2)
    message("${_dir}/: a folder with a CMakeLists.txt that has no place in the layer order "
            "(cmake/layers.cmake)")
    math(EXPR _faults "${_faults} + 1")
    continue()
  elseif(_rank LESS 0)
    continue()
  endif()
  file(GLOB_RECURSE _in RELATIVE "${XAL_TREE}" LIST_DIRECTORIES false
       "${XAL_TREE}/${_dir}/*.h" "${XAL_TREE}/${_dir}/*.cpp" "${XAL_TREE}/${_dir}/*.inc")
  list(APPEND _files ${_in})
endforeach()

foreach(_f ${_files})
  xal_rank_of("${_f}" _from)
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
    xal_rank_of("${_inc}" _to)
    if(_to LESS 0)
      message("${_f}:${_n}: includes \"${_inc}\", which is in no layer")
      math(EXPR _faults "${_faults} + 1")
    elseif(_to GREATER _from)
      xal_rank_name(${_from} _fn)
      xal_rank_name(${_to} _tn)
      message("${_f}:${_n}: includes \"${_inc}\": ${_fn} must not reach up to ${_tn}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
endforeach()

if(_checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no source files under ${XAL_TREE}")
endif()
if(_faults GREATER 0)
  string(REPLACE ";" " -> " _order "${XAL_MODULE_ORDER}")
  message(FATAL_ERROR "check_layers: ${_faults} include(s) against the layer order "
                      "framework -> jobfiles -> ${_order} -> driver")
endif()
message(STATUS "check_layers: ${_checked} files, every include runs down the layers")
