# Installs the basis library component into a staging folder (DESTDIR) and
# checks that every library file of the source tree (XAL_LIBRARY_SRC) arrives
# in <XAL_ROOT_DIR>/basis, where the installed XALv33 looks by default, and
# that the build tree (XAL_BUILD) holds the same file beside XALv33, byte
# for byte. Run as: cmake -DXAL_BUILD=... -DXAL_ROOT_DIR=... -DXAL_LIBRARY_SRC=... -P
set(_stage ${XAL_BUILD}/tests/basis_install)
file(REMOVE_RECURSE ${_stage})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${_stage}
          ${CMAKE_COMMAND} --install ${XAL_BUILD} --component basislib
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "installing the basislib component failed (${_rc}):\n${_out}")
endif()
file(GLOB _src RELATIVE ${XAL_LIBRARY_SRC} ${XAL_LIBRARY_SRC}/*.bas)
file(GLOB _inst RELATIVE ${_stage}${XAL_ROOT_DIR}/basis ${_stage}${XAL_ROOT_DIR}/basis/*)
if(NOT _src)
  message(FATAL_ERROR "no library files in ${XAL_LIBRARY_SRC}")
endif()
if(NOT _src STREQUAL _inst)
  message(FATAL_ERROR "installed in ${XAL_ROOT_DIR}/basis: ${_inst}; the library holds: ${_src}")
endif()
foreach(_f ${_src})
  foreach(_copy ${_stage}${XAL_ROOT_DIR}/basis/${_f} ${XAL_BUILD}/basis/${_f})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${XAL_LIBRARY_SRC}/${_f} ${_copy}
                    RESULT_VARIABLE _diff)
    if(NOT _diff EQUAL 0)
      message(FATAL_ERROR "${_copy} differs from ${XAL_LIBRARY_SRC}/${_f} (or is missing)")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${_stage})
list(LENGTH _src _n)
message(STATUS "${_n} library files installed in ${XAL_ROOT_DIR}/basis and beside XALv33")
