// zykconvert: the values of a PLY file's data, as text (ASCII) and as stored bytes.
#ifndef ZYKCONVERT_PLY_VALUES_HPP
#define ZYKCONVERT_PLY_VALUES_HPP

#include <cstddef>
#include <string>

#include "ply_format.hpp"

namespace zykconvert {

/// A stored value (the little-endian bytes of its type) as a double; exact for every type.
double ply_value_as_double(ply_type type, const unsigned char* bytes);

/// Parses an ASCII value of `type` into its little-endian bytes at `out`; false when the
/// text is not such a value (out of range included). Integers are decimal digits with an
/// optional sign; floats are in C decimal notation, and take "nan", "inf" (any case, a
/// sign, "infinity", "nan(...)") and subnormals; hexadecimal is no PLY value. "nan" is the
/// default quiet NaN and "-nan" it with the sign bit; "nan(0xH)", H the mantissa bits of a
/// NaN (not 0), is that NaN exactly (see format_ply_value); other "nan(...)" as strtod reads it.
bool parse_ply_value(ply_type type, const std::string& text, unsigned char* out);

/// Room for the text of any one value: "-2.2250738585072014e-308" and "-nan(0x...)" fit.
inline constexpr std::size_t max_value_text = 32;

/// Writes the value of `type` stored at `bytes` (little-endian) as ASCII text at `out` (room
/// for max_value_text characters) and returns its end: the shortest decimal form that
/// parse_ply_value reads back to the same bytes. Integers in decimal; floats as
/// std::to_chars writes them shortest ("0.1", "1e-45", "-0", "inf", "-inf"); a NaN as "nan"
/// or "-nan" when its payload is the default quiet NaN's, else "nan(0x...)" (signed) with the
/// hexadecimal of every mantissa bit, which parse_ply_value restores bit for bit.
char* format_ply_value(ply_type type, const unsigned char* bytes, char* out);

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_VALUES_HPP
