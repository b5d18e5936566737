"""Writing a frame's PointData into a mesh: one vertex per particle, point attributes.

Whole arrays go through foreach_set; nothing loops over the particles in Python. A mesh
that already holds the same number of vertices and the same attributes (the next frame of
a sequence) is overwritten in place; any other is cleared and rebuilt.
"""

from .point_data import VALUE_KEYS, ImportProblem

# The names of the attributes this add-on made, kept on the mesh so that a later frame
# removes those it no longer has and leaves any other attribute alone.
MADE_KEY = "zyk_attributes"


def _layout_matches(mesh, data):
    if len(mesh.vertices) != data.count:
        return False
    made = list(mesh.get(MADE_KEY, []))
    if made != [a.name for a in data.attributes]:
        return False
    for attribute in data.attributes:
        existing = mesh.attributes.get(attribute.name)
        if existing is None or existing.data_type != attribute.data_type \
                or existing.domain != "POINT":
            return False
    return True


def _rebuild(mesh, data, file_name):
    mesh.clear_geometry()
    mesh.vertices.add(data.count)
    for attribute in data.attributes:
        if attribute.data_type == "FLOAT_COLOR":
            made = mesh.color_attributes.new(attribute.name, attribute.data_type, "POINT")
        else:
            made = mesh.attributes.new(attribute.name, attribute.data_type, "POINT")
        if made is None or made.name != attribute.name:
            # Blender keeps some names for its own data ("position", "normal", ...), which
            # attribute_names gives others; any it still refuses or renames stops here.
            raise ImportProblem('%s: the attribute "%s" cannot be made: Blender keeps that '
                                "name for its own data" % (file_name, attribute.name))
    mesh[MADE_KEY] = [a.name for a in data.attributes]
    color = data.attribute("Color")
    if color is not None and color.data_type == "FLOAT_COLOR":
        mesh.color_attributes.active_color = mesh.color_attributes["Color"]
        mesh.color_attributes.render_color_index = mesh.color_attributes.active_color_index


def fill(mesh, data, file_name):
    """Makes `mesh` hold the particles of `data` (a PointData read from `file_name`)."""
    if not _layout_matches(mesh, data):
        _rebuild(mesh, data, file_name)
    mesh.vertices.foreach_set("co", data.positions)
    for attribute in data.attributes:
        layer = mesh.attributes[attribute.name]
        layer.data.foreach_set(VALUE_KEYS[attribute.data_type], attribute.values)
    mesh.update()


def clear(mesh):
    """Shows nothing: no vertex, none of the attributes."""
    mesh.clear_geometry()
    mesh[MADE_KEY] = []
    mesh.update()
