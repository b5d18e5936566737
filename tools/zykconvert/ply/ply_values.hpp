// zykconvert: the values of a PLY file's data, as text (ASCII) and as stored bytes.
#ifndef ZYKCONVERT_PLY_VALUES_HPP
#define ZYKCONVERT_PLY_VALUES_HPP

#include <string>

#include "ply_format.hpp"

namespace zykconvert {

/// A stored value (the little-endian bytes of its type) as a double; exact for every type.
double ply_value_as_double(ply_type type, const unsigned char* bytes);

/// Parses an ASCII value of `type` into its little-endian bytes at `out`; false when the
/// text is not such a value (out of range included). Integers are decimal digits with an
/// optional sign; floats are in C decimal notation, and take "nan", "inf" (any case, a
/// sign, "infinity", "nan(...)") and subnormals; hexadecimal is no PLY value.
bool parse_ply_value(ply_type type, const std::string& text, unsigned char* out);

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_VALUES_HPP
