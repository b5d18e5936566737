# Runs zykhost and checks its exit status and that standard error is exactly
# one expected line, with nothing on standard output.
#   -DZYKHOST=... -DSCENE=... -DOBJECT=... -DOUT=... -DEXIT=... -DLINE=...
#   [-DEMULATOR=program;args]  runs zykhost through it (Wine for a Windows build)
execute_process(COMMAND ${EMULATOR} ${ZYKHOST} --scene ${SCENE} ZYKExporter ${OUT} ${OBJECT}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL EXIT OR NOT out STREQUAL "" OR NOT err STREQUAL "${LINE}\n")
  message(FATAL_ERROR "expected exit ${EXIT} and the line\n${LINE}\n"
    "got exit ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
if(EXISTS ${OUT})
  message(FATAL_ERROR "${OUT} was created")
endif()
