# Exports a scene file with zykhost, then dumps the file with zykinfo and
# compares the records with the expected CSV, line for line.
#   -DZYKHOST=... -DZYKINFO=... -DSCENE=... -DOBJECT=... -DOUT=... -DEXPECTED=...
#   [-DEMULATOR=program;args]  runs both programs through it (Wine for a Windows build)
execute_process(COMMAND ${EMULATOR} ${ZYKHOST} --scene ${SCENE} ZYKExporter ${OUT} ${OBJECT}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "zykhost: exit ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
execute_process(COMMAND ${EMULATOR} ${ZYKINFO} --dump ${OUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zykinfo --dump: exit ${status}: ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT dump STREQUAL expected)
  message(FATAL_ERROR "records differ.\nexpected:\n${expected}\ngot:\n${dump}")
endif()
