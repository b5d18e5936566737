"""Importing ZYK files, or the sequences they are frames of, each as one object of points.

load_files() reads and converts a file before it makes anything of it, and removes all it
made if a later step or file fails, so a failed import leaves the scene as it was.
"""

import collections
import os
import sys

import bpy
from bpy_extras.io_utils import axis_conversion

from . import frame_follower, points_mesh, render_setup, scene_view, zykio
from .point_data import ImportProblem, _vectors, point_data

# The import's options, the operator's properties of the same names.
Options = collections.namedtuple(
    "Options", "axis_forward axis_up scale radius radius_channel use_sequence frame_offset "
               "outside set_frame_range use_motion_blur frame_camera add_light use_instances "
               "instance_object")
Options.__new__.__defaults__ = ("-Z", "Y", 1.0, 0.05, "", True, 0, "HOLD", True, False, False,
                                False, False, "")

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


def signed_axes(axis_forward, axis_up):
    """The file's axes as point_data's signed axes: the file's forward axis becomes Blender's
    Y and its up axis Blender's Z, as Blender's own importers turn them."""
    axes = ("X", "Y", "Z", "-X", "-Y", "-Z")
    if axis_forward not in axes or axis_up not in axes:
        raise ImportProblem("Forward (%s) and Up (%s) must each be one of %s"
                            % (axis_forward, axis_up, ", ".join(axes)))
    if axis_forward[-1] == axis_up[-1]:
        raise ImportProblem("Forward (%s) and Up (%s) are the same axis" % (axis_forward,
                                                                          axis_up))
    matrix = axis_conversion(from_forward=axis_forward, from_up=axis_up)
    # A matrix of one 1 or -1 a row: which file axis each Blender axis takes, and its sign.
    return tuple(next((i + 1) * int(value) for i, value in enumerate(row) if value)
                 for row in matrix)


def _read(filepath, sequence, options, axes, scene_frame):
    """What one chosen file (or its sequence) imports: (path read, settings, shown frame,
    cache key, PointData)."""
    if sequence is None:
        return filepath, None, None, None, point_data(zykio.read(filepath), filepath, axes,
                                                              options.scale)
    _check_frames(sequence, options.frame_offset)
    settings = frame_follower.settings_of(
        sequence.pattern, sequence.frames[0], sequence.frames[-1], options.frame_offset,
        options.outside, axes, options.scale)
    shown = frame_follower.file_frame(settings, scene_frame)
    # Nothing shown at this frame: the first frame is still read, to check it.
    checked = sequence.frames[0] if shown is None else shown
    path = sequence.path(checked)
    key, data = frame_follower.load_frame(path, axes, options.scale, checked)
    return path, settings, shown, key, data


def _make(context, filepath, sequence, options, axes, made):
    """Imports one chosen file or its sequence, adding what it makes to `made`; returns the
    object."""
    path, settings, shown, key, data = _read(filepath, sequence, options, axes,
                                             context.scene.frame_current)
    radius_attribute = _radius_attribute(data, options.radius_channel, path)
    instanced = (_instance_object(options.instance_object, path) if options.use_instances
                 else None)
    name = display_name(filepath if sequence is None else sequence.pattern)
    mesh = bpy.data.meshes.new(name)
    made.append(mesh)
    points_mesh.fill(mesh, data, path)
    obj = bpy.data.objects.new(name, mesh)
    made.append(obj)
    made += render_setup.add_points_setup(obj, options.radius, radius_attribute,
                                          options.scale, data.attribute("Color") is not None,
                                          options.use_instances, instanced)
    if sequence is not None:
        if shown is None:
            points_mesh.clear(mesh)
            key = None
        frame_follower.start(obj, sequence, settings, key)
        # Handlers change data while an animation renders: the interface must wait.
        context.scene.render.use_lock_interface = True
    context.collection.objects.link(obj)
    return obj


