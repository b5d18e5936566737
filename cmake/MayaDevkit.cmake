# Builds the plug-in against a real Maya devkit in ZYK_MAYA_DEVKIT (a folder holding
# include/maya/MFn.h and the host's libraries in lib/): the devkit's libraries as imported
# targets, gathered with the devkit's defines in ZYK::MayaAPI. The stand-in host and zykhost
# are not built then.
#   Linux:   lib/libOpenMaya.so and lib/libOpenMayaFX.so (Maya::OpenMaya, Maya::OpenMayaFX)
#   Windows: lib/OpenMaya.lib, lib/OpenMayaFX.lib and lib/Foundation.lib, the import
#            libraries of the host's DLLs (Maya::Foundation too), with Microsoft's compiler
if(WIN32)
  set(maya_libraries OpenMaya OpenMayaFX Foundation)
  set(maya_library_file "<name>.lib")
  set(maya_definitions _BOOL NT_PLUGIN REQUIRE_IOSTREAM)
else()
  set(maya_libraries OpenMaya OpenMayaFX)
  set(maya_library_file "lib<name>.so")
  set(maya_definitions _BOOL LINUX REQUIRE_IOSTREAM)
endif()

set(maya_files include/maya/MFn.h)
foreach(library IN LISTS maya_libraries)
  string(REPLACE "<name>" ${library} file ${maya_library_file})
  list(APPEND maya_files lib/${file})
endforeach()
foreach(required IN LISTS maya_files)
  if(NOT EXISTS ${ZYK_MAYA_DEVKIT}/${required})
    message(FATAL_ERROR "ZYK_MAYA_DEVKIT=${ZYK_MAYA_DEVKIT} is not a Maya devkit: "
      "${required} is missing there")
  endif()
endforeach()

foreach(library IN LISTS maya_libraries)
  string(REPLACE "<name>" ${library} file ${maya_library_file})
  # On Windows the .lib is what the link needs; the DLLs are the host's own.
  if(WIN32)
    add_library(Maya::${library} UNKNOWN IMPORTED)
  else()
    add_library(Maya::${library} SHARED IMPORTED)
  endif()
  set_target_properties(Maya::${library} PROPERTIES
    IMPORTED_LOCATION ${ZYK_MAYA_DEVKIT}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${ZYK_MAYA_DEVKIT}/include)
endforeach()

add_library(ZYK::MayaAPI INTERFACE IMPORTED)
target_compile_definitions(ZYK::MayaAPI INTERFACE ${maya_definitions})
list(TRANSFORM maya_libraries PREPEND Maya:: OUTPUT_VARIABLE maya_targets)
target_link_libraries(ZYK::MayaAPI INTERFACE ${maya_targets})
message(STATUS "Building the plug-in against the Maya devkit in ${ZYK_MAYA_DEVKIT}")
