# Exports frames of the fountain with the Linux build and with the Windows build, through
# zykhost --frames and the plug-in beside each zykhost, and checks that each frame's two
# files are byte for byte the same.
#   -DLINUX_ZYKHOST=... -DWINDOWS_ZYKHOST=... -DEMULATOR=... (runs the Windows zykhost)
#   -DFOUNTAIN=count -DFRAMES=A:B[:STEP] [-DFPS=rate] -DOUT=prefix of the output files
# Without the Linux build's zykhost the comparison cannot run: it says so and stops with
# "SKIPPED" in its output.
if(NOT EXISTS ${LINUX_ZYKHOST})
  message("SKIPPED: no Linux build's zykhost at ${LINUX_ZYKHOST} (build the dev preset first)")
  return()
endif()
set(time --frames ${FRAMES})
if(DEFINED FPS)
  list(APPEND time --fps ${FPS})
endif()

foreach(build LINUX WINDOWS)
  file(GLOB old ${OUT}.${build}.*.zyk)
  if(old)
    file(REMOVE ${old})
  endif()
  set(run)
  if(build STREQUAL "WINDOWS")
    set(run ${EMULATOR})
  endif()
  execute_process(COMMAND ${run} ${${build}_ZYKHOST} --fountain ${FOUNTAIN} ${time}
      ZYKExporter "${OUT}.${build}.#####.zyk" nParticle1
    RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0 OR NOT stdout STREQUAL "" OR NOT stderr STREQUAL "")
    message(FATAL_ERROR "${${build}_ZYKHOST}: exit ${status}\nstdout: ${stdout}\n"
      "stderr: ${stderr}")
  endif()
endforeach()

file(GLOB linux_files ${OUT}.LINUX.*.zyk)
list(LENGTH linux_files frame_count)
if(frame_count EQUAL 0)
  message(FATAL_ERROR "the Linux build wrote no frame at ${OUT}.LINUX.#####.zyk")
endif()
foreach(linux_file IN LISTS linux_files)
  string(REPLACE "${OUT}.LINUX." "${OUT}.WINDOWS." windows_file ${linux_file})
  if(NOT EXISTS ${windows_file})
    message(FATAL_ERROR "the Windows build wrote no ${windows_file}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${linux_file} ${windows_file}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the Linux and Windows builds wrote different files: ${linux_file} "
      "and ${windows_file}")
  endif()
endforeach()
file(GLOB windows_files ${OUT}.WINDOWS.*.zyk)
list(LENGTH windows_files windows_count)
if(NOT windows_count EQUAL frame_count)
  message(FATAL_ERROR "the Linux build wrote ${frame_count} frames, the Windows build "
    "${windows_count}")
endif()
message("the same bytes from both builds at each of ${frame_count} frames")
