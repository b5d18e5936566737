#include "points_buffers.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "array_header.hpp"
#include "attribute_pages.hpp"
#include "blosc_block.hpp"
#include "byte_view_stream.hpp"
#include "checked_input.hpp"
#include "damaged_grid.hpp"
#include "message_text.hpp"
#include "read_context.hpp"

namespace zykconvert {
namespace vdb {

namespace {

using namespace openvdb;
using points::AttributeArray;
using points::AttributeSet;
using leaf_node = points::PointDataTree::LeafNodeType;
using names = std::vector<std::string>;

// The bytes of one leaf's point offsets, and what they are stored in when not compressed.
constexpr std::size_t offset_bytes = leaf_node::SIZE * sizeof(std::uint32_t);
constexpr std::uint16_t raw_offsets = 0xffff;
// The value mask, stored again ahead of the offsets (the topology's is kept).
constexpr std::uint64_t mask_bytes =
    util::NodeMask<leaf_node::LOG2DIM>::WORD_COUNT * sizeof(util::NodeMask<3>::Word);
// How much of one attribute's stored and expanded bytes is held at a time.
constexpr std::uint64_t batch_bytes = std::uint64_t{32} << 20;

// One leaf as the passes fill it.
struct leaf_arrays {
  leaf_node* leaf = nullptr;
  std::shared_ptr<const names> attributes;  // by index
  std::vector<array_header> headers;
  std::vector<AttributeArray*> arrays;  // owned by the leaf's attribute set
  std::vector<page_slice> slices;       // of the paged arrays
};

// An array that takes its values from a piece: `header->value_bytes` bytes at `offset`.
struct target {
  AttributeArray* array;
  const array_header* header;
  std::uint64_t offset;
};

// One stretch of an attribute's values in the file: a page, or an array stored in place.
struct piece {
  std::uint64_t at = 0;      // in the file
  std::uint64_t stored = 0;  // bytes there
  std::uint64_t size = 0;    // once expanded
  bool compressed = false;
  std::string what;
  std::vector<target> targets;
};

// The attributes' names by index. OpenVDB's attribute sets take each name's index as
// one of a type: a name whose index is past the types is refused.
std::shared_ptr<const names> names_of(const AttributeSet::Descriptor& descriptor) {
  auto found = std::make_shared<names>(descriptor.size());
  for (const auto& [name, index] : descriptor.map()) {
    if (index >= found->size()) {
      throw damaged_grid(damaged_points_grid("attribute \"" + name + "\" has no type (index " +
                                             std::to_string(index) + " of " +
                                             std::to_string(found->size()) + ")"));
    }
    (*found)[index] = name;
  }
  return found;
}

class points_buffers {
 public:
  points_buffers(points::PointDataTree& tree, std::istream& in) : in(in) {
    for (auto leaf = tree.beginLeaf(); leaf; ++leaf) leaves.push_back({&*leaf, {}, {}, {}, {}});
  }

  void read() {
    const auto passes = in.read_value<std::uint16_t>();
    if (leaves.empty()) return;  // OpenVDB reads nothing more for a tree without leaves
    // The size of each leaf's offsets, which come again with them.
    for (std::size_t i = 0; i < leaves.size(); ++i) in.read_value<std::uint16_t>();
    for (leaf_arrays& l : leaves) read_attribute_set(l);
    const std::size_t attributes = attribute_count(passes);
    std::vector<attribute_pages> pages;
    for (std::size_t k = 0; k < attributes; ++k) pages.push_back(read_page_headers(k));
    for (leaf_arrays& l : leaves) read_offsets(l);
    for (std::size_t k = 0; k < attributes; ++k) read_values(k, pages[k]);
  }

 private:
  // The attributes of the leaf that has the most. The pass count leaves room for at least
  // those: it may count more, as the writer counts its transient attributes, which it leaves
  // out of the file (their passes hold nothing).
  std::size_t attribute_count(std::uint16_t passes) const {
    std::size_t most = 0;
    for (const leaf_arrays& l : leaves) most = std::max(most, l.arrays.size());
    if (passes < 4 + 2 * most) {
      throw damaged_grid(damaged_points_grid(
          std::to_string(passes) + " passes over the leaves where " + std::to_string(most) +
          " attributes take " + std::to_string(4 + 2 * most)));
    }
    return most;
  }

