/*
 * Turns the host's fountain scene into export records, then packs them in memory or writes them to
 * a ZYK file. Packing and writing share one pattern: a single staging record is bound to a stream,
 * each record is copied into it, and write_next_particle sends it on. The most recent sample is
 * held in a static and handed out by reference.
 */
#include "fountain_records.hpp"

#include <maya/MObject.h>
#include <maya/MString.h>

#include <zykhost/fountain.h>
#include <zykhost/scene.h>

#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_ostream.hpp>

#include "plugin/export_steps.hpp"
#include "plugin/particle_arrays.hpp"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace zyk_bench {
namespace {

/// Keeps every record it is given, back to back.
class capture_stream : public zykio::zyk_ostream {
 public:
  std::vector<unsigned char> bytes;

 private:
  void write_impl(const char* record) override {
    bytes.insert(bytes.end(), record, record + layout.size());
  }
};

/// The fountain's arrays, found and gathered as the command does it.
particle_arrays gather_fountain(unsigned int count) {
  zykhost::set_current_scene(zykhost::make_fountain_scene(count));
  MObject located;
  particle_arrays arrays;
  const bool gathered =
      find_particle_object(MString("nParticle1"), located) && gather_particles(located, arrays);
  // Replaces the fountain before the checks below, so neither throw leaves it behind as the
  // current scene.
  zykhost::set_current_scene(zykhost::scene());
  if (!gathered) throw std::runtime_error("the command's steps failed on the fountain scene");
  if (arrays.positions.length() != count) {
    throw std::runtime_error("the fountain scene's arrays do not hold the particle count");
  }
  return arrays;
}

}  // namespace

std::vector<export_record> fountain_records(unsigned int count) {
  const particle_arrays arrays = gather_fountain(count);
  std::vector<export_record> records(count);
  for (unsigned int i = 0; i < count; ++i) records[i] = export_record_of(arrays, i);
  return records;
}

std::vector<unsigned char> packed_body(const std::vector<export_record>& records) {
  capture_stream stream;
  export_record staging;
  bind_export_record(stream, staging);
  stream.bytes.reserve(records.size() * export_record_size);
  for (const export_record& record : records) {
    // The channels are bound to staging, not to the vector's elements, so each record has to be
    // copied here before the call that packs it.
    staging = record;
    stream.write_next_particle();
  }
  // bytes is a member, not a local variable, so without std::move the return would copy the whole
  // body.
  return std::move(stream.bytes);
}

const fountain_sample& fountain_sample_of(unsigned int count) {
  static fountain_sample sample;
  // A different count refills the same object, so references from earlier calls then show the new
  // sample. A count of 0 leaves records empty and is rebuilt at each call.
  if (sample.count != count || sample.records.empty()) {
    sample.records = fountain_records(count);
    sample.body = packed_body(sample.records);
    sample.count = count;
  }
  return sample;
}

namespace {

// Binds the staging record, opens the stream with open_file, writes every record, closes.
template <class OpenFile>
void write_all(const std::vector<export_record>& records, OpenFile&& open_file) {
  zykio::zyk_ofstream stream;
  export_record staging;
  bind_export_record(stream, staging);
  open_file(stream);
  for (const export_record& record : records) {
    staging = record;
    stream.write_next_particle();
  }
  stream.close();
}

}  // namespace

void write_records(const std::string& path, const std::vector<export_record>& records) {
  write_all(records, [&path](zykio::zyk_ofstream& stream) { stream.open(path); });
}

void write_records(const std::string& path, const std::vector<export_record>& records,
                   const zykio::zyk_write_options& options) {
  write_all(records, [&](zykio::zyk_ofstream& stream) { stream.open(path, options); });
}

std::uintmax_t file_body_size(const std::string& path) {
  // Valid only for five-channel files of at least 288 bytes, as the subtraction is unsigned: 1288
  // bytes give 1000.
  constexpr std::uintmax_t body_offset = 288;  // 68 bytes of header, 5 channels of 44
  return std::filesystem::file_size(path) - body_offset;
}

}  // namespace zyk_bench
