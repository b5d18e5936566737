#include "points_topology.hpp"

#include <blosc.h>
#include <openvdb/io/Compression.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checked_input.hpp"
#include "damaged_grid.hpp"
#include "message_text.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// A points tree's value type: a 32-bit point offset.
constexpr std::uint64_t value_bytes = 4;
// A root tile: its origin, value and active flag.
constexpr std::uint64_t tile_bytes = 12 + value_bytes + 1;
constexpr std::uint64_t origin_bytes = 12;
constexpr unsigned leaf_log2 = 3;

class topology_walk {
 public:
  explicit topology_walk(std::istream& stream)
      : in(stream), compression(openvdb::io::getDataCompression(stream)) {}

  void walk() {
    const std::uint64_t start = in.position();
    in.skip(2 * sizeof(std::uint32_t));  // the buffer count, the background
    const std::uint64_t tiles = in.read_value<std::uint32_t>();
    const std::uint64_t children = in.read_value<std::uint32_t>();
    if (tiles * tile_bytes + children * origin_bytes > in.remaining()) {
      throw damaged_grid(damaged_points_grid("its tree's root has " + text(tiles) + " tiles and " +
                                             text(children) +
                                             " children, more than the rest of the file holds"));
    }
    for (std::uint64_t t = 0; t < tiles; ++t) tile();
    for (std::uint64_t c = 0; c < children; ++c) {
      in.skip(origin_bytes);
      internal_node(5);
    }
    in.seek_to(start);
  }

 private:
  // A root tile: its origin, its value and whether it is active, a bool (0 or 1: OpenVDB
  // reads the byte as one).
  void tile() {
    in.skip(tile_bytes - 1);
    const auto active = in.read_value<std::uint8_t>();
    if (active > 1) {
      throw damaged_grid(damaged_points_grid("a tile of its tree's root is active " + text(active) +
                                             " (not 0 or 1)"));
    }
  }

  // An internal node of 2^(3 * log2) entries: its child mask, its value mask, its values,
  // then its children (internal nodes of log2 4, or leaves, whose topology is their mask).
  void internal_node(unsigned log2) {
    const std::uint64_t entries = std::uint64_t{1} << (3 * log2);
    const std::uint64_t children = mask_bits_on(entries);
    const std::uint64_t active = mask_bits_on(entries);
    values(entries, active);
    for (std::uint64_t c = 0; c < children; ++c) {
      if (log2 == 5) {
        internal_node(4);
      } else {
        in.skip((std::uint64_t{1} << (3 * leaf_log2)) / 8);
      }
    }
  }

  std::uint64_t mask_bits_on(std::uint64_t bits) {
    std::vector<std::uint64_t> words(bits / 64);
    in.read(words.data(), bits / 8);
    std::uint64_t on = 0;
    for (std::uint64_t w : words) on += std::bitset<64>(w).count();
    return on;
  }

  // A node's values as OpenVDB's readCompressedValues lays them out: a flag saying what
  // else is stored (inactive values, a selection mask), then the values themselves, only the
  // active ones when the flag says so.
  void values(std::uint64_t entries, std::uint64_t active) {
    using namespace openvdb::io;
    const auto kept = in.read_value<std::int8_t>();
    if (kept == NO_MASK_AND_ONE_INACTIVE_VAL || kept == MASK_AND_ONE_INACTIVE_VAL) {
      in.skip(value_bytes);
    } else if (kept == MASK_AND_TWO_INACTIVE_VALS) {
      in.skip(2 * value_bytes);
    }
    if (kept == MASK_AND_NO_INACTIVE_VALS || kept == MASK_AND_ONE_INACTIVE_VAL ||
        kept == MASK_AND_TWO_INACTIVE_VALS) {
      in.skip(entries / 8);
    }
    const bool only_active = (compression & COMPRESS_ACTIVE_MASK) && kept != NO_MASK_AND_ALL_VALS;
    const std::uint64_t bytes = (only_active ? active : entries) * value_bytes;
    if (compression & (COMPRESS_BLOSC | COMPRESS_ZIP)) {
      chunk(bytes);
    } else {
      in.skip(bytes);
    }
  }

  // A compressed chunk: its length (raw when not over 0, then of -length bytes), its bytes.
  void chunk(std::uint64_t expected) {
    const auto length = in.read_value<std::int64_t>();
    if (length <= 0) {
      if (std::uint64_t(0) - std::uint64_t(length) != expected) {
        throw damaged_grid(damaged_points_grid(
            "a node of its tree holds " + text(std::uint64_t(0) - std::uint64_t(length)) +
            " bytes of values where it takes " + text(expected)));
      }
      in.skip(expected);
      return;
    }
    const auto stored = std::uint64_t(length);
    if (stored > in.remaining()) {
      throw damaged_grid(
          damaged_points_grid("a node of its tree has " + text(stored) +
                              " compressed bytes, more than the rest of the file holds"));
    }
    if (!(compression & openvdb::io::COMPRESS_BLOSC)) {
      in.skip(stored);  // zlib knows where its stream ends
      return;
    }
    // blosc trusts the sizes in its header: they must fit the bytes there are.
    std::unique_ptr<char[]> block(new char[stored]);
    in.read(block.get(), stored);
    std::size_t expands_to = 0;
    if (blosc_cbuffer_validate(block.get(), stored, &expands_to) != 0) {
      throw damaged_grid(
          damaged_points_grid("a node of its tree has values that are not a blosc block"));
    }
  }

  checked_input in;
  std::uint32_t compression;
};

}  // namespace

void check_points_topology(std::istream& in) {
  topology_walk(in).walk();
}

}  // namespace vdb
}  // namespace zykconvert
