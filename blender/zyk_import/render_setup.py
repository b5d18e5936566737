"""What makes the imported vertices render: points of a radius, or an object instanced on
each of them, and a material of their Color.

A geometry-nodes modifier turns the mesh's vertices into points (Mesh to Points, which keeps
every point attribute) of a fixed radius, or of a channel's value times the import's scale,
and gives them a material whose base colour is the "Color" attribute (a plain grey one when
the file has no colour). Cycles renders the points as spheres.

With instancing, Instance on Points puts an object's geometry (or a unit ico sphere) on every
point, scaled by the same radius; the point attributes become the instances' attributes, which
the material reads as the instancer's "Color", so nothing is realized (a million instances
stay a million instances, not a million copies of their mesh).
"""

import bpy

from .blender_api import new_group_socket

MODIFIER_NAME = "ZYK Points"
ICO_SUBDIVISIONS = 2  # 42 vertices: round enough at a few pixels across


def _radius_socket(nodes, links, radius_attribute, scale):
    """The output of the radius channel times the scale."""
    named = nodes.new("GeometryNodeInputNamedAttribute")
    named.data_type = "FLOAT"
    named.inputs["Name"].default_value = radius_attribute
    times = nodes.new("ShaderNodeMath")
    times.operation = "MULTIPLY"
    times.inputs[1].default_value = scale
    named.location, times.location = (-700, -250), (-500, -250)
    # One "Attribute" output per data type in 3.x (one whose type follows data_type in 4.x);
    # the float one is the VALUE socket.
    value = next(socket for socket in named.outputs if socket.type == "VALUE")
    links.new(value, times.inputs[0])
    return times.outputs["Value"]


def _instance_source(nodes, links, instance_object):
    """The geometry output of the object to instance, or of a unit ico sphere for None."""
    if instance_object is None:
        ico = nodes.new("GeometryNodeMeshIcoSphere")
        ico.inputs["Radius"].default_value = 1.0
        ico.inputs["Subdivisions"].default_value = ICO_SUBDIVISIONS
        ico.location = (-500, -500)
        return ico.outputs["Mesh"]
    info = nodes.new("GeometryNodeObjectInfo")
    info.transform_space = "ORIGINAL"  # its own geometry about its origin, wherever it is
    info.inputs["Object"].default_value = instance_object
    info.location = (-500, -500)
    return info.outputs["Geometry"]


def _points_node_group(name, radius, radius_attribute, scale, material, instancing,
                       instance_object):
    group = bpy.data.node_groups.new(name, "GeometryNodeTree")
    new_group_socket(group, "Geometry", "INPUT", "NodeSocketGeometry")
    new_group_socket(group, "Geometry", "OUTPUT", "NodeSocketGeometry")
    nodes, links = group.nodes, group.links
    given = nodes.new("NodeGroupInput")
    out = nodes.new("NodeGroupOutput")
    to_points = nodes.new("GeometryNodeMeshToPoints")
    to_points.mode = "VERTICES"
    set_material = nodes.new("GeometryNodeSetMaterial")
    set_material.inputs["Material"].default_value = material
    given.location, to_points.location = (-500, 0), (-250, 0)
    set_material.location, out.location = (0, 0), (500, 0)
    links.new(given.outputs["Geometry"], to_points.inputs["Mesh"])
    radius_output = (_radius_socket(nodes, links, radius_attribute, scale)
                     if radius_attribute else None)
    if radius_output is not None:
        links.new(radius_output, to_points.inputs["Radius"])
    else:
        to_points.inputs["Radius"].default_value = radius

    if not instancing:
        links.new(to_points.outputs["Points"], set_material.inputs["Geometry"])
        links.new(set_material.outputs["Geometry"], out.inputs["Geometry"])
        return group
    instance = nodes.new("GeometryNodeInstanceOnPoints")
    instance.location = (250, 0)
    set_material.location = (0, -500)
    links.new(_instance_source(nodes, links, instance_object), set_material.inputs["Geometry"])
    links.new(to_points.outputs["Points"], instance.inputs["Points"])
    links.new(set_material.outputs["Geometry"], instance.inputs["Instance"])
    if radius_output is not None:
        links.new(radius_output, instance.inputs["Scale"])  # a float scales all three axes
    else:
        instance.inputs["Scale"].default_value = (radius, radius, radius)
    links.new(instance.outputs["Instances"], out.inputs["Geometry"])
    return group


def _color_material(name, has_color, instancing):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = nodes.get("Principled BSDF")
    if has_color:
        color = nodes.new("ShaderNodeAttribute")
        # An instance reads the attribute of its point as the instancer's.
        color.attribute_type = "INSTANCER" if instancing else "GEOMETRY"
        color.attribute_name = "Color"
        color.location = (-300, 200)
        material.node_tree.links.new(color.outputs["Color"], shader.inputs["Base Color"])
    return material


def add_points_setup(obj, radius, radius_attribute, scale, has_color, instancing=False,
                     instance_object=None):
    """Adds the modifier, its node group and the material to `obj`; returns what it made.

    With `instancing`, `instance_object` (an object, or None for a unit ico sphere) is
    instanced on every point, scaled by the point's radius."""
    material = _color_material(obj.name + " Color", has_color, instancing)
    obj.data.materials.append(material)
    group = _points_node_group(obj.name + " Points", radius, radius_attribute, scale, material,
                               instancing, instance_object)
    modifier = obj.modifiers.new(MODIFIER_NAME, "NODES")
    modifier.node_group = group
    return [material, group]
