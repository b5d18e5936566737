#ifndef MAYA_MTYPES_H
#define MAYA_MTYPES_H

// Basic types and macros shared by the host API headers.

#include <cstddef>

/// The host API version the stand-in implements: its Windows build is one update later.
#if defined(_WIN32)
#define MAYA_API_VERSION 201201
#else
#define MAYA_API_VERSION 201200
#endif

/// Marks a plug-in's entry points and version text as exported.
#if defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

class MSyntax;

/// Makes a new command object; the host owns and deletes it.
typedef void* (*MCreatorFunction)();
/// Makes the syntax of a command.
typedef MSyntax (*MCreateSyntaxFunction)();

// The stand-in's implementation reaches the classes' private parts through this.
namespace zykhost {
namespace detail {
struct access;
}  // namespace detail
}  // namespace zykhost

#endif
