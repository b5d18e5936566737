# Runs the command line after "--" and checks its exit status and output.
#   -DEXPECT_EXIT=n            the exit status
#   -DEXPECT_STDOUT=text       text standard output must contain
#   -DEXPECT_STDERR=text       text standard error must contain
#   -DEXPECT_NO_STDOUT=ON      standard output must be empty
#   -DEXPECT_NO_STDERR=ON      standard error must be empty
#   -DEMULATOR=program;args    runs the command through it (Wine for a Windows build)
#   -DWORKING_DIRECTORY=dir    runs the command in that folder
set(command)
set(after_separator OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()

if(NOT WORKING_DIRECTORY)
  set(WORKING_DIRECTORY .)
endif()
execute_process(COMMAND ${EMULATOR} ${command} WORKING_DIRECTORY ${WORKING_DIRECTORY}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("exit status: ${status}\nstandard output:\n${out}\nstandard error:\n${err}")

if(NOT status STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "expected exit status ${EXPECT_EXIT}, got ${status}")
endif()
foreach(stream STDOUT STDERR)
  if(stream STREQUAL "STDOUT")
    set(text "${out}")
  else()
    set(text "${err}")
  endif()
  if(EXPECT_NO_${stream} AND NOT text STREQUAL "")
    message(FATAL_ERROR "expected no output on ${stream}")
  endif()
  if(DEFINED EXPECT_${stream})
    string(FIND "${text}" "${EXPECT_${stream}}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${stream} lacks: ${EXPECT_${stream}}")
    endif()
  endif()
endforeach()
