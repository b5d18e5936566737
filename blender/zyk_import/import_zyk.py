"""Importing a ZYK file, or the sequence it is a frame of, as one object of points.

load() reads and converts everything it needs before it makes anything, and removes what it
made if a later step fails, so a failed import leaves the scene as it was.
"""

import collections
import os
import sys

import bpy

from . import frame_follower, points_mesh, render_setup, scene_view, zykio
from .point_data import ImportProblem, _vectors, point_data

Options = collections.namedtuple(
    "Options", "axis_conversion scale radius radius_channel use_sequence frame_offset outside")
Options.__new__.__defaults__ = (True, 1.0, 0.05, "", True, 0, "HOLD")

# The pieces of a pattern's name: "%%", a frame field, or one other character.


def _sequence_of(filepath, options, warn):
    """The zykio.Sequence to import for `filepath`, or None for the one file."""
    # A name with a frame field is the one file it names when no frame of it is on disk
    # and it is itself a file ("take#1.0002.zyk"), whatever the Sequence option says.
    if not zykio.names_one_file(filepath):
        return zykio.sequence(filepath)
    if not options.use_sequence:
        return None
    pattern = zykio.pattern_of(filepath)
    if pattern is None:
        why = zykio.why_no_pattern(filepath)
        if why is not None:
            warn("%s: imported as one file: %s, so its sequence is not imported"
                 % (filepath, why))
        return None
    sequence = zykio.sequence(pattern)
    return sequence if len(sequence) > 1 else None


def _check_frames(sequence, offset):
    """Refuses a sequence whose frames, or scene frames (frame + offset), a scene cannot
    hold: Blender keeps frames in 32 bits, the scene's within its frame range."""
    limits = bpy.types.Scene.bl_rna.properties["frame_current"]
    low, high = limits.hard_min, limits.hard_max
    first, last = sequence.frames[0], sequence.frames[-1]
    if not all(low <= frame <= high for frame in (first, last, first + offset, last + offset)):
        raise ImportProblem("%s: frames %d to %d (scene frames %d to %d) are outside the frames "
                            "a Blender scene holds (%d to %d)" % (
                                sequence.pattern, first, last, first + offset, last + offset,
                                low, high))


def display_name(path):
    """An object name for a file or a pattern: its name without extension (and frame field)."""
    name = os.path.basename(path)
    stem = name[:name.rfind(".")] if "." in name[1:] else name
    if zykio.is_pattern(path):
        stem = zykio.without_frame_field(stem).strip("._- ")
    return stem or name


def _radius_attribute(data, channel, file_name):
    """The attribute that holds the radius channel's values, or "" for the fixed radius."""
    if not channel:
        return ""
    names = data.channels.get(channel)
    if names is None or len(names) != 1 or data.attribute(names[0]).data_type not in (
            "FLOAT", "INT"):
        raise ImportProblem('%s: no channel "%s" of arity 1 for the point radius'
                            % (file_name, channel))
    return names[0]


def _instance_object(name, file_name):
    """The object to instance, None for the ico sphere (an empty name)."""
    if not name:
        return None
    obj = bpy.data.objects.get(name)
    if obj is None:
        raise ImportProblem('%s: no object "%s" to instance on the points' % (file_name, name))
    if obj.type not in GEOMETRY_TYPES:
        raise ImportProblem('%s: the object "%s" to instance is a %s, which has no geometry'
                            % (file_name, name, obj.type.lower()))
    return obj


# The object types whose geometry Instance on Points can take.
GEOMETRY_TYPES = {"MESH", "CURVE", "SURFACE", "FONT", "META", "CURVES", "POINTCLOUD", "VOLUME"}


def _print_warning(text):
    print("ZYK import: %s" % text, file=sys.stderr)


def _remove(made):
    for block in reversed(made):
        if isinstance(block, bpy.types.Object):
            bpy.data.objects.remove(block)
        elif isinstance(block, bpy.types.Mesh):
            bpy.data.meshes.remove(block)
        elif isinstance(block, bpy.types.Material):
            bpy.data.materials.remove(block)
        elif isinstance(block, bpy.types.NodeTree):
            bpy.data.node_groups.remove(block)


def load(context, filepath, options=Options(), warn=None, *, frame_camera=False,
         add_light=False, use_instances=False, instance_object=""):
    """Imports `filepath` (a file, or a pattern "name.####.zyk"); returns the new object.

    frame_camera: place the scene's camera (a new one when it has none) to see every point
    of every frame. add_light: a sun when the scene has no light. use_instances: instance
    the object named `instance_object` (a unit ico sphere for "") on every point, scaled by
    its radius.

    Raises OSError (a file that cannot be opened, a missing frame) or ValueError (a damaged
    file, a channel Blender cannot hold, frames a scene cannot hold), with the message
    naming the file. warn(text) is called with what the import did otherwise than asked
    (default: printed).
    """
    if warn is None:
        warn = _print_warning
    # Absolute, so that a sequence finds its frames whatever the working folder later is
    # ("//" names a path beside the .blend).
    filepath = os.path.abspath(bpy.path.abspath(os.fsdecode(filepath)))
    sequence = _sequence_of(filepath, options, warn)
    if sequence is not None:
        _check_frames(sequence, options.frame_offset)
    settings = None
    shown = None
    if sequence is None:
        path = filepath
        key, data = None, point_data(zykio.read(path), path, options.axis_conversion,
                                     options.scale)
    else:
        settings = frame_follower.settings_of(
            sequence.pattern, sequence.frames[0], sequence.frames[-1], options.frame_offset,
            options.outside, options.axis_conversion, options.scale)
        shown = frame_follower.file_frame(settings, context.scene.frame_current)
        # Nothing shown at this frame: the first frame is still read, to check it.
        checked = sequence.frames[0] if shown is None else shown
        path = sequence.path(checked)
        key, data = frame_follower.load_frame(path, options.axis_conversion, options.scale,
                                              checked)
    radius_attribute = _radius_attribute(data, options.radius_channel, path)
    instanced = _instance_object(instance_object, path) if use_instances else None
    box = None
    if frame_camera:
        paths = [path] if sequence is None else [sequence.path(f) for f in sequence.frames]
        box = scene_view.bounds(
            paths, lambda xyz: _vectors(xyz, options.axis_conversion, options.scale),
            options.radius, options.radius_channel, options.scale)
        if box is None:
            warn("%s: no point has a finite position, so the camera is left where it is"
                 % path)

    made = []
    try:
        name = display_name(filepath if sequence is None else sequence.pattern)
        mesh = bpy.data.meshes.new(name)
        made.append(mesh)
        points_mesh.fill(mesh, data, path)
        obj = bpy.data.objects.new(name, mesh)
        made.append(obj)
        made += render_setup.add_points_setup(obj, options.radius, radius_attribute,
                                              options.scale, data.attribute("Color") is not None,
                                              use_instances, instanced)
        if sequence is not None:
            if shown is None:
                points_mesh.clear(mesh)
                key = None
            frame_follower.start(obj, sequence, settings, key)
            # Handlers change data while an animation renders: the interface must wait.
            context.scene.render.use_lock_interface = True
        context.collection.objects.link(obj)
    except BaseException:
        _remove(made)
        raise
    for other in context.view_layer.objects.selected:
        other.select_set(False)
    obj.select_set(True)
    context.view_layer.objects.active = obj
    if box is not None:
        scene_view.frame_camera(context, *box)
    if add_light and not scene_view.has_light(context.scene):
        scene_view.add_light(context)
    return obj
