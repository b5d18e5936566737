# Builds the plug-in against a real Maya devkit in ZYK_MAYA_DEVKIT (a folder holding
# include/maya/MFn.h and lib/libOpenMaya.so): the devkit's libraries as imported targets
# Maya::OpenMaya, Maya::OpenMayaFX and Maya::Foundation, gathered with the devkit's defines
# in ZYK::MayaAPI. The stand-in host and zykhost are not built then.
foreach(required include/maya/MFn.h lib/libOpenMaya.so lib/libOpenMayaFX.so lib/libFoundation.so)
  if(NOT EXISTS ${ZYK_MAYA_DEVKIT}/${required})
    message(FATAL_ERROR "ZYK_MAYA_DEVKIT=${ZYK_MAYA_DEVKIT} is not a Maya devkit: "
      "${required} is missing there")
  endif()
endforeach()

foreach(library Foundation OpenMaya OpenMayaFX)
  add_library(Maya::${library} SHARED IMPORTED)
  set_target_properties(Maya::${library} PROPERTIES
    IMPORTED_LOCATION ${ZYK_MAYA_DEVKIT}/lib/lib${library}.so
    INTERFACE_INCLUDE_DIRECTORIES ${ZYK_MAYA_DEVKIT}/include)
endforeach()

add_library(ZYK::MayaAPI INTERFACE IMPORTED)
target_compile_definitions(ZYK::MayaAPI INTERFACE _BOOL LINUX REQUIRE_IOSTREAM)
target_link_libraries(ZYK::MayaAPI INTERFACE Maya::OpenMaya Maya::OpenMayaFX Maya::Foundation)
message(STATUS "Building the plug-in against the Maya devkit in ${ZYK_MAYA_DEVKIT}")
