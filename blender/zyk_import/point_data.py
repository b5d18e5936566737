"""A frame's records as the arrays Blender's mesh takes: positions and point attributes.

How each channel lands (Blender has 32-bit floats and integers only):
  Position (arity 3)             the vertices' coordinates
  a colour (the colour rule of   "Color", a float colour (alpha 1 when the file has none):
  zykio._channels: Color of      float values as they are, uint8 / 255 (as other programs'
  arity 3 or 4)                  PLY colours come), uint16 / 65535
  any other channel of arity 1   its name, FLOAT for a float type, INT for an integer type
  a float channel of arity 3     its name, a float vector
  any other arity                one attribute per component: <name>_x .. <name>_w for
                                 arities 2 to 4, <name>_0 ... beyond (as the PLY writer)
  arity 0                        nothing
A well-known channel (zykio._channels) of its arity that lands as one attribute of the type
its Blender name takes is named so: Velocity as a float vector "velocity", Density "density"
(any type), ID as an integer "id".
An empty, reserved or already taken name is made another (attribute_names).
float16 and float32 values are kept exactly, float64 values are rounded to the nearest
float32. Integers are kept exactly: a uint32, int64 or uint64 value outside the 32-bit
signed range is refused (an error naming the file and the channel), never wrapped.
The axis conversion (by default Y up to Z up: x, y, z -> x, -z, y) applies to the directions
of the direction rule that land as float vectors, under any of their names: Position,
Velocity (also "velocity", "v") and Normal (also "normal", "N"); the scale to Position and
Velocity. Normal is only turned: a conversion moves and negates components, so a unit normal
stays unit. Without a scale the positions are the file's float32 values bit for bit.
"""

import collections

import numpy as np

from .zykio import _channels
from .attribute_names import blender_names

INT32 = np.iinfo(np.int32)
MAX_VERTICES = INT32.max  # Blender counts vertices in 32 bits

# One point attribute: its name, Blender data type and values, flat, ready for foreach_set.
Attribute = collections.namedtuple("Attribute", "name data_type values")

# The attribute types and the foreach_set key of their values.
VALUE_KEYS = {"FLOAT": "value", "INT": "value", "FLOAT_VECTOR": "vector",
              "FLOAT_COLOR": "color"}


# An axis conversion as signed axes: for Blender's x, y and z in turn, the file's axis it
# takes (1 x, 2 y, 3 z), negative when negated. Y_UP is Maya's Y up to Blender's Z up.
Y_UP = (1, -3, 2)
NO_TURN = (1, 2, 3)


def axes_of(axis_conversion):
    """The signed axes of an axis conversion given as signed axes, or as True (Y_UP) or
    False (NO_TURN), as a .blend saved by an earlier version keeps it."""
    if isinstance(axis_conversion, (bool, int)):
        return Y_UP if axis_conversion else NO_TURN
    axes = tuple(int(axis) for axis in axis_conversion)
    if sorted(abs(axis) for axis in axes) != [1, 2, 3]:
        raise ValueError("%r is no axis conversion: each of the axes 1, 2, 3 once, signed"
                         % (axes,))
    return axes


class ImportProblem(ValueError):
    """A file that cannot be imported as it is: "<file>: <what>"."""


class PointData:
    """One frame, converted: count, positions (float32, N*3 flat), attributes, and the
    attribute names each channel became (channels: name -> [attribute names])."""

    def __init__(self, count, positions, attributes, channels):
        self.count = count
        self.positions = positions
        self.attributes = attributes
        self.channels = channels

    def attribute(self, name):
        for attribute in self.attributes:
            if attribute.name == name:
                return attribute
        return None


def _component_suffix(arity, index):
    return "xyzw"[index] if arity <= 4 else str(index)


def _is_float(values):
    return values.dtype.kind == "f"


def _native(values, dtype):
    """A contiguous copy of `values` in `dtype`, native byte order. foreach_set takes a
    buffer whole only in its own format: an array of an explicit byte order ("<f", as
    zykio's arrays are on a big-endian machine) is taken value by value, many times slower, and NumPy keeps that byte order
    through astype and ascontiguousarray, as the types compare equal."""
    result = np.empty(values.shape, dtype)
    np.copyto(result, values, casting="unsafe")
    return result


def _float32(values):
    """Values as float32 (float64 rounded to nearest, float16 exact)."""
    return _native(values, np.float32)


