#ifndef MAYA_MPXCOMMAND_H
#define MAYA_MPXCOMMAND_H

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

/// Base class of a plug-in's command; the host calls doIt once per invocation.
class MPxCommand {
 public:
  MPxCommand();
  virtual ~MPxCommand();
  /// Runs the command; the base does nothing and returns kNotImplemented.
  virtual MStatus doIt(const MArgList& args);
  /// kNotImplemented in the base.
  virtual MStatus undoIt();
  /// kNotImplemented in the base.
  virtual MStatus redoIt();
  /// False in the base: the command goes on no undo queue.
  virtual bool isUndoable() const;
  /// False in the base.
  virtual bool hasSyntax() const;
};

#endif
