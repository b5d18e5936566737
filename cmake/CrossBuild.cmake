# A cross build for Windows (MinGW-w64, cmake/mingw-w64-x86_64.cmake): the built programs
# run under Wine, and the dependencies come from Debian's packages.
#
# Wine: CMAKE_CROSSCOMPILING_EMULATOR is <build>/wine-run, which runs a program in the
# build's own Wine prefix (<build>/wine), made on first use. Set before any target, so that
# every program, test and test discovery goes through it.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZYK_WINE wine)
  if(NOT ZYK_WINE)
    message(FATAL_ERROR "The Windows build runs its programs under Wine: install the Debian "
      "packages wine and wine64 (scripts/install-deps)")
  endif()
  set(ZYK_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# The dependencies, from Debian's packages:
#   zlib          libz-mingw-w64-dev, found by find_package(ZLIB) in the cross root (static);
#   Imath::Imath  the half type of libimath-dev, header-only: IMATH_HALF_NO_LOOKUP_TABLE makes
#                 the conversions inline, so no Imath library is linked;
#   nlohmann_json::nlohmann_json  header-only, from nlohmann-json3-dev;
#   GTest::gtest, GTest::gmock, GTest::gtest_main  built from the googletest package's sources.
# The header-only libraries and GoogleTest's sources are the build machine's, found by the
# normal search outside the cross root. The headers of the build machine stay off the include
# path: each header-only library is reached through a folder of its own in the build tree
# that holds only a link to it.
find_package(ZLIB REQUIRED)

set(zyk_cross_include ${PROJECT_BINARY_DIR}/cross-include)

# zyk_cross_header_library(TARGET FOLDER/HEADER [DEFINITIONS...])
#   An imported header-only target for the build machine's FOLDER/HEADER, whose includes find
#   FOLDER by its name (and nothing else of the build machine's include folder).
function(zyk_cross_header_library target header)
  get_filename_component(name ${header} DIRECTORY)
  string(TOUPPER "ZYK_${name}_INCLUDE_DIR" include_dir)
  find_path(${include_dir} ${header} NO_CMAKE_FIND_ROOT_PATH
    DOC "The build machine's include folder that holds ${header}")
  if(NOT ${include_dir})
    message(FATAL_ERROR "${header} is missing: install the Debian package that holds it "
      "(scripts/install-deps)")
  endif()
  string(REPLACE "::" "_" root ${zyk_cross_include}/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${${include_dir}}/${name} ${root}/${name} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${root})
  target_compile_definitions(${target} INTERFACE ${ARGN})
endfunction()

zyk_cross_header_library(Imath::Imath Imath/half.h IMATH_HALF_NO_LOOKUP_TABLE)
zyk_cross_header_library(nlohmann_json::nlohmann_json nlohmann/json.hpp)

if(ZYK_BUILD_TESTS)
  # The googletest package's sources: <prefix>/src/googletest.
  find_path(ZYK_GOOGLETEST_SOURCE googletest/CMakeLists.txt PATH_SUFFIXES src/googletest
    NO_CMAKE_FIND_ROOT_PATH DOC "GoogleTest's sources")
  if(NOT EXISTS ${ZYK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ZYK_GOOGLETEST_SOURCE}: install the Debian "
      "package googletest (scripts/install-deps)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${ZYK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
