"""Attribute names that Blender keeps as they are given, for the attributes of one frame.

Blender renames or refuses some names: an empty one becomes "Attribute", one longer than
63 bytes is cut, one that another attribute of the mesh has gets ".001", and the names of
its own data ("position", "id" unless it is an integer, ...) cannot be made at all. Looking
an attribute up by the name asked for then fails. So each name is made one that Blender
keeps, the same for every frame of the same channels:
  ""                           "unnamed"
  longer than 63 UTF-8 bytes   cut to 63 bytes, at a character's end
  a name of Blender's own data the name with ".001" (or the first free ".NNN")
  a name taken by an earlier attribute of the file (in table order): the same
"""

MAX_BYTES = 63  # Blender's attribute names hold 64 bytes, the ending zero included
EMPTY_NAME = "unnamed"

# Mesh data Blender 3.4 keeps under these names: an attribute of that name cannot be made
# (or, for the selection and hidden flags, would be taken for Blender's own).
_BLENDER_NAMES = {"position", "normal", "material_index", "shade_smooth", "crease",
                  ".select_vert", ".select_edge", ".select_poly", ".hide_vert", ".hide_edge",
                  ".hide_poly"}


def _cut(name, size=MAX_BYTES):
    data = name.encode("utf-8")
    if len(data) <= size:
        return name
    return data[:size].decode("utf-8", "ignore")  # "ignore" drops a character cut in two


def _blender_keeps(name, data_type):
    if name in _BLENDER_NAMES:
        return False
    return name != "id" or data_type == "INT"  # Blender's own "id" is an integer


def blender_names(wanted):
    """The name each (name, data type) of `wanted` is made as, in the same order."""
    taken = set()
    names = []
    for name, data_type in wanted:
        name = _cut(name or EMPTY_NAME)
        if name in taken or not _blender_keeps(name, data_type):
            number = 1
            while True:
                suffix = ".%03d" % number
                candidate = _cut(name, MAX_BYTES - len(suffix)) + suffix
                if candidate not in taken and _blender_keeps(candidate, data_type):
                    break
                number += 1
            name = candidate
        taken.add(name)
        names.append(name)
    return names
