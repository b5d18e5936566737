# scripts/demo in a scratch folder: it asks install-deps for the build's packages alone (a
# dpkg-query first on the PATH records what is asked and says each is installed), builds
# only zykhost, the plug-in and zykinfo, and shows the fountain it exports.
#   -DSOURCE_DIR=...   the project
#   -DWORK_DIR=...     a scratch folder (emptied)
cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "demo_test.cmake: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/shims)
file(WRITE ${WORK_DIR}/shims/dpkg-query
  "#!/bin/sh\n# the last argument is the package\nfor p; do :; done\n"
  "echo \"$p\" >> '${WORK_DIR}/asked.txt'\nprintf 'install ok installed'\n")
file(CHMOD ${WORK_DIR}/shims/dpkg-query PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK_DIR}/shims:$ENV{PATH}"
    ZYK_DEMO_BUILD_DIR=${WORK_DIR}/release ${SOURCE_DIR}/scripts/demo
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/demo failed (${status}):\n${out}\n${err}")
endif()

file(STRINGS ${WORK_DIR}/asked.txt asked)
foreach(package cmake g++ libpng-dev)
  if(NOT package IN_LIST asked)
    message(FATAL_ERROR "install-deps --demo did not ask for ${package}: ${asked}")
  endif()
endforeach()
foreach(package clang blender g++-mingw-w64-x86-64-posix wine chromium nodejs python3-numpy
    paraview-dev)
  if(package IN_LIST asked)
    message(FATAL_ERROR "install-deps --demo asked for ${package}, which the demo needs not")
  endif()
endforeach()

file(GLOB programs RELATIVE ${WORK_DIR}/release/bin ${WORK_DIR}/release/bin/*)
list(SORT programs)
if(NOT programs STREQUAL "ZYKExporter.so;libzykhost_api.so;zykhost;zykinfo")
  message(FATAL_ERROR "the demo should build zykhost, the plug-in and zykinfo alone; it built:"
    " ${programs}")
endif()
foreach(made fountain.zyk fountain.png fountain.html fountain-frames.html frames/fountain.0001.zyk
    frames/fountain.0048.zyk)
  if(NOT EXISTS ${WORK_DIR}/${made})
    message(FATAL_ERROR "the demo made no ${WORK_DIR}/${made}:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "frames +1 to 48 \\(48 files\\)")
  message(FATAL_ERROR "the demo should show the 48 frames it exported:\n${out}")
endif()
if(NOT out MATCHES "particles +100000")
  message(FATAL_ERROR "the demo's header shows no 100000 particles:\n${out}")
endif()