def _absolute(filepath):
    # Absolute, so that a sequence finds its frames whatever the working folder later is
    # ("//" names a path beside the .blend).
    return os.path.abspath(bpy.path.abspath(os.fsdecode(filepath)))


def _set_frame_range(scene, sequences, offset, warn):
    """The scene's frame start and end to the sequences' scene frames (their frames plus the
    offset), within the range a scene's start and end hold."""
    first = min(sequence.frames[0] for sequence in sequences) + offset
    last = max(sequence.frames[-1] for sequence in sequences) + offset
    low = bpy.types.Scene.bl_rna.properties["frame_start"].hard_min
    if last < low:
        warn("the scene's frame range is left as it was: the sequence's scene frames %d to %d "
             "are before %d, where a scene's frame range starts at the earliest"
             % (first, last, low))
        return
    if first < low:
        warn("the scene's frame range is set to %d to %d: the sequence's scene frames start "
             "at %d, and a scene's frame range at %d at the earliest" % (low, last, first, low))
        first = low
    # Start first: a start after the old end moves the end along, which is then set.
    scene.frame_start = first
    scene.frame_end = last


def load_files(context, filepaths, warn=None, **options):
    """Imports each of `filepaths` (files, or patterns "name.####.zyk") as its own object;
    several frames of one sequence import that sequence once. Returns the new objects.

    Options are the operator's properties (Options). Raises OSError (a file that cannot be
    opened, a missing frame) or ValueError (a damaged file, a channel Blender cannot hold,
    frames a scene cannot hold), with the message naming the file; any error has the chosen
    file it came from as its zyk_file. Nothing is left made when one file fails. warn(text)
    is called with what the import did otherwise than asked (default: printed).
    """
    if warn is None:
        warn = _print_warning
    options = Options(**options)
    axes = signed_axes(options.axis_forward, options.axis_up)
    made, objects, sequences, objects_paths = [], [], {}, []
    for filepath in map(_absolute, filepaths):
        try:
            sequence = _sequence_of(filepath, options, warn)
            if sequence is not None and sequence.pattern in sequences:
                continue  # another frame of a sequence imported already
            objects.append(_make(context, filepath, sequence, options, axes, made))
        except BaseException as error:
            _remove(made)
            error.zyk_file = filepath
            raise
        if sequence is not None:
            sequences[sequence.pattern] = sequence
        objects_paths += ([filepath] if sequence is None
                          else [sequence.path(frame) for frame in sequence.frames])
    try:
        # Reads every frame's positions when the camera is framed: a frame that cannot be
        # read fails the import, as a chosen file does.
        _set_the_view(context, objects_paths, options, axes, warn)
    except BaseException:
        _remove(made)
        raise
    scene = context.scene
    if sequences and options.set_frame_range:
        _set_frame_range(scene, sequences.values(), options.frame_offset, warn)
    if options.use_motion_blur:
        # Cycles blurs the points along their "velocity" attribute (units per second).
        scene.render.use_motion_blur = True
    for other in context.view_layer.objects.selected:
        other.select_set(False)
    for obj in objects:
        obj.select_set(True)
    if objects:
        context.view_layer.objects.active = objects[-1]
    return objects


def _set_the_view(context, paths, options, axes, warn):
    """Frame the camera on every point of every frame imported, and add a light, as asked."""
    if options.frame_camera and paths:
        box = scene_view.bounds(paths, lambda xyz: _vectors(xyz, axes, options.scale),
                                options.radius, options.radius_channel, options.scale)
        if box is None:
            warn("%s: no point has a finite position, so the camera is left where it is"
                 % paths[0])
        else:
            scene_view.frame_camera(context, *box)
    if options.add_light and not scene_view.has_light(context.scene):
        scene_view.add_light(context)


def load(context, filepath, warn=None, **options):
    """Imports one file, or the sequence it is a frame of (load_files); returns the object."""
    return load_files(context, [filepath], warn, **options)[0]
