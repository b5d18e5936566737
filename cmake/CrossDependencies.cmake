# The dependencies of a cross build (MinGW-w64), from Debian's packages:
#   zlib          libz-mingw-w64-dev, found by find_package(ZLIB) in the cross root (static);
#   Imath::Imath  the half type of libimath-dev, header-only: IMATH_HALF_NO_LOOKUP_TABLE makes
#                 the conversions inline, so no Imath library is linked;
#   nlohmann_json::nlohmann_json  header-only, from nlohmann-json3-dev;
#   GTest::gtest, GTest::gmock, GTest::gtest_main  built from the googletest package's sources.
# The headers of the build machine stay off the include path: each header-only library is
# reached through a folder of its own in the build tree that holds only a link to it.
find_package(ZLIB REQUIRED)

set(zyk_cross_include ${PROJECT_BINARY_DIR}/cross-include)

# zyk_cross_header_library(TARGET HEADER_DIR [DEFINITIONS...])
#   An imported header-only target whose includes find HEADER_DIR by its folder name.
function(zyk_cross_header_library target header_dir)
  if(NOT IS_DIRECTORY ${header_dir})
    message(FATAL_ERROR "${header_dir} is missing: install the Debian package that holds it "
      "(scripts/install-deps)")
  endif()
  get_filename_component(name ${header_dir} NAME)
  set(root ${zyk_cross_include}/${target})
  string(REPLACE "::" "_" root ${root})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${header_dir} ${root}/${name} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${root})
  target_compile_definitions(${target} INTERFACE ${ARGN})
endfunction()

zyk_cross_header_library(Imath::Imath /usr/include/Imath IMATH_HALF_NO_LOOKUP_TABLE)
zyk_cross_header_library(nlohmann_json::nlohmann_json /usr/include/nlohmann)

if(ZYK_BUILD_TESTS)
  set(ZYK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${ZYK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ZYK_GOOGLETEST_SOURCE}: install the Debian "
      "package googletest (scripts/install-deps)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${ZYK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
