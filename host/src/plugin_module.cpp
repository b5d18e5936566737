#include "objects.h"
#include "registry.h"

#include <zykhost/host_error.h>
#include <zykhost/plugin_module.h>

#include <dlfcn.h>

#include <cctype>
#include <cstring>

namespace zykhost {
namespace {

// The C++ names of the entry points, as the linker spells them.
constexpr const char* initialize_symbol = "_Z16initializePlugin7MObject";
constexpr const char* uninitialize_symbol = "_Z18uninitializePlugin7MObject";

/// True when text is exactly six decimal digits; reads at most seven bytes.
bool is_version_text(const char* text) {
  if (strnlen(text, 7) != 6) return false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

detail::plugin& record(const MObject& o) {
  return const_cast<detail::plugin&>(static_cast<const detail::plugin&>(*detail::access::get(o)));
}

}  // namespace

plugin_module::plugin_module(const std::string& path)
    : path_(path), plugin_(detail::access::make(std::make_shared<detail::plugin>(path))) {
  // A bare file name means the file in the current folder, not a search of the library path.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw host_error(path + ": cannot load the plug-in: " + (why ? why : "unknown error"));
  }
  try {
    const char* version = static_cast<const char*>(dlsym(handle_, "MApiVersion"));
    if (!version) throw host_error(path + ": not a plug-in: it has no MApiVersion");
    if (!is_version_text(version)) {
      throw host_error(path + ": MApiVersion is not a text of six decimal digits");
    }
    api_version_ = version;
    initialize_ = reinterpret_cast<entry_point>(dlsym(handle_, initialize_symbol));
    uninitialize_ = reinterpret_cast<entry_point>(dlsym(handle_, uninitialize_symbol));
    if (!initialize_) throw host_error(path + ": not a plug-in: it has no initializePlugin");
    if (!uninitialize_) throw host_error(path + ": not a plug-in: it has no uninitializePlugin");
  } catch (...) {
    dlclose(handle_);
    throw;
  }
}

plugin_module::~plugin_module() {
  if (initialized_) uninitialize();
  // Commands left behind would point into the closed file.
  detail::remove_commands_of(&record(plugin_));
  dlclose(handle_);
}

MStatus plugin_module::initialize() {
  detail::plugin& p = record(plugin_);
  p.initializing = true;
  const MStatus status = initialize_(plugin_);
  p.initializing = false;
  initialized_ = initialized_ || status;
  return status;
}

MStatus plugin_module::uninitialize() {
  initialized_ = false;
  return uninitialize_(plugin_);
}

std::string plugin_module::vendor() const {
  return record(plugin_).vendor;
}
std::string plugin_module::version() const {
  return record(plugin_).version;
}
std::string plugin_module::required_api_version() const {
  return record(plugin_).required_api_version;
}

}  // namespace zykhost
