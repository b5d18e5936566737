"""The well-known channels, once for Python: each with the export's type where the export
writes it, and its names in PLY, in OpenVDB Points and in Blender; the colour rule and the
direction rule beside them. The C++ tools hold the same table
(tools/common/well_known_channels.hpp, colour_rule.hpp); a test compares the two.

Colour rule: a channel is a colour when it is named "Color", has 3 or 4 components (red,
green, blue, then alpha) and is of a colour type: float16, float32 or float64 hold 0..1 as
they are, uint8 holds 0..255 (value / 255) and uint16 0..65535 (value / 65535).

Direction rule: Position, Velocity and Normal turn with the positions (under any of their
names). Position and Velocity are lengths and take a scale too ("scaled"); Normal is a unit
direction and keeps its length ("unit").
"""

import collections

# name: the ZYK name; arity: the arity its other names stand for; type: the export's type,
# None for a channel the export does not write; ply: the PLY properties written and read
# first, () for the generic <name>_x ...; ply_also: other programs' spellings read (never
# written), each a tuple of names, in the order they are tried; vdb, blender: the
# attribute names there, None to keep the ZYK name; blender_type: the Blender attribute type
# it takes that name as, None for any; turns: None, "scaled" or "unit".
WellKnown = collections.namedtuple(
    "WellKnown", "name arity type ply ply_also vdb blender blender_type turns")

WELL_KNOWN = (
    WellKnown("Position", 3, "float32", ("x", "y", "z"), (), "P", "position", "FLOAT_VECTOR",
              "scaled"),
    WellKnown("Color", 3, "float16", ("red", "green", "blue"), (), "Cd", "Color", "FLOAT_COLOR",
              None),
    WellKnown("Velocity", 3, "float16", (),
              (("velocity_x", "velocity_y", "velocity_z"), ("vx", "vy", "vz"),
               ("velocity_0", "velocity_1", "velocity_2")),
              "v", "velocity", "FLOAT_VECTOR", "scaled"),
    WellKnown("Density", 1, "float64", (), (), "density", "density", None, None),
    WellKnown("ID", 1, "uint16", (), (("id",),), "id", "id", "INT", None),
    WellKnown("Normal", 3, None, ("nx", "ny", "nz"), (("normal_x", "normal_y", "normal_z"),), "N",
              None, None, "unit"),
    WellKnown("Opacity", 1, None, ("alpha",), (), None, None, None, None),
    WellKnown("UV", 2, None, ("u", "v"), (("s", "t"),), None, None, None, None),
)

BY_NAME = {channel.name: channel for channel in WELL_KNOWN}

COLOUR_CHANNEL = "Color"
# The colour types and the stored value that stands for 1.
COLOUR_FULL = {"float16": 1, "float32": 1, "float64": 1, "uint8": 255, "uint16": 65535}
COLOUR_ARITIES = (3, 4)


def colour_full(name, type_name, arity):
    """The value standing for 1 in a colour channel of this name, type and arity; 0 when the
    channel is no colour."""
    if name != COLOUR_CHANNEL or arity not in COLOUR_ARITIES:
        return 0
    return COLOUR_FULL.get(type_name, 0)


def turning(name):
    """How a channel of this name moves with the positions: None, "scaled" or "unit"."""
    channel = BY_NAME.get(name)
    return channel.turns if channel else None


def _other_names(channel):
    """A channel's names elsewhere that a ZYK channel may carry: its VDB and Blender names and
    the stem of its PLY spellings ("velocity" of velocity_x ...)."""
    names = {channel.vdb, channel.blender}
    names.update(spelling[0].rpartition("_")[0] for spelling in channel.ply_also)
    return names - {None, "", channel.name}


# Each direction under any of its names: Velocity, velocity, v; Normal, normal, N; ...
_TURNING_UNDER_ANY_NAME = {other: channel.turns for channel in WELL_KNOWN if channel.turns
                           for other in _other_names(channel)}
_TURNING_UNDER_ANY_NAME.update((channel.name, channel.turns) for channel in WELL_KNOWN
                               if channel.turns)


def turning_under_any_name(name):
    """turning() of the direction that `name` is one of the names of (the ZYK name, the
    Blender or VDB name, the stem of a PLY spelling): a channel another program wrote as
    "velocity" or "N" turns as Velocity or Normal does."""
    return _TURNING_UNDER_ANY_NAME.get(name)
