# Builds the plug-in against a real Maya devkit in ZYK_MAYA_DEVKIT (a folder holding
# include/maya/MFn.h and lib/libOpenMaya.so), through the imported target ZYK::MayaAPI.
# The stand-in host and zykhost are not built then.
set(maya_include ${ZYK_MAYA_DEVKIT}/include)
set(maya_lib ${ZYK_MAYA_DEVKIT}/lib)
foreach(required include/maya/MFn.h lib/libOpenMaya.so lib/libOpenMayaFX.so lib/libFoundation.so)
  if(NOT EXISTS ${ZYK_MAYA_DEVKIT}/${required})
    message(FATAL_ERROR "ZYK_MAYA_DEVKIT=${ZYK_MAYA_DEVKIT} is not a Maya devkit: "
      "${required} is missing there")
  endif()
endforeach()

add_library(ZYK::MayaAPI INTERFACE IMPORTED)
target_include_directories(ZYK::MayaAPI INTERFACE ${maya_include})
target_compile_definitions(ZYK::MayaAPI INTERFACE _BOOL LINUX REQUIRE_IOSTREAM)
target_link_libraries(ZYK::MayaAPI INTERFACE
  ${maya_lib}/libOpenMaya.so ${maya_lib}/libOpenMayaFX.so ${maya_lib}/libFoundation.so)
message(STATUS "Building the plug-in against the Maya devkit in ${ZYK_MAYA_DEVKIT}")
