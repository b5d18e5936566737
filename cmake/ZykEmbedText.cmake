# zyk_embed_text(<target> <input> <function>): compiles the text of <input> into <target> as
# `std::string_view <function>()` (namespace and all, e.g. zykinfo::viewer_page), declared by
# a header of the caller's own. The text is regenerated whenever <input> changes.
#
# Run as a script (cmake -DINPUT=.. -DOUTPUT=.. -DFUNCTION=.. -P ZykEmbedText.cmake), the
# same file writes the source: the bytes as an array, so that no compiler limit on the length
# of a string literal applies.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(REGEX MATCH "^(.*)::([^:]+)$" qualified "${FUNCTION}")
  set(namespace "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  get_filename_component(input_name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.new"
    "// Generated from ${input_name} by ZykEmbedText.cmake; do not edit.\n"
    "#include <string_view>\n\n"
    "namespace ${namespace} {\n"
    "namespace {\n"
    "const unsigned char text[${size} + 1] = {\n${bytes}0};\n"
    "}  // namespace\n\n"
    "std::string_view ${name}() {\n"
    "  return std::string_view(reinterpret_cast<const char*>(text), ${size});\n"
    "}\n\n"
    "}  // namespace ${namespace}\n")
  file(RENAME "${OUTPUT}.new" "${OUTPUT}")
  return()
endif()

include_guard(GLOBAL)
set(ZYK_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(zyk_embed_text target input function)
  get_filename_component(input "${input}" ABSOLUTE)
  get_filename_component(stem "${input}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${stem}_text.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}"
            "-DFUNCTION=${function}" -P "${ZYK_EMBED_TEXT_SCRIPT}"
    DEPENDS "${input}" "${ZYK_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${stem} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
