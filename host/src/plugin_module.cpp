#include "objects.h"
#include "registry.h"

#include <zykhost/host_error.h>
#include <zykhost/plugin_module.h>

#if defined(_WIN32)
#include <windows.h>

#include "common/windows_error_text.hpp"
#else
#include <dlfcn.h>
#endif

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace zykhost {
namespace {

#if defined(_WIN32)
// On Windows the entry points are exported by their plain names.
constexpr const char* initialize_symbol = "initializePlugin";
constexpr const char* uninitialize_symbol = "uninitializePlugin";

/// The system's text for the last error.
std::string last_error_text() {
  return zykcommon::windows_error_text(GetLastError());
}

/// Loads the library file; a bare file name is the file in the current folder. The library's
/// own dependencies are looked for beside it first, as for a program.
void* open_library(const std::string& path, std::string& why) {
  const std::string file = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
  std::vector<char> full(MAX_PATH);
  DWORD n = GetFullPathNameA(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameA(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) {
    why = last_error_text();
    return nullptr;
  }
  HMODULE module = LoadLibraryExA(full.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) why = last_error_text();
  return reinterpret_cast<void*>(module);
}

void* find_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close_library(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}
#else
// The C++ names of the entry points, as the linker spells them.
constexpr const char* initialize_symbol = "_Z16initializePlugin7MObject";
constexpr const char* uninitialize_symbol = "_Z18uninitializePlugin7MObject";

/// Loads the library file; a bare file name is the file in the current folder, not a search
/// of the library path.
void* open_library(const std::string& path, std::string& why) {
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* text = dlerror();
    why = text ? text : "unknown error";
  }
  return library;
}

void* find_symbol(void* library, const char* name) {
  return dlsym(library, name);
}

void close_library(void* library) {
  dlclose(library);
}
#endif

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
  std::string why;
  handle_ = open_library(path, why);
  if (!handle_) throw host_error(path + ": cannot load the plug-in: " + why);
  try {
    const char* version = static_cast<const char*>(find_symbol(handle_, "MApiVersion"));
    if (!version) throw host_error(path + ": not a plug-in: it has no MApiVersion");
    if (!is_version_text(version)) {
      throw host_error(path + ": MApiVersion is not a text of six decimal digits");
    }
    api_version_ = version;
    initialize_ = reinterpret_cast<entry_point>(find_symbol(handle_, initialize_symbol));
    uninitialize_ = reinterpret_cast<entry_point>(find_symbol(handle_, uninitialize_symbol));
    if (!initialize_) throw host_error(path + ": not a plug-in: it has no initializePlugin");
    if (!uninitialize_) throw host_error(path + ": not a plug-in: it has no uninitializePlugin");
  } catch (...) {
    close_library(handle_);
    throw;
  }
}

plugin_module::~plugin_module() {
  if (initialized_) uninitialize();
  // Commands left behind would point into the closed file.
  detail::remove_commands_of(&record(plugin_));
  close_library(handle_);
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
