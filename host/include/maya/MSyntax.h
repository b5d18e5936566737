#ifndef MAYA_MSYNTAX_H
#define MAYA_MSYNTAX_H

#include <maya/MTypes.h>

/// The syntax of a command. The stand-in parses no flags, so it holds nothing.
class MSyntax {};

#endif
