#include "points_topology.hpp"

#include <blosc.h>
#include <openvdb/io/Compression.h>
#include <zlib.h>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blosc_block.hpp"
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

using coord = openvdb::math::Coord;
using mask_words = std::vector<std::uint64_t>;

// `origin` moved by (x, y, z), wrapping as OpenVDB's int arithmetic would (a damaged origin
// may be near the end of the range).
coord offset(const coord& origin, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  const auto moved = [](int from, std::uint64_t by) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(from) + std::uint32_t(by));
  };
  return coord(moved(origin.x(), x), moved(origin.y(), y), moved(origin.z(), z));
}

bool bit_on(const mask_words& mask, std::uint64_t i) {
  return (mask[i / 64] >> (i % 64)) & 1;
}

// A points tree's values are point offsets, and a tile holds no points: its value, like the
// background, is 0 (OpenVDB asserts as much when it makes a leaf of either).
void check_tile(std::uint32_t value, const coord& origin) {
  if (value != 0) {
    throw damaged_grid(damaged_points_grid("a tile of its tree at " + text(origin) + " is " +
                                           text(value) + ", not 0"));
  }
}

class topology_walk {
 public:
  explicit topology_walk(std::istream& stream)
      : in(stream), compression(openvdb::io::getDataCompression(stream)) {}

  void walk() {
    const std::uint64_t start = in.position();
    in.skip(sizeof(std::uint32_t));  // the buffer count
    const std::uint32_t background = in.read_value<std::uint32_t>();
    if (background != 0) {
      throw damaged_grid(
          damaged_points_grid("its tree's background is " + text(background) + ", not 0"));
    }
    const std::uint64_t tiles = in.read_value<std::uint32_t>();
    const std::uint64_t children = in.read_value<std::uint32_t>();
    if (tiles * tile_bytes + children * origin_bytes > in.remaining()) {
      throw damaged_grid(damaged_points_grid("its tree's root has " + text(tiles) + " tiles and " +
                                             text(children) +
                                             " children, more than the rest of the file holds"));
    }
    for (std::uint64_t t = 0; t < tiles; ++t) tile();
    for (std::uint64_t c = 0; c < children; ++c) internal_node(5, read_origin());
    in.seek_to(start);
  }

 private:
  coord read_origin() {
    std::int32_t xyz[3];
    in.read(xyz, origin_bytes);
    return coord(xyz[0], xyz[1], xyz[2]);
  }

  // A root tile: its origin, its value and whether it is active, a bool (0 or 1: OpenVDB
  // reads the byte as one).
  void tile() {
    const coord origin = read_origin();
    check_tile(in.read_value<std::uint32_t>(), origin);
    const auto active = in.read_value<std::uint8_t>();
    if (active > 1) {
      throw damaged_grid(damaged_points_grid("a tile of its tree's root is active " + text(active) +
                                             " (not 0 or 1)"));
    }
  }

  // An internal node of 2^(3 * log2) entries at `origin`: its child mask, its value mask,
  // its values (those of its tiles checked), then its children (internal nodes of log2 4, or
  // leaves, whose topology is their mask).
  void internal_node(unsigned log2, const coord& origin) {
    const std::uint64_t entries = std::uint64_t{1} << (3 * log2);
    const mask_words child_mask = read_mask(entries);
    const mask_words value_mask = read_mask(entries);
    const std::vector<std::uint32_t> node_values = values(entries, value_mask);
    // An entry's extent: a node of log2 4 below, or a leaf.
    const unsigned child_total = log2 == 5 ? 4 + leaf_log2 : leaf_log2;
    const std::uint64_t low = (std::uint64_t{1} << log2) - 1;
    for (std::uint64_t i = 0; i < entries; ++i) {
      const coord at = offset(origin, i >> (2 * log2) << child_total,
                              ((i >> log2) & low) << child_total, (i & low) << child_total);
      if (!bit_on(child_mask, i)) {
        check_tile(node_values[i], at);
      } else if (log2 == 5) {
        internal_node(4, at);
      } else {
        in.skip((std::uint64_t{1} << (3 * leaf_log2)) / 8);
      }
    }
  }

