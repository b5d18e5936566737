# What every target of the project is compiled with, as targets and functions rather than
# global flags:
#   zyk::warnings          INTERFACE target: the warning flags (errors with
#                          ZYK_WARNINGS_AS_ERRORS). Link it PRIVATE; for installed targets
#                          through $<BUILD_INTERFACE:zyk::warnings>.
#   ZYK_SANITIZERS         sanitizers for the whole build, e.g. address,undefined (empty: none)
#   ZYK_SANITIZER_OPTIMIZATION
#                          the optimization flag such a build adds after the build type's and
#                          the user's flags (default -O1: fast enough for the whole suite)
#   zyk_sanitizer_options(<compile-var> <link-var> <sanitizers>)
#                          the flags for a list of sanitizers, for targets that pick their own
#                          (the fuzzer); the whole-build setting uses the same flags.
include_guard(GLOBAL)

option(ZYK_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(ZYK_SANITIZERS "" CACHE STRING
    "Sanitizers for every target, as for -fsanitize= (e.g. address,undefined); empty: none")
set(ZYK_SANITIZER_OPTIMIZATION -O1 CACHE STRING
    "The optimization flag of a build with ZYK_SANITIZERS; empty: the build type's own")

add_library(zyk_warnings INTERFACE)
add_library(zyk::warnings ALIAS zyk_warnings)
if(MSVC)
  target_compile_options(zyk_warnings INTERFACE /W4 $<$<BOOL:${ZYK_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(zyk_warnings INTERFACE
    -Wall -Wextra -Wpedantic $<$<BOOL:${ZYK_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

function(zyk_sanitizer_options compile_var link_var sanitizers)
  set(${compile_var}
    -fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer PARENT_SCOPE)
  set(${link_var} -fsanitize=${sanitizers} PARENT_SCOPE)
endfunction()

# Sanitizers instrument every target of the build, and the plug-in and host libraries they
# load, so they are set for the whole build rather than target by target.
if(ZYK_SANITIZERS)
  zyk_sanitizer_options(zyk_sanitizer_compile_options zyk_sanitizer_link_options
    "${ZYK_SANITIZERS}")
  add_compile_options(${zyk_sanitizer_compile_options} ${ZYK_SANITIZER_OPTIMIZATION})
  add_link_options(${zyk_sanitizer_link_options})
endif()

# Headers of the project's own folders are included by their path from the source root
# ("tools/common/progress_line.hpp", "plugin/export_steps.hpp"), so that no two headers of
# the same name can be confused; a header of the same folder is included by its name alone.
add_library(zyk_source_tree INTERFACE)
add_library(zyk::source_tree ALIAS zyk_source_tree)
target_include_directories(zyk_source_tree INTERFACE ${PROJECT_SOURCE_DIR})
