# Checks that PLUGIN's dynamic symbol table defines exactly the host's entry points and
# MApiVersion.
execute_process(COMMAND nm -D --defined-only ${PLUGIN}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLUGIN}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(symbols)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F ]* [A-Za-z] " "" symbol "${line}")
  list(APPEND symbols "${symbol}")
endforeach()
list(SORT symbols)
set(expected MApiVersion _Z16initializePlugin7MObject _Z18uninitializePlugin7MObject)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${PLUGIN} exports:\n${out}\nexpected exactly: ${expected}")
endif()
message("exports: ${symbols}")