def _int32(values, file_name, channel):
    if values.dtype.itemsize >= 4 and values.dtype != np.int32 and values.size:
        low, high = values.min(), values.max()
        if low < INT32.min or high > INT32.max:
            bad = low if low < INT32.min else high
            raise ImportProblem('%s: channel "%s" (%s) holds %d, beyond the 32-bit integers '
                               "that Blender's attributes hold" % (file_name, channel,
                                                                  values.dtype.name, bad))
    return _native(values, np.int32)


def _scalar(name, values, file_name, channel):
    if _is_float(values):
        return Attribute(name, "FLOAT", _float32(values))
    return Attribute(name, "INT", _int32(values, file_name, channel))


def _vectors(values, axes, scale):
    """Direction values (N, 3) as float32, turned to Blender's axes (signed axes), flat."""
    if axes == NO_TURN:
        converted = _float32(values)
    else:
        # One pass from the records: rounding to float32 and negating commute.
        converted = np.empty(values.shape, np.float32)
        for blender_axis, axis in enumerate(axes):
            column = values[:, abs(axis) - 1]
            if axis < 0:
                np.negative(column, out=converted[:, blender_axis], casting="unsafe")
            else:
                converted[:, blender_axis] = column
    if scale != 1.0:
        converted *= np.float32(scale)
    return converted.reshape(-1)


def _colors(values, full):
    """Color values (N, 3 or 4) as RGBA float32, flat; `full` (255 for uint8, 65535 for
    uint16) becomes 1."""
    rgba = np.ones((len(values), 4), np.float32)
    rgba[:, :values.shape[1]] = values
    if full != 1:
        rgba[:, :values.shape[1]] /= np.float32(full)
    return rgba.reshape(-1)


def _plain_attributes(name, values, arity, file_name, axes, scale):
    """The attributes a channel becomes by its type and arity alone."""
    if arity == 1:
        return [_scalar(name, values, file_name, name)]
    if arity == 3 and _is_float(values):
        turns = _channels.turning_under_any_name(name)
        if turns:
            return [Attribute(name, "FLOAT_VECTOR", _vectors(
                values, axes, scale if turns == "scaled" else 1.0))]
        return [Attribute(name, "FLOAT_VECTOR", _float32(values).reshape(-1))]
    return [_scalar("%s_%s" % (name, _component_suffix(arity, i)), values[:, i], file_name,
                    name) for i in range(arity)]


def _channel_attributes(name, values, file_name, axes, scale):
    """The attributes one channel (not Position) becomes."""
    arity = 1 if values.ndim == 1 else values.shape[1]  # zykio gives arity 1 as scalars
    full = _channels.colour_full(name, values.dtype.name, arity)
    if full:
        made = [Attribute(name, "FLOAT_COLOR", _colors(values, full))]
    else:
        made = _plain_attributes(name, values, arity, file_name, axes, scale)
    known = _channels.BY_NAME.get(name)
    if (known and known.blender and known.arity == arity and len(made) == 1
            and known.blender_type in (None, made[0].data_type)):
        made = [made[0]._replace(name=known.blender)]
    return made


def _text(name):
    # zykio keeps bytes that are not UTF-8 as surrogates; Blender's names are UTF-8.
    return name.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def point_data(records, file_name, axis_conversion=True, scale=1.0):
    """The PointData of a structured array of records (zykio.read's result); axis_conversion
    as axes_of takes it."""
    axes = axes_of(axis_conversion)
    names = records.dtype.names or ()
    if "Position" not in names or records.dtype["Position"].shape != (3,):
        raise ImportProblem("%s: no Position channel of arity 3, so no particle positions"
                           % file_name)
    if len(records) > MAX_VERTICES:
        raise ImportProblem("%s: %d particles, more than a Blender mesh holds (%d)"
                           % (file_name, len(records), MAX_VERTICES))
    positions = _vectors(records["Position"], axes, scale)
    attributes, owners, channels = [], [], {}
    for name in names:
        values = records[name]
        if name == "Position" or records.dtype[name].shape == (0,):
            continue
        made = _channel_attributes(_text(name), values, file_name, axes, scale)
        attributes += made
        owners += [name] * len(made)
    # Names Blender keeps as given: an empty, taken or reserved one gets another.
    renamed = blender_names([(attribute.name, attribute.data_type) for attribute in attributes])
    attributes = [attribute._replace(name=new) for attribute, new in zip(attributes, renamed)]
    for attribute, owner in zip(attributes, owners):
        channels.setdefault(owner, []).append(attribute.name)
    return PointData(len(records), positions, attributes, channels)