  std::string where(const leaf_arrays& l) const {
    return damaged_points_grid("in the leaf at " + text(l.leaf->origin()));
  }

  std::string where(const leaf_arrays& l, std::size_t k) const {
    return where(l) + ", attribute \"" + (*l.attributes)[k] + "\"";
  }

  // The descriptor (unless an earlier leaf shares its own), then the arrays' headers.
  void read_attribute_set(leaf_arrays& l) {
    AttributeSet::Descriptor::Ptr descriptor = shared;
    if (!descriptor) descriptor = read_descriptor(l);
    if (descriptor != named) {
      named = descriptor;
      named_attributes = names_of(*descriptor);
    }
    l.attributes = named_attributes;
    auto set = std::make_unique<AttributeSet>(descriptor, 1);
    for (std::size_t k = 0; k < descriptor->size(); ++k) {
      l.headers.push_back(array_header::read(in));
    }
    for (std::size_t k = 0; k < descriptor->size(); ++k) {
      l.arrays.push_back(make_array(l, k, *set));
    }
    l.slices.resize(l.arrays.size());
    l.leaf->replaceAttributeSet(set.release(), /*allowMismatchingDescriptors=*/true);
  }

  // A header byte: 1, the leaves after share this descriptor; 2, a count of bytes to skip.
  AttributeSet::Descriptor::Ptr read_descriptor(const leaf_arrays& l) {
    const auto header = in.read_value<std::uint8_t>();
    if (header > 3) {
      throw damaged_grid(where(l) + ": unknown attribute set flags " + std::to_string(header));
    }
    auto descriptor = std::make_shared<AttributeSet::Descriptor>();
    descriptor->read(in.stream());  // OpenVDB's: its lengths are held by the allocation limit
    in.resync();
    if (header & 1) shared = descriptor;
    if (header & 2) in.skip(in.read_value<std::uint64_t>());
    return descriptor;
  }

  // The array of attribute k, its header checked, ready for its values to be read in place.
  AttributeArray* make_array(leaf_arrays& l, std::size_t k, AttributeSet& set) {
    const AttributeArray::Ptr array =
        AttributeArray::create(set.descriptor().type(k), /*length=*/1, /*stride=*/1);
    array_header& header = l.headers[k];
    header.check(array->storageTypeSize(), where(l, k));
    std::stringstream in_place;
    header.write_in_place(in_place);
    array->readMetadata(in_place);
    if (set.replace(k, array) == AttributeSet::INVALID_POS) {
      throw damaged_grid(where(l, k) + ": its array does not fit its type");
    }
    return array.get();
  }

  attribute_pages read_page_headers(std::size_t k) {
    attribute_pages pages(damaged_points_grid("attribute \"" + first_name(k) + "\""));
    for (leaf_arrays& l : leaves) {
      if (k >= l.arrays.size() || !l.headers[k].paged()) continue;
      l.slices[k] = pages.add(l.headers[k].value_bytes, in, where(l, k));
    }
    pages.finish();
    return pages;
  }

  std::string first_name(std::size_t k) const {
    for (const leaf_arrays& l : leaves) {
      if (k < l.attributes->size()) return (*l.attributes)[k];
    }
    return std::to_string(k);
  }

  // The value mask again, then the offsets: 2048 bytes raw or a blosc block.
  void read_offsets(const leaf_arrays& l) {
    in.skip(mask_bytes);
    const auto stored = in.read_value<std::uint16_t>();
    std::array<std::uint32_t, leaf_node::SIZE> offsets;
    if (stored == raw_offsets) {
      in.read(offsets.data(), offset_bytes);
    } else {
      std::vector<char> block(stored);
      in.read(block.data(), stored);
      const auto expanded =
          expand_blosc(block.data(), stored, offset_bytes, where(l) + ", offsets");
      std::memcpy(offsets.data(), expanded.get(), offset_bytes);
    }
    l.leaf->buffer().allocate();  // a leaf read as topology has no values yet
    for (Index i = 0; i < leaf_node::SIZE; ++i) l.leaf->setOffsetOnly(i, offsets[i]);
  }

