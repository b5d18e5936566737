/*
 * Serves the pipeline's two passes. The information pass turns the file name into a frame list and
 * publishes frame times; the data pass maps the requested time back to a frame and reads that one
 * file into the output. Both share Frames, which the information pass rebuilds whenever a name is
 * set and the data pass builds only if it is absent. A failed read is reported through
 * vtkErrorMacro, yet the pass still returns 1.
 */
#include "vtkZykReader.h"

#include "zyk_frames.hpp"
#include "zyk_point_arrays.hpp"

#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkZykReader);

// Defined here because the header only declares it; unique_ptr needs the complete type wherever it
// destroys the object, so the destructor stays in this file too.
struct vtkZykReader::frames_state {
  explicit frames_state(const std::string& name) : frames(name) {}
  zykparaview::zyk_frames frames;
};

vtkZykReader::vtkZykReader() {
  SetNumberOfInputPorts(0);
}

vtkZykReader::~vtkZykReader() {
  // Frees the string copy that the vtkSetStringMacro setter allocated.
  SetFileName(nullptr);
}

void vtkZykReader::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  os << indent << "FileName: " << (FileName ? FileName : "(none)") << "\n";
  os << indent << "FramesPerSecond: " << FramesPerSecond << "\n";
}

int vtkZykReader::CanReadFile(const char* name) {
  const std::string text = name ? name : "";
  // The match is case-sensitive, and a bare ".zyk" is refused because the size must exceed 4.
  return text.size() > 4 && text.compare(text.size() - 4, 4, ".zyk") == 0 ? 1 : 0;
}

int vtkZykReader::RequestInformation(vtkInformation*, vtkInformationVector**,
                                     vtkInformationVector* output) {
  vtkInformation* info = output->GetInformationObject(0);
  // Old times go first, so the early returns below cannot leave another file's steps behind.
  info->Remove(vtkStreamingDemandDrivenPipeline::TIME_STEPS());
  info->Remove(vtkStreamingDemandDrivenPipeline::TIME_RANGE());
  if (FileName == nullptr) {
    Frames.reset();
    return 1;
  }
  // Lists a sequence's folder; the files themselves are opened by RequestData only.
  Frames = std::make_unique<frames_state>(FileName);
  const std::vector<std::int64_t>& frames = Frames->frames.frames();
  if (frames.empty()) return 1;
  std::vector<double> times;
  times.reserve(frames.size());
  for (const std::int64_t frame : frames) {
    // At 24 frames per second, frame 12 gets time 0.5.
    times.push_back(static_cast<double>(frame) / FramesPerSecond);
  }
  info->Set(vtkStreamingDemandDrivenPipeline::TIME_STEPS(), times.data(),
            static_cast<int>(times.size()));
  const double range[2] = {times.front(), times.back()};
  info->Set(vtkStreamingDemandDrivenPipeline::TIME_RANGE(), range, 2);
  return 1;
}

int vtkZykReader::RequestData(vtkInformation*, vtkInformationVector**,
                              vtkInformationVector* output) {
  vtkInformation* info = output->GetInformationObject(0);
  vtkPolyData* points = vtkPolyData::GetData(info);
  points->Initialize();
  if (FileName == nullptr) {
    vtkErrorMacro(<< "no file name is set");
    return 1;
  }
  if (!Frames) Frames = std::make_unique<frames_state>(FileName);

  std::optional<std::int64_t> frame;
  if (info->Has(vtkStreamingDemandDrivenPipeline::UPDATE_TIME_STEP())) {
    frame = Frames->frames.frame_at(info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_TIME_STEP()),
                                    FramesPerSecond);
  } else if (!Frames->frames.frames().empty()) {
    frame = Frames->frames.frames().front();
  }
  try {
    // path() throws for a missing frame, so it must stay inside the try.
    zykparaview::read_points(Frames->frames.path(frame), points);
  } catch (const std::exception& e) {
    // One error, in zykio's words (they name the file); the output stays empty, so that
    // the pipeline goes on, at the other frames too.
    points->Initialize();
    vtkErrorMacro(<< e.what());
    return 1;
  }
  if (frame) {
    // Stamps the frame's own time, not the requested one: at 24 per second, a request for 0.51
    // shows frame 12, stamped 0.5.
    points->GetInformation()->Set(vtkDataObject::DATA_TIME_STEP(),
                                  static_cast<double>(*frame) / FramesPerSecond);
  }
  return 1;
}
