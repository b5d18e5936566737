# Builds the plug-in the way a devkit build does, against a devkit-shaped folder made here
# (the stand-in's headers, empty libOpenMaya.so and libOpenMayaFX.so and no Foundation), and
# checks that the plug-in needs OpenMaya and OpenMayaFX at load and not Foundation, which only
# the Windows build links.
#   -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=... -DCXX_COMPILER=...
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "devkit_build.cmake: ${variable} is not set")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
endfunction()

set(devkit ${WORK_DIR}/devkit)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${devkit}/include ${devkit}/lib)
file(COPY ${SOURCE_DIR}/host/include/maya DESTINATION ${devkit}/include)
file(WRITE ${WORK_DIR}/empty.c "")
foreach(library OpenMaya OpenMayaFX)
  run_step("making lib${library}.so" ${C_COMPILER} -shared -fPIC
    -Wl,-soname,lib${library}.so -o ${devkit}/lib/lib${library}.so ${WORK_DIR}/empty.c)
endforeach()

run_step("configuring against ${devkit}"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release -DZYK_MAYA_DEVKIT=${devkit}
    # The empty libraries define nothing: keep them on the link all the same.
    -DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-as-needed
    -DZYK_BUILD_TESTS=OFF -DZYK_BUILD_TOOLS=OFF -DZYK_BUILD_BENCHMARKS=OFF)
run_step("building the plug-in" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ZYKExporter)

set(plugin ${WORK_DIR}/build/bin/ZYKExporter.so)
execute_process(COMMAND readelf -d ${plugin} RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
if(NOT result EQUAL 0)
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
foreach(name IN LISTS needed)
  if(name MATCHES "Foundation")
    message(FATAL_ERROR "the plug-in links ${name}")
  endif()
endforeach()
