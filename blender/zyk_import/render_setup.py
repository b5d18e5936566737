"""What makes the imported vertices render: points of a radius, and a material of their Color.

A geometry-nodes modifier turns the mesh's vertices into points (Mesh to Points, which keeps
every point attribute) of a fixed radius, or of a channel's value times the import's scale,
and gives them a material whose base colour is the "Color" attribute (a plain grey one when
the file has no colour). Cycles renders the points as spheres.
"""

import bpy

MODIFIER_NAME = "ZYK Points"


def _points_node_group(name, radius, radius_attribute, scale, material):
    group = bpy.data.node_groups.new(name, "GeometryNodeTree")
    group.inputs.new("NodeSocketGeometry", "Geometry")
    group.outputs.new("NodeSocketGeometry", "Geometry")
    nodes, links = group.nodes, group.links
    given = nodes.new("NodeGroupInput")
    out = nodes.new("NodeGroupOutput")
    to_points = nodes.new("GeometryNodeMeshToPoints")
    to_points.mode = "VERTICES"
    set_material = nodes.new("GeometryNodeSetMaterial")
    set_material.inputs["Material"].default_value = material
    given.location, to_points.location = (-500, 0), (-250, 0)
    set_material.location, out.location = (0, 0), (250, 0)

    links.new(given.outputs["Geometry"], to_points.inputs["Mesh"])
    links.new(to_points.outputs["Points"], set_material.inputs["Geometry"])
    links.new(set_material.outputs["Geometry"], out.inputs["Geometry"])
    if radius_attribute:
        named = nodes.new("GeometryNodeInputNamedAttribute")
        named.data_type = "FLOAT"
        named.inputs["Name"].default_value = radius_attribute
        times = nodes.new("ShaderNodeMath")
        times.operation = "MULTIPLY"
        times.inputs[1].default_value = scale
        named.location, times.location = (-700, -250), (-500, -250)
        # One "Attribute" output per data type; the float one is the VALUE socket.
        value = next(socket for socket in named.outputs if socket.type == "VALUE")
        links.new(value, times.inputs[0])
        links.new(times.outputs["Value"], to_points.inputs["Radius"])
    else:
        to_points.inputs["Radius"].default_value = radius
    return group


def _color_material(name, has_color):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = nodes.get("Principled BSDF")
    if has_color:
        color = nodes.new("ShaderNodeAttribute")
        color.attribute_type = "GEOMETRY"
        color.attribute_name = "Color"
        color.location = (-300, 200)
        material.node_tree.links.new(color.outputs["Color"], shader.inputs["Base Color"])
    return material


def add_points_setup(obj, radius, radius_attribute, scale, has_color):
    """Adds the modifier, its node group and the material to `obj`; returns what it made."""
    material = _color_material(obj.name + " Color", has_color)
    obj.data.materials.append(material)
    group = _points_node_group(obj.name + " Points", radius, radius_attribute, scale, material)
    modifier = obj.modifiers.new(MODIFIER_NAME, "NODES")
    modifier.node_group = group
    return [material, group]
