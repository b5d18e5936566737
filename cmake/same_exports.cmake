# Exports one scene with the Linux build's zykhost and with the Windows build's, each into a
# folder of its own, and checks that the two folders hold the same files, byte for byte.
#   -DLINUX_ZYKHOST=... -DWINDOWS_ZYKHOST=... -DEMULATOR=... (runs the Windows zykhost)
#   -DSCENE=file.json or -DFOUNTAIN=count, -DOBJECT=name (default nParticle1)
#   -DFRAMES=A:B[:STEP] [-DFPS=rate]: one file per frame, through zykhost --frames
#   -DOUT=the folder that holds the two builds' folders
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
if(DEFINED FPS)
  list(APPEND scene --fps ${FPS})
endif()
if(NOT DEFINED OBJECT)
  set(OBJECT nParticle1)
endif()
set(file out.zyk)
if(DEFINED FRAMES)
  list(APPEND scene --frames ${FRAMES})
  set(file "f.#####.zyk")
endif()

foreach(build LINUX WINDOWS)
  set(dir ${OUT}/${build})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(run)
  if(build STREQUAL "WINDOWS")
    set(run ${EMULATOR})
  endif()
  execute_process(COMMAND ${run} ${${build}_ZYKHOST} ${scene} ZYKExporter ${dir}/${file} ${OBJECT}
    RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0 OR NOT stdout STREQUAL "" OR NOT stderr STREQUAL "")
    message(FATAL_ERROR "${${build}_ZYKHOST}: exit ${status}\nstdout: ${stdout}\n"
      "stderr: ${stderr}")
  endif()
  file(GLOB ${build}_files RELATIVE ${dir} ${dir}/*)
  list(SORT ${build}_files)
endforeach()

if(NOT LINUX_files)
  message(FATAL_ERROR "the Linux build wrote nothing in ${OUT}/LINUX")
endif()
if(NOT LINUX_files STREQUAL WINDOWS_files)
  message(FATAL_ERROR "the two builds wrote different files: Linux ${LINUX_files}, Windows "
    "${WINDOWS_files}")
endif()
set(bytes 0)
foreach(name IN LISTS LINUX_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/LINUX/${name}
      ${OUT}/WINDOWS/${name}
    RESULT_VARIABLE differ)
  file(SIZE ${OUT}/LINUX/${name} size)
  file(SIZE ${OUT}/WINDOWS/${name} windows_size)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the Linux and Windows builds wrote different files: ${name} "
      "(${size} and ${windows_size} bytes)")
  endif()
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
list(LENGTH LINUX_files count)
message("the same bytes from both builds: ${count} files, ${bytes} bytes")
