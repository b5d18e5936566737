// vtkZykReader: a ZYK file, or one frame of a sequence, as a VTK point cloud (ParaView's
// reader of .zyk files, through zykio's zyk_ifstream).
//
// FileName is one file or a pattern ("out.####.zyk", "out.%04d.zyk"). Each frame is a time
// step at frame / FramesPerSecond; a file's frame is its name's last number, so that
// ParaView's file series of out.0001.zyk, out.0002.zyk ... gets the same times. Only the
// frame asked for (UPDATE_TIME_STEP) is read. What the output holds: zyk_point_arrays.hpp.
// A damaged file or a missing frame is one error, zykio's message naming the file, and an
// empty output: the pipeline goes on.
#ifndef vtkZykReader_h
#define vtkZykReader_h

#include "ZykReaderModuleModule.h"  // the export macro

#include <vtkPolyDataAlgorithm.h>

#include <memory>

class ZYKREADERMODULE_EXPORT vtkZykReader : public vtkPolyDataAlgorithm {
 public:
  static vtkZykReader* New();
  vtkTypeMacro(vtkZykReader, vtkPolyDataAlgorithm)  // a macro that brings its own ';'
      void PrintSelf(ostream& os, vtkIndent indent) override;

  /// The file, or the pattern of a sequence.
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);

  /// Frames per second: a frame's time is frame / FramesPerSecond. Default 24.
  vtkSetClampMacro(FramesPerSecond, double, 1e-6, VTK_DOUBLE_MAX);
  vtkGetMacro(FramesPerSecond, double);

  /// Whether ParaView may offer this reader for the file: a name ending in .zyk.
  int CanReadFile(const char* name);

 protected:
  vtkZykReader();
  ~vtkZykReader() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputs,
                         vtkInformationVector* output) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputs,
                  vtkInformationVector* output) override;

 private:
  vtkZykReader(const vtkZykReader&) = delete;
  void operator=(const vtkZykReader&) = delete;

  char* FileName = nullptr;
  double FramesPerSecond = 24;
  struct frames_state;
  std::unique_ptr<frames_state> Frames;  // the frames of FileName, from RequestInformation
};

#endif
