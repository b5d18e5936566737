# The Windows cross build's exports against the Linux build's (ZYK_LINUX_BUILD_DIR): one
# helper for the plug-in's tests (one file per scene) and the host's (zykhost --frames).
#
#   zyk_add_same_exports_test(<name> (-DFOUNTAIN=<count> | -DSCENE=<file.json>)
#                             [-DOBJECT=<name>] [-DFRAMES=A:B[:STEP]] [-DFPS=<rate>])
#     A test that runs the Linux build's zykhost and this build's (through Wine) with the
#     exporter on the same scene, into a folder each, and checks that the two folders hold
#     the same files, byte for byte. It reports itself skipped without the Linux build.
include_guard(GLOBAL)

set(ZYK_LINUX_BUILD_DIR "${PROJECT_SOURCE_DIR}/build/dev" CACHE PATH
  "A Linux build of this project, whose exports the Windows build's must equal")

function(zyk_add_same_exports_test name)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} ${ARGN}
      -DLINUX_ZYKHOST=${ZYK_LINUX_BUILD_DIR}/bin/zykhost
      -DWINDOWS_ZYKHOST=$<TARGET_FILE:zykhost>
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/${name}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/same_exports.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: no Linux build")
endfunction()
