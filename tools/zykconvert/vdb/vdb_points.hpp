// zykconvert: ZYK records to and from OpenVDB Points. The implementation is the rest of this
// folder: checked_read/ (OpenVDB's points buffers read checked), channels/ (a grid's
// attributes as channels, its leaves as records), writer/ (records into a grid). The core
// links OpenVDB too, only for the task arenas that keep a sequence's frames apart.
//
// Channels and attributes. Position is the points' positions (P); Velocity, Color, ID and
// Density are the attributes v, Cd, id and density; every other channel keeps its name.
// Each channel goes to an attribute type that holds every value:
//
//   ZYK type    VDB values                   ZYK type   VDB values
//   float16     float, 16-bit stored         int8       int8
//   float32     float                        int16      int16
//   float64     double                       int32      int32
//   uint8       int16  (exact widening)      int64      int64
//   uint16      int32  (exact widening)      uint32     int64 (exact widening)
//   uint64      none: the conversion stops, naming the channel
//
// Arity 3 becomes a vector attribute where VDB has one (float16, float32, float64, int32
// and uint16: vec3s, vec3s 16-bit stored, vec3d, vec3i); every other arity, and arity 3 of
// the other types, a strided attribute. Color uint8[3] (a PLY's red green blue) is the
// usual Cd of vec3s 0..1, value / 255, and reads back as round(x * 255). The grid's
// metadata keeps the ZYK channel table ("zyk.channel_count", then "zyk.channel.<i>.name",
// ".type", ".arity", ".attribute"), so that reading the file back restores the same table
// and the same bytes in every record.
//
// Positions. VDB keeps a point as its voxel and a float offset within it. With a voxel
// size that is a power of two and no translation, dividing by it only moves the exponent,
// so the voxel and the offset hold the float exactly. Position must be float16 or float32
// of arity 3 and finite. The voxel size is chosen for about 8 points per voxel, or given
// by the user; either way it is rounded to a power of two, then every position is checked
// to come back bit for bit (the conversion stops otherwise). float64 positions are refused
// unless the user asks for them to be narrowed to float32 (--positions float32): then the
// grid keeps the float32 values, the table says float32, and the largest change is said.
//
// Order. VDB stores points voxel by voxel, so records come back from VDB in that order,
// not the order they were written.
#ifndef ZYKCONVERT_VDB_POINTS_HPP
#define ZYKCONVERT_VDB_POINTS_HPP

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

/// How a points grid is written.
struct vdb_write_options {
  double voxel_size = 0;  ///< 0: chosen from the points; otherwise rounded to a power of two
  unsigned threads = 0;   ///< 0: every core
  /// float64 positions narrowed to float32 (the largest change said through `note`)
  bool narrow_positions = false;
  std::function<void(const std::string&)> note;
};

/// A sink that gathers `count` records of `table` and, in finish(), writes them as one
/// points grid named "points" to `path`. `name` stands for the file in messages. Throws
/// conversion_error at once for a channel with no exact attribute type, and in finish()
/// for positions that cannot be kept exactly.
std::unique_ptr<record_sink> make_vdb_writer(const std::string& path, const std::string& name,
                                             const channel_table& table, std::uint64_t count,
                                             const vdb_write_options& options);

/// Reads the first points grid of the VDB file at `path` as records. `warn` receives one
/// line for each attribute left out (types with no ZYK equivalent). Throws conversion_error
/// for a file that cannot be read or holds no points grid.
std::unique_ptr<record_source> open_vdb_reader(const std::string& path, unsigned threads,
                                               const std::function<void(const std::string&)>& warn);

/// The same for a VDB file read from `in` (seekable), which `name` stands for in messages.
/// The grid is read whole before it returns; `in` is not used after.
std::unique_ptr<record_source> open_vdb_reader(std::istream& in, const std::string& name,
                                               unsigned threads,
                                               const std::function<void(const std::string&)>& warn);

/// For a program's main, once at its start, before it reads VDB files on several threads:
/// std::cerr's buffer becomes one that hands what OpenVDB writes during a read (its warnings)
/// to that read, which says each line as one of its warnings, "(OpenVDB)" after it; all else
/// passes to standard error as before. Without it, OpenVDB's lines go to standard error as
/// OpenVDB writes them. (A read's memory bound is the other process-wide piece: a program
/// links the target zykconvert_vdb_memory_bound for it; see checked_read/read_context.hpp.)
void route_openvdb_log();

}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_POINTS_HPP
