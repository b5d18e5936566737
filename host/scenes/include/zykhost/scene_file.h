#ifndef ZYKHOST_SCENE_FILE_H
#define ZYKHOST_SCENE_FILE_H

#include <zykhost/scene.h>

#include <string>

namespace zykhost {

/// API type given to "locator" nodes of scene files.
constexpr int locator_api_type = 121;

/// Reads a scene file (JSON). A file that cannot be read, or is malformed anywhere, throws
/// host_error with one message naming the file, the place (line:column for JSON syntax
/// errors, else the path of the value such as nodes[0].children[1].attributes.position)
/// and what was expected. Nothing of a refused file is kept.
scene load_scene_file(const std::string& path);

/// Reads scene file text; file_name is used in messages.
scene parse_scene_text(const std::string& text, const std::string& file_name);

}  // namespace zykhost

#endif
