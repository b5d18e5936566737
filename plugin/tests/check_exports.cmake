# Checks that PLUGIN exports exactly the host's entry points and MApiVersion.
#   cmake -DPLUGIN=file [-DOBJDUMP=tool] -P check_exports.cmake
# A Linux shared object: its dynamic symbol table (nm -D) holds the C++ names of the entry
# points. A Windows plug-in library (OBJDUMP given): its export table (objdump -p) holds the
# plain names.
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${PLUGIN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${PLUGIN}: ${err}")
  endif()
  # The names follow "[Ordinal/Name Pointer] Table", one "[ n] name" line each, up to a
  # blank line.
  string(FIND "${out}" "[Ordinal/Name Pointer] Table" at)
  set(symbols)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${out}" ${at} -1 table)
    string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" symbol "${entry}")
      list(APPEND symbols "${symbol}")
    endforeach()
  endif()
  set(expected MApiVersion initializePlugin uninitializePlugin)
else()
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
  set(expected MApiVersion _Z16initializePlugin7MObject _Z18uninitializePlugin7MObject)
endif()
list(SORT symbols)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${PLUGIN} exports:\n${out}\nexpected exactly: ${expected}")
endif()
message("exports: ${symbols}")
