# Configures this source tree again with ZYK_WITH_ISAL=OFF (zykio and its tests only), builds
# the tests of the write options and of the reader and runs them: fast compression is then
# zlib level 1, every body is inflated by zlib, and the build and its tests must still pass.
# Run with cmake -P and these variables:
#   ZYK_SOURCE_DIR, ZYK_WORK_DIR (emptied first), ZYK_GENERATOR, ZYK_CXX_COMPILER
foreach(variable ZYK_SOURCE_DIR ZYK_WORK_DIR ZYK_GENERATOR ZYK_CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build_without_isal.cmake: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${ZYK_WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZykRunStep.cmake)

run_step("configuring without ISA-L"
  ${CMAKE_COMMAND} -S ${ZYK_SOURCE_DIR} -B ${ZYK_WORK_DIR} -G ${ZYK_GENERATOR}
    -DCMAKE_CXX_COMPILER=${ZYK_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DZYK_WITH_ISAL=OFF -DZYK_BUILD_TOOLS=OFF -DZYK_BUILD_BENCHMARKS=OFF -DZYK_INSTALL=OFF
    -DZYK_WARNINGS_AS_ERRORS=ON)
run_step("building without ISA-L" ${CMAKE_COMMAND} --build ${ZYK_WORK_DIR}
  --target zykio_ofstream_fast_tests zykio_ofstream_parallel_tests zykio_ofstream_tests
  zykio_ifstream_tests zykio_ifstream_roads_tests)
foreach(test zykio_ofstream_fast_tests zykio_ofstream_parallel_tests zykio_ofstream_tests
    zykio_ifstream_tests zykio_ifstream_roads_tests)
  run_step("${test} without ISA-L" ${ZYK_WORK_DIR}/bin/${test} --gtest_brief=1)
endforeach()
