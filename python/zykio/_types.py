"""The channel data types, which values may feed which channel, and the conversions.

Type codes are what the channel table stores, so the numbers never change. The 8-bit types
come last and float16 sits between the signed integers and float32:

    code  name       size  float  signed        code  name      size  float  signed
    0     "int16"    2     no     yes           6     "uint16"  2     no     no
    1     "int32"    4     no     yes           7     "uint32"  4     no     no
    2     "int64"    8     no     yes           8     "uint64"  8     no     no
    3     "float16"  2     yes    yes           9     "int8"    1     no     yes
    4     "float32"  4     yes    yes           10    "uint8"   1     no     no
    5     "float64"  8     yes    yes

Each code reads as the NumPy type of the same kind and width in the file's byte order,
little-endian. On a little-endian machine that is the native order ("float16" is "=f2",
"uint16" is "=u2"), so the arrays go to consumers that take native types only (Open3D's
tensors, PyTorch) without a copy; a big-endian machine gets explicit "<f2", "<u2".

Compatibility (is_compatible(destination, source)): may values of the source type be
written into a channel of the destination type? Floats count as signed types of their width.
  1. A float source fits exactly the float destinations, whatever the widths.
  2. A signed integer source fits a signed destination (integer or float) at least as wide.
  3. An unsigned integer source fits a signed destination strictly wider, or an unsigned
     destination at least as wide.
So float32 fits float16, float32 and float64 only; uint16 fits uint16, uint32, uint64, int32,
int64, float32 and float64, but not int16 or float16 (2 is not > 2).

Conversion (convert(values, type)) follows the library's converters, for every pair:
  - same type: the bits are copied (NaN payloads kept);
  - into float16: first to float32 (round to nearest, ties to even), then to half (again
    to nearest, ties to even; subnormals kept, magnitudes that round above 65504 become
    infinity); the double 1 + 2**-11 + 2**-30 gives 1.0 because both roundings count;
  - into float32 or float64: to nearest, ties to even;
  - floats into integers: truncation toward zero, saturating at the type's limits, NaN
    gives 0 (1e10 into int32 gives 2147483647, -1.0 into uint16 gives 0);
  - integers into integers: the low bits, two's complement (uint16 40000 into int16 gives
    -25536, 300 into uint8 gives 44); widening keeps the value.
"""

import sys

import numpy as np

# code, name, size, is_float, is_signed: the one table everything else here is read from.
_TABLE = (
    (0, "int16", 2, False, True),
    (1, "int32", 4, False, True),
    (2, "int64", 8, False, True),
    (3, "float16", 2, True, True),
    (4, "float32", 4, True, True),
    (5, "float64", 8, True, True),
    (6, "uint16", 2, False, False),
    (7, "uint32", 4, False, False),
    (8, "uint64", 8, False, False),
    (9, "int8", 1, False, True),
    (10, "uint8", 1, False, False),
)

TYPE_COUNT = len(_TABLE)
NAMES = tuple(row[1] for row in _TABLE)
SIZES = tuple(row[2] for row in _TABLE)
_IS_FLOAT = tuple(row[3] for row in _TABLE)
_IS_SIGNED = tuple(row[4] for row in _TABLE)
_FILE_ORDER = "=" if sys.byteorder == "little" else "<"
DTYPES = tuple(np.dtype(name).newbyteorder(_FILE_ORDER) for name in NAMES)

_CODE_OF_KIND = {(dtype.kind, dtype.itemsize): code for code, dtype in enumerate(DTYPES)}


def code_of_dtype(dtype):
    """The type code of a NumPy element type of either byte order, or None."""
    return _CODE_OF_KIND.get((dtype.kind, dtype.itemsize))


def code_of(type_like):
    """The type code of a type name ("float16"), a code or a NumPy type; None if none."""
    if isinstance(type_like, str) and type_like in NAMES:
        return NAMES.index(type_like)
    if isinstance(type_like, (int, np.integer)) and not isinstance(type_like, bool):
        return int(type_like) if 0 <= type_like < TYPE_COUNT else None
    try:
        dtype = np.dtype(type_like)
    except TypeError:
        return None
    return code_of_dtype(dtype)


def is_compatible(destination, source):
    """Whether values of type code `source` may be written into a `destination` channel."""
    if _IS_FLOAT[source]:
        return _IS_FLOAT[destination]
    if _IS_SIGNED[source]:
        return _IS_SIGNED[destination] and SIZES[destination] >= SIZES[source]
    if _IS_SIGNED[destination]:
        return SIZES[destination] > SIZES[source]
    return SIZES[destination] >= SIZES[source]


def _truncate_saturating(values, dtype):
    # float16 limits overflow in float16 itself; float32 holds every bound exactly.
    if values.dtype.itemsize < 4:
        values = values.astype(np.float32)
    info = np.iinfo(dtype)
    lowest = values.dtype.type(info.min)
    limit = values.dtype.type(info.max // 2 + 1) * 2  # a power of two: exact in any float
    with np.errstate(invalid="ignore", over="ignore"):
        result = values.astype(dtype)
    result[values <= lowest] = info.min
    result[values >= limit] = info.max
    result[np.isnan(values)] = 0
    return result


def convert_codes(values, destination, source):
    """`values` (an array of type code `source`) converted into type code `destination`."""
    dtype = DTYPES[destination]
    if destination == source:
        return values.astype(dtype, copy=False)
    if not _IS_FLOAT[destination] and _IS_FLOAT[source]:
        return _truncate_saturating(values, dtype)
    with np.errstate(invalid="ignore", over="ignore"):
        if destination == 3:
            return values.astype(DTYPES[4]).astype(dtype)
        return values.astype(dtype)


def convert(values, type):
    """Converts array-like `values` into a channel type (a name such as "float16").

    Every pair converts, compatible or not (see the top of this module), and the result is
    a new array of the same shape in the file's byte order. write() and Writer.write() convert the
    same way but refuse the pairs that the compatibility rule rejects; convert() is the way
    to store such values on purpose, for instance float ids in a uint16 channel.
    """
    destination = code_of(type)
    if destination is None:
        raise ValueError("Invalid data type %r" % (type,))
    array = np.asarray(values)
    source = code_of_dtype(array.dtype)
    if source is None:
        raise TypeError("cannot convert elements of type %s" % array.dtype)
    result = convert_codes(array, destination, source)
    return result.copy() if result is array else result
