#include "zyk_point_arrays.hpp"

#include "tools/common/colour_rule.hpp"

#include <zykio/zyk_ifstream.hpp>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdTypeArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkType.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace zykparaview {
namespace {

/// One channel's destination: its VTK array, the converter from the stored type into the
/// array's type, and a factor applied after (a uint16 colour's 1 / 65535).
struct column {
  vtkSmartPointer<vtkDataArray> array;
  zykio::detail::read_converter convert = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t arity = 0;
  float scale = 1;
};

/// The VTK array type that holds a channel type as it is (float16 as float32).
template <class Value>
column column_of(zykio::data_types::enum_t type, int vtk_type) {
  column c;
  c.array = vtkSmartPointer<vtkDataArray>::Take(vtkDataArray::CreateDataArray(vtk_type));
  c.convert = zykio::detail::get_read_converter<Value>(type);
  return c;
}

column column_of(zykio::data_types::enum_t type) {
  namespace t = zykio::data_types;
  switch (type) {
    case t::int8:
      return column_of<std::int8_t>(type, VTK_SIGNED_CHAR);
    case t::uint8:
      return column_of<std::uint8_t>(type, VTK_UNSIGNED_CHAR);
    case t::int16:
      return column_of<std::int16_t>(type, VTK_SHORT);
    case t::uint16:
      return column_of<std::uint16_t>(type, VTK_UNSIGNED_SHORT);
    case t::int32:
      return column_of<std::int32_t>(type, VTK_INT);
    case t::uint32:
      return column_of<std::uint32_t>(type, VTK_UNSIGNED_INT);
    case t::int64:
      return column_of<std::int64_t>(type, VTK_TYPE_INT64);
    case t::uint64:
      return column_of<std::uint64_t>(type, VTK_TYPE_UINT64);
    case t::float16:
      return column_of<float>(type, VTK_FLOAT);
    case t::float32:
      return column_of<float>(type, VTK_FLOAT);
    default:
      return column_of<double>(type, VTK_DOUBLE);
  }
}

/// A colour of the colour rule, in the form VTK draws directly: its stored type when VTK
/// reads that as 0..1 (floats) or 0..255 (uint8), else float32 value / full.
column colour_column(zykio::data_types::enum_t type, double full) {
  if (type == zykio::data_types::uint16) {
    column c = column_of<float>(type, VTK_FLOAT);
    c.scale = static_cast<float>(1 / full);
    return c;
  }
  return column_of(type);
}

/// One vertex cell per point: offsets 0..count, connectivity 0..count-1.
vtkSmartPointer<vtkCellArray> vertex_cells(vtkIdType count) {
  auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
  offsets->SetNumberOfValues(count + 1);
  std::iota(offsets->GetPointer(0), offsets->GetPointer(0) + count + 1, vtkIdType{0});
  auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
  connectivity->SetNumberOfValues(count);
  std::iota(connectivity->GetPointer(0), connectivity->GetPointer(0) + count, vtkIdType{0});
  auto cells = vtkSmartPointer<vtkCellArray>::New();
  cells->SetData(offsets, connectivity);
  return cells;
}

/// Whether the body could hold `count` records at all: deflate gives at most 1032 bytes
/// per compressed byte. A header that claims more is damaged, and zykio says how.
bool body_could_hold(const zykio::zyk_ifstream& in, std::uint64_t count) {
  const std::uint64_t body = in.file_size() - in.body_offset();
  const std::uint64_t record = in.record_size();
  return record == 0 || count <= body / record * 1032 + 1032;
}

}  // namespace

void read_points(const std::string& path, vtkPolyData* output) {
  output->Initialize();
  zykio::zyk_ifstream in;
  in.open(path);
  const zykio::zyk_layout& layout = in.get_layout();
  const auto count = static_cast<std::uint64_t>(in.particle_count());
  if (!body_could_hold(in, count)) {
    in.skip_to_end();  // throws zykio's message for a body shorter than the header says
  }

  column position;
  std::vector<column> columns;
  bool has_scalars = false;
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(name);
    if (channel.arity == 0) continue;
    const double full = zyktools::colour_full(name, channel.type, channel.arity);
    column c = full != 0 ? colour_column(channel.type, full) : column_of(channel.type);
    c.offset = channel.offset;
    c.arity = channel.arity;
    c.array->SetNumberOfComponents(static_cast<int>(channel.arity));
    c.array->SetNumberOfTuples(static_cast<vtkIdType>(count));
    if (name == "Position" && channel.arity == 3) {
      position = c;
      continue;
    }
    c.array->SetName(name.c_str());
    output->GetPointData()->AddArray(c.array);
    if (full != 0 && !has_scalars) {
      output->GetPointData()->SetScalars(c.array);
      has_scalars = true;
    }
    columns.push_back(c);
  }
  if (position.array) columns.push_back(position);

  // The records in batches, each channel copied out of them into its array (zykio reads
  // exactly the header's count, then checks the end of the body).
  const std::uint64_t record_size = in.record_size();
  const std::uint64_t batch = 16384;
  std::vector<char> records(record_size * batch + 1);
  std::uint64_t done = 0;
  while (const std::uint64_t n = in.read_records(records.data(), batch)) {
    for (const column& c : columns) {
      char* first = static_cast<char*>(c.array->GetVoidPointer(0)) +
                    done * c.arity * static_cast<std::uint64_t>(c.array->GetDataTypeSize());
      const std::uint64_t element_bytes = c.arity * c.array->GetDataTypeSize();
      for (std::uint64_t r = 0; r < n; ++r) {
        c.convert(first + r * element_bytes, records.data() + r * record_size + c.offset, c.arity);
      }
      if (c.scale != 1) {
        float* values = static_cast<float*>(static_cast<void*>(first));
        for (std::uint64_t k = 0; k < n * c.arity; ++k) values[k] *= c.scale;
      }
    }
    done += n;
  }

  auto points = vtkSmartPointer<vtkPoints>::New();
  if (position.array) {
    points->SetData(position.array);
  } else {
    points->SetDataTypeToFloat();
    points->SetNumberOfPoints(static_cast<vtkIdType>(count));
    points->GetData()->Fill(0);
  }
  output->SetPoints(points);
  output->SetVerts(vertex_cells(static_cast<vtkIdType>(count)));
}

}  // namespace zykparaview