  // Attribute k's pages and in-place arrays, found in one walk over the leaves, then read and
  // expanded a batch at a time.
  void read_values(std::size_t k, const attribute_pages& pages) {
    const std::vector<piece> pieces = find_pieces(k, pages);
    const std::uint64_t end = in.position();
    for (std::size_t first = 0; first < pieces.size();) {
      std::size_t last = first + 1;
      std::uint64_t held = pieces[first].stored + pieces[first].size;
      while (last < pieces.size() &&
             held + pieces[last].stored + pieces[last].size <= batch_bytes) {
        held += pieces[last].stored + pieces[last].size;
        ++last;
      }
      read_batch(pieces, first, last);
      first = last;
    }
    in.seek_to(end);
  }

  std::vector<piece> find_pieces(std::size_t k, const attribute_pages& pages) {
    std::vector<piece> pieces;
    std::vector<std::size_t> page_piece(pages.headers().size());
    std::size_t next_page = 0;
    for (leaf_arrays& l : leaves) {
      if (k >= l.arrays.size()) continue;
      const array_header& header = l.headers[k];
      if (!header.paged()) {
        pieces.push_back(in_place_piece(l, k));
        continue;
      }
      const page_slice& slice = l.slices[k];
      // A page's bytes come where its first array's would (see attribute_pages.hpp).
      if (slice.page == next_page) {
        const page_header& page = pages.headers()[next_page];
        pieces.push_back({in.position(),
                          page.stored(),
                          page.size,
                          page.compressed > 0,
                          damaged_points_grid("attribute \"" + (*l.attributes)[k] + "\", a page"),
                          {}});
        in.skip(page.stored());
        page_piece[next_page++] = pieces.size() - 1;
      }
      pieces[page_piece[slice.page]].targets.push_back({l.arrays[k], &header, slice.offset});
    }
    return pieces;
  }

  // An array not paged: a flag byte unless uniform (1: blosc-compressed), then its bytes.
  piece in_place_piece(const leaf_arrays& l, std::size_t k) {
    const array_header& header = l.headers[k];
    const bool compressed = !header.uniform() && in.read_value<std::uint8_t>() == 1;
    if (!compressed) header.check_stored(where(l, k));
    piece p{in.position(), header.stored_bytes(), header.value_bytes,
            compressed,    where(l, k),           {{l.arrays[k], &header, 0}}};
    in.skip(p.stored);
    return p;
  }

  // Reads pieces [first, last) in one stretch, then expands them and fills their arrays in
  // parallel.
  void read_batch(const std::vector<piece>& pieces, std::size_t first, std::size_t last) {
    const std::uint64_t from = pieces[first].at;
    const std::uint64_t to = pieces[last - 1].at + pieces[last - 1].stored;
    in.seek_to(from);
    std::unique_ptr<char[]> bytes(new char[to - from]);
    in.read(bytes.get(), to - from);
    // The tasks work for this thread's read, whichever thread runs them.
    read_context* const read = current_read();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(first, last, 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        const working_for reading(read);
                        for (std::size_t i = range.begin(); i != range.end(); ++i) {
                          fill(pieces[i], bytes.get() + (pieces[i].at - from));
                        }
                      });
  }

  static void fill(const piece& p, const char* stored) {
    std::unique_ptr<char[]> expanded;
    if (p.compressed) expanded = expand_blosc(stored, p.stored, p.size, p.what);
    const char* values = p.compressed ? expanded.get() : stored;
    for (const target& t : p.targets) {
      // OpenVDB's reader of an array in place: a flag byte (0: raw) unless uniform.
      byte_view_stream array_bytes(!t.header->uniform(), 0, values + t.offset,
                                   t.header->value_bytes);
      t.array->readBuffers(array_bytes);
    }
  }

  checked_input in;
  std::vector<leaf_arrays> leaves;
  AttributeSet::Descriptor::Ptr shared;  // the descriptor the leaves from here on share
  AttributeSet::Descriptor::Ptr named;   // the last descriptor, and its attributes' names
  std::shared_ptr<const names> named_attributes;
};

}  // namespace

void read_points_buffers(points::PointDataTree& tree, std::istream& in) {
  points_buffers(tree, in).read();
}

}  // namespace vdb
}  // namespace zykconvert