  mask_words read_mask(std::uint64_t bits) {
    mask_words words(bits / 64);
    in.read(words.data(), bits / 8);
    return words;
  }

  // A node's values as OpenVDB's readCompressedValues lays them out: a flag saying what
  // else is stored (inactive values, a selection mask), then the values themselves, only the
  // active ones when the flag says so. The background being 0, an inactive value not stored
  // is 0.
  std::vector<std::uint32_t> values(std::uint64_t entries, const mask_words& value_mask) {
    using namespace openvdb::io;
    const auto kept = in.read_value<std::int8_t>();
    std::uint32_t inactive[2] = {0, 0};
    if (kept == NO_MASK_AND_ONE_INACTIVE_VAL || kept == MASK_AND_ONE_INACTIVE_VAL) {
      inactive[0] = in.read_value<std::uint32_t>();
    } else if (kept == MASK_AND_TWO_INACTIVE_VALS) {
      inactive[0] = in.read_value<std::uint32_t>();
      inactive[1] = in.read_value<std::uint32_t>();
    }
    mask_words selection(entries / 64, 0);
    if (kept == MASK_AND_NO_INACTIVE_VALS || kept == MASK_AND_ONE_INACTIVE_VAL ||
        kept == MASK_AND_TWO_INACTIVE_VALS) {
      in.read(selection.data(), entries / 8);
    }
    const bool only_active = (compression & COMPRESS_ACTIVE_MASK) && kept != NO_MASK_AND_ALL_VALS;
    std::uint64_t active = 0;
    for (std::uint64_t w : value_mask) active += std::bitset<64>(w).count();
    const std::vector<std::uint32_t> stored = chunk((only_active ? active : entries));
    if (!only_active) return stored;
    std::vector<std::uint32_t> all(entries);
    for (std::uint64_t i = 0, next = 0; i < entries; ++i) {
      all[i] = bit_on(value_mask, i) ? stored[next++] : inactive[bit_on(selection, i) ? 1 : 0];
    }
    return all;
  }

  // `count` values as stored: raw, or a compressed chunk (its length, raw when not over 0,
  // then its bytes).
  std::vector<std::uint32_t> chunk(std::uint64_t count) {
    const std::uint64_t expected = count * value_bytes;
    std::vector<std::uint32_t> out(count);
    if (!(compression & (openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ZIP))) {
      in.read(out.data(), expected);
      return out;
    }
    const auto length = in.read_value<std::int64_t>();
    if (length <= 0) {
      if (std::uint64_t(0) - std::uint64_t(length) != expected) {
        throw damaged_grid(damaged_points_grid(
            "a node of its tree holds " + text(std::uint64_t(0) - std::uint64_t(length)) +
            " bytes of values where it takes " + text(expected)));
      }
      in.read(out.data(), expected);
      return out;
    }
    const auto stored = std::uint64_t(length);
    if (stored > in.remaining()) {
      throw damaged_grid(
          damaged_points_grid("a node of its tree has " + text(stored) +
                              " compressed bytes, more than the rest of the file holds"));
    }
    std::unique_ptr<char[]> block(new char[stored]);
    in.read(block.get(), stored);
    if (compression & openvdb::io::COMPRESS_BLOSC) {
      // blosc trusts the sizes in its header: they must fit the bytes there are.
      std::size_t expands_to = 0;
      if (blosc_cbuffer_validate(block.get(), stored, &expands_to) != 0) {
        throw damaged_grid(
            damaged_points_grid("a node of its tree has values that are not a blosc block"));
      }
      const std::unique_ptr<char[]> expanded =
          expand_blosc(block.get(), stored, expected, damaged_points_grid("a node of its tree"));
      if (expected > 0) std::memcpy(out.data(), expanded.get(), expected);
      return out;
    }
    uLongf expanded = uLongf(expected);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &expanded,
                   reinterpret_cast<const Bytef*>(block.get()), uLong(stored)) != Z_OK ||
        expanded != expected) {
      throw damaged_grid(damaged_points_grid(
          "a node of its tree has values that do not expand to " + text(expected) + " bytes"));
    }
    return out;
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
