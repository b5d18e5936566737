# run_step(what command...): runs the command in a cmake -P script, its output shown as it
# comes, and stops the script with "<what> failed (<status>)" when it does not succeed.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})")
  endif()
endfunction()
