#include "fountain_records.hpp"

#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MItDag.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MVectorArray.h>

#include <zykhost/fountain.h>
#include <zykhost/scene.h>

#include <zykio/zyk_ofstream.hpp>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace zyk_bench {
namespace {

MObject find_fountain_shape() {
  for (MItDag it; !it.isDone(); it.next()) {
    MObject item = it.currentItem();
    if (item.apiType() == MFn::kNParticle) return item;
  }
  throw std::runtime_error("the fountain scene has no nParticle shape");
}

MVectorArray vectors_of(const MFnDependencyNode& shape, const char* attribute) {
  MObject data;
  shape.findPlug(attribute).getValue(data);
  MVectorArray values;
  MFnVectorArrayData(data).copyTo(values);
  return values;
}

MDoubleArray doubles_of(const MFnDependencyNode& shape, const char* attribute) {
  MObject data;
  shape.findPlug(attribute).getValue(data);
  MDoubleArray values;
  MFnDoubleArrayData(data).copyTo(values);
  return values;
}

void narrow(const MVector& v, float* out) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

// The id as the export keeps it: a 32-bit integer (the fountain's ids are whole numbers in
// range), then its low 16 bits.
std::uint16_t low_id_bits(double id) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
}

/// Keeps every record it is given, back to back.
class capture_stream : public zykio::zyk_ostream {
 public:
  std::vector<unsigned char> bytes;

 private:
  void write_impl(const char* record) override {
    bytes.insert(bytes.end(), record, record + layout.size());
  }
};

}  // namespace

std::vector<export_record> fountain_records(unsigned int count) {
  zykhost::set_current_scene(zykhost::make_fountain_scene(count));
  MObject shape_object = find_fountain_shape();
  const MFnDependencyNode shape(shape_object);
  const MVectorArray positions = vectors_of(shape, "position");
  const MVectorArray velocities = vectors_of(shape, "velocity");
  const MVectorArray colours = vectors_of(shape, "rgbPP");
  const MDoubleArray ids = doubles_of(shape, "particleId");
  const MDoubleArray opacities = doubles_of(shape, "opacityPP");
  zykhost::set_current_scene(zykhost::scene());
  if (positions.length() != count || velocities.length() != count || colours.length() != count ||
      ids.length() != count || opacities.length() != count)
    throw std::runtime_error("the fountain scene's arrays do not hold the particle count");

  std::vector<export_record> records(count);
  for (unsigned int i = 0; i < count; ++i) {
    narrow(positions[i], records[i].position);
    narrow(colours[i], records[i].color);
    narrow(velocities[i], records[i].velocity);
    records[i].density = opacities[i];
    records[i].id = low_id_bits(ids[i]);
  }
  return records;
}

std::vector<unsigned char> packed_body(const std::vector<export_record>& records) {
  capture_stream stream;
  export_record staging;
  bind_export_channels(stream, staging);
  stream.bytes.reserve(records.size() * export_record_size);
  for (const export_record& record : records) {
    staging = record;
    stream.write_next_particle();
  }
  return std::move(stream.bytes);
}

const fountain_sample& fountain_sample_of(unsigned int count) {
  static fountain_sample sample;
  if (sample.count != count || sample.records.empty()) {
    sample.records = fountain_records(count);
    sample.body = packed_body(sample.records);
    sample.count = count;
  }
  return sample;
}

void write_records(const std::string& path, const std::vector<export_record>& records) {
  zykio::zyk_ofstream stream;
  export_record staging;
  bind_export_channels(stream, staging);
  stream.open(path);
  for (const export_record& record : records) {
    staging = record;
    stream.write_next_particle();
  }
  stream.close();
}

}  // namespace zyk_bench
