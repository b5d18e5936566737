# Installs zykio from a build tree into a fresh prefix, then configures, builds and runs the
# consumer project against that prefix alone. Run with cmake -P and these variables:
#   ZYK_BUILD_DIR      the build tree of zykio (the folder with zykio's cmake_install.cmake)
#   ZYK_CONSUMER_DIR   the consumer's source folder
#   ZYK_WORK_DIR       scratch folder; emptied first, holds the prefix and the consumer build
#   ZYK_GENERATOR, ZYK_CXX_COMPILER, ZYK_BUILD_TYPE, ZYK_CXX_FLAGS, ZYK_LINKER_FLAGS
#                      passed on, so that the consumer is compiled like zykio was (sanitizers)
foreach(variable ZYK_BUILD_DIR ZYK_CONSUMER_DIR ZYK_WORK_DIR ZYK_GENERATOR ZYK_CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_and_build.cmake: ${variable} is not set")
  endif()
endforeach()

set(prefix ${ZYK_WORK_DIR}/prefix)
set(consumer_build ${ZYK_WORK_DIR}/consumer)
file(REMOVE_RECURSE ${ZYK_WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/ZykRunStep.cmake)

run_step("installing zykio into ${prefix}"
  ${CMAKE_COMMAND} --install ${ZYK_BUILD_DIR} --prefix ${prefix})
run_step("configuring the consumer"
  ${CMAKE_COMMAND} -S ${ZYK_CONSUMER_DIR} -B ${consumer_build} -G ${ZYK_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${ZYK_CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${ZYK_BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${ZYK_CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${ZYK_LINKER_FLAGS}")

# The package must come from the prefix, not from a build tree.
file(STRINGS ${consumer_build}/CMakeCache.txt found_at REGEX "^zykio_DIR:")
string(FIND "${found_at}" "${prefix}/" position)
if(NOT position GREATER 0)
  message(FATAL_ERROR "zykio was not found in ${prefix}: ${found_at}")
endif()

run_step("building the consumer" ${CMAKE_COMMAND} --build ${consumer_build})
run_step("running the consumer" ${consumer_build}/zykio_consumer ${consumer_build}/fast.zyk)
