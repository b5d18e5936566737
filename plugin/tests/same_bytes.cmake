# Exports one scene with the Linux build and with the Windows build and checks that the two
# files are byte for byte the same.
#   -DLINUX_ZYKHOST=... -DWINDOWS_ZYKHOST=... -DEMULATOR=... (runs the Windows zykhost)
#   -DSCENE=file.json or -DFOUNTAIN=count, -DOBJECT=name, -DOUT=prefix of the two output files
# Without the Linux build's zykhost the comparison cannot run: it says so and stops with
# "SKIPPED" in its output.
if(NOT EXISTS ${LINUX_ZYKHOST})
  message("SKIPPED: no Linux build's zykhost at ${LINUX_ZYKHOST} (build the dev preset first)")
  return()
endif()
if(DEFINED FOUNTAIN)
  set(scene --fountain ${FOUNTAIN})
else()
  set(scene --scene ${SCENE})
endif()

foreach(build LINUX WINDOWS)
  set(out ${OUT}.${build}.zyk)
  file(REMOVE ${out})
  set(run)
  if(build STREQUAL "WINDOWS")
    set(run ${EMULATOR})
  endif()
  execute_process(COMMAND ${run} ${${build}_ZYKHOST} ${scene} ZYKExporter ${out} ${OBJECT}
    RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0 OR NOT stdout STREQUAL "" OR NOT stderr STREQUAL "")
    message(FATAL_ERROR "${${build}_ZYKHOST}: exit ${status}\nstdout: ${stdout}\n"
      "stderr: ${stderr}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.LINUX.zyk ${OUT}.WINDOWS.zyk
  RESULT_VARIABLE differ)
file(SIZE ${OUT}.LINUX.zyk linux_size)
file(SIZE ${OUT}.WINDOWS.zyk windows_size)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the Linux and Windows builds wrote different files: "
    "${OUT}.LINUX.zyk (${linux_size} bytes) and ${OUT}.WINDOWS.zyk (${windows_size} bytes)")
endif()
message("the same ${linux_size} bytes from both builds")
