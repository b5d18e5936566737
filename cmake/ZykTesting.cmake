# Test helpers shared by every folder's tests.
#
#   zyk_add_gtest(<name> SOURCES <file>...
#                 [LIBRARIES <target>...] [DEFINITIONS <name=value>...] [DEPENDS <target>...]
#                 [LABEL <label>] [PROPERTIES <property> <value>...])
#     A GoogleTest binary (gtest, gmock and gtest_main linked, plus LIBRARIES) whose tests
#     CTest discovers. Every test gets ZYK_TEST_TMP, a scratch folder in the build tree;
#     PROPERTIES are further test properties for the discovered tests. DEPENDS: targets to
#     build first (files the test runs, such as the plug-in). LABEL: the CTest label of every
#     test of the binary; the target zyk_tests_<label> builds the binaries of a label (the
#     tsan preset builds and runs the label threads: the tests of the worker threads).
#     Further settings go on the target <name> as usual.
#
#   zyk_add_nested_build_test(<name> COMMAND <program> <args>...)
#     A test that configures and builds a project of its own (the installed package's
#     consumer, a devkit build). Labelled nested_build, so that a suite can leave it out, and
#     run one at a time, so that two nested builds do not share the machine's cores.
#
#   zyk_add_command_test(<name> EXIT <n> [STDOUT <text>] [STDERR <text>]
#                        [NO_STDOUT] [NO_STDERR] [WORKING_DIRECTORY <dir>]
#                        COMMAND <program> <args>...)
#     Runs a built program and checks its exit status and output: STDOUT/STDERR are texts
#     the output must contain; NO_STDOUT/NO_STDERR, that it is empty. In a cross build the
#     program runs through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
include_guard(GLOBAL)

include(GoogleTest)

function(zyk_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TEST_PREFIX"
    "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "zyk_add_gtest(${name}): no SOURCES")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zyk_add_gtest(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_compile_features(${name} PRIVATE cxx_std_17)
  target_link_libraries(${name} PRIVATE
    ${arg_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main zyk::warnings)
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  set(label_property)
  if(arg_LABEL)
    # One label: gtest_discover_tests hands its PROPERTIES on as a flat list, so a list value
    # would not survive.
    set(label_property LABELS ${arg_LABEL})
    if(NOT TARGET zyk_tests_${arg_LABEL})
      add_custom_target(zyk_tests_${arg_LABEL})
    endif()
    add_dependencies(zyk_tests_${arg_LABEL} ${name})
  endif()
  # Each program's tests write under a folder of its own, so that two programs built from the
  # same test sources (TEST_PREFIX tells their tests apart) never share a file.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${arg_TEST_PREFIX}"
    PROPERTIES ENVIRONMENT "ZYK_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${name}"
      ${label_property} ${arg_PROPERTIES})
endfunction()

function(zyk_add_nested_build_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
  if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zyk_add_nested_build_test(${name}): give COMMAND alone")
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS nested_build RESOURCE_LOCK nested_build)
endfunction()

function(zyk_add_command_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_STDOUT;NO_STDERR"
    "EXIT;STDOUT;STDERR;WORKING_DIRECTORY" "COMMAND")
  if(NOT DEFINED arg_EXIT OR NOT arg_COMMAND)
    message(FATAL_ERROR "zyk_add_command_test(${name}): give EXIT and COMMAND")
  endif()
  set(checks -DEXPECT_EXIT=${arg_EXIT})
  foreach(stream STDOUT STDERR)
    if(DEFINED arg_${stream})
      list(APPEND checks "-DEXPECT_${stream}=${arg_${stream}}")
    endif()
    if(arg_NO_${stream})
      list(APPEND checks -DEXPECT_NO_${stream}=ON)
    endif()
  endforeach()
  if(arg_WORKING_DIRECTORY)
    list(APPEND checks -DWORKING_DIRECTORY=${arg_WORKING_DIRECTORY})
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND checks -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${checks}
    -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_command.cmake -- ${arg_COMMAND})
endfunction()
