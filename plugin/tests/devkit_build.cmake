# A devkit build of the plug-in alone, then its install: configures the project against a
# stand-in devkit folder with the tools' and the tests' dependencies hidden (OpenVDB, libpng,
# GoogleTest, Google Benchmark: the plug-in needs none of them, and the configure line says
# what it left out), builds only the ZYKExporter target, checks that it needs OpenMaya
# and OpenMayaFX at load and not Foundation (which only the Windows build links), and
# installs it both whole and as the plugin component.
#   -DSOURCE_DIR=...     the project
#   -DWORK_DIR=...       a scratch folder (emptied)
#   -DHOST_HEADERS=...   a folder of maya/*.h headers for the stand-in devkit
#   -DGENERATOR=... -DCXX_COMPILER=... -DC_COMPILER=...
cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR WORK_DIR HOST_HEADERS GENERATOR CXX_COMPILER C_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "devkit_build.cmake: ${variable} is not set")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# The installed files below prefix, relative to it, sorted.
function(installed_files prefix result)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(devkit ${WORK_DIR}/devkit)
file(COPY ${HOST_HEADERS} DESTINATION ${devkit}/include)
file(MAKE_DIRECTORY ${devkit}/lib)
# Empty libraries under the devkit's names: a plug-in may leave its host symbols undefined.
file(WRITE ${WORK_DIR}/empty.c "")
foreach(library OpenMaya OpenMayaFX)
  run_step("making lib${library}.so" ${C_COMPILER} -shared -fPIC
    -Wl,-soname,lib${library}.so -o ${devkit}/lib/lib${library}.so ${WORK_DIR}/empty.c)
endforeach()

set(build ${WORK_DIR}/build)
run_step("configuring against the devkit"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DZYK_MAYA_DEVKIT=${devkit}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenVDB=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    # Every devkit library stays on the link, whether or not the linker drops unused ones.
    -DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-as-needed)
string(REGEX MATCHALL "-- Left out of this build: [^\n]*" left_out "${step_output}")
set(expected_left_out
  "-- Left out of this build: zykinfo --preview (libpng not found); zykconvert (OpenVDB not found); the ParaView plug-in (a devkit build)")
if(NOT left_out STREQUAL expected_left_out)
  message(FATAL_ERROR "the configure should say once what it left out:\n"
    "  ${expected_left_out}\nit said:\n${step_output}")
endif()
# zykconvert asked for (ON) is built or the configure fails: never left out silently.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/asked -G ${GENERATOR}
    -DZYK_MAYA_DEVKIT=${devkit} -DZYK_BUILD_ZYKCONVERT=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenVDB=ON
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "OpenVDB")
  message(FATAL_ERROR "ZYK_BUILD_ZYKCONVERT=ON without OpenVDB should fail to configure "
    "(${status}):\n${out}\n${err}")
endif()

run_step("building the plug-in alone"
  ${CMAKE_COMMAND} --build ${build} --target ZYKExporter --parallel 4)

set(plugin ${build}/bin/ZYKExporter.so)
execute_process(COMMAND readelf -d ${plugin} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${plugin} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" name "${entry}")
  list(APPEND needed ${name})
endforeach()
message("${plugin} needs: ${needed}")
foreach(library libOpenMaya.so libOpenMayaFX.so)
  if(NOT library IN_LIST needed)
    message(FATAL_ERROR "the plug-in does not link ${library}")
  endif()
endforeach()
if(needed MATCHES "Foundation")
  message(FATAL_ERROR "the plug-in links Foundation: ${needed}")
endif()

run_step("installing the whole build" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/all)
installed_files(${WORK_DIR}/all all)
foreach(expected plug-ins/ZYKExporter.so lib/libzykio.a include/zykio/zyk_ofstream.hpp
    lib/cmake/zykio/zykioConfig.cmake)
  if(NOT expected IN_LIST all)
    message(FATAL_ERROR "the install lacks ${expected}; it holds:\n${all}")
  endif()
endforeach()

run_step("installing the plugin component"
  ${CMAKE_COMMAND} --install ${build} --component plugin --prefix ${WORK_DIR}/plugin)
installed_files(${WORK_DIR}/plugin plugin)
if(NOT plugin STREQUAL "plug-ins/ZYKExporter.so")
  message(FATAL_ERROR "the plugin component should hold plug-ins/ZYKExporter.so alone, "
    "it holds:\n${plugin}")
endif()

run_step("checking the installed plug-in's exports"
  ${CMAKE_COMMAND} -DPLUGIN=${WORK_DIR}/plugin/plug-ins/ZYKExporter.so
    -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
message("installed: ${all}")
