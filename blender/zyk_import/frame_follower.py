"""Sequences: the imported object's data follows the scene's frame.

A sequence object keeps what it shows in its custom property "zyk_sequence" (the pattern,
its first and last frame, the frame offset, what shows outside the frames, the axis
conversion and scale), so a saved .blend plays again when opened with the add-on enabled.
On every frame change (also each frame of an animation render) the handler reads the file
of the scene's frame minus the offset, converts it and writes it into the mesh; the last few
frames read stay converted in memory. While the scene plays forward the next frames are read
on worker threads meanwhile (read_ahead). Scene frames before the first frame or after the last
hold the nearest frame, or show nothing, as the import chose.

A frame that cannot be read (deleted, damaged, not a regular file) or that fails in any other
way shows nothing: the object's mesh is emptied, the message (naming the file) is printed and
kept in the property's "error" entry.
"""

import collections
import os
import sys

import bpy

from . import points_mesh, read_ahead, zykio
from .failure import failure_text

SETTINGS_KEY = "zyk_sequence"
CACHED_FRAMES = 4

_cache = collections.OrderedDict()  # (path, mtime, size, axis, scale) -> PointData
_sequences = {}  # pattern -> a zykio.Sequence of it, which names any frame's file
# On the mesh: which file (name, time, size, options) it holds, "" for none. Kept in the
# .blend with the mesh, so an opened file knows what its meshes hold.
SHOWN_KEY = "zyk_shown"


def settings_of(pattern, first, last, offset, outside, axis_conversion, scale):
    return {"pattern": pattern, "first": first, "last": last, "offset": offset,
            "outside": outside, "axis_conversion": axis_conversion, "scale": scale}


def file_frame(settings, scene_frame):
    """The sequence's frame shown at `scene_frame`, or None for nothing."""
    frame = scene_frame - settings["offset"]
    first, last = settings["first"], settings["last"]
    if first <= frame <= last:
        return frame
    if settings["outside"] == "EMPTY":
        return None
    return min(max(frame, first), last)


def frame_path(settings, frame):
    """The file of a frame; FileNotFoundError "PATH: frame F of the sequence ... is missing"
    when it is not on disk (any other frame may be)."""
    pattern = settings["pattern"]
    sequence = _sequences.get(pattern)
    if sequence is None or not os.path.exists(sequence.path(frame)):
        sequence = zykio.sequence(pattern, frames=(frame, frame))
        _sequences[pattern] = sequence
    return sequence.path(frame)


def sequence_of(settings):
    """A zykio.Sequence of the settings' pattern, which names any frame's file."""
    pattern = settings["pattern"]
    if pattern not in _sequences:
        _sequences[pattern] = zykio.sequence(pattern)
    return _sequences[pattern]


def load_frame(path, axis_conversion, scale, frame=None):
    """The PointData of one file (the sequence's frame `frame`), from the cache when the file
    has not changed since."""
    key = read_ahead.cache_key(path, axis_conversion, scale)
    data = _cache.get(key)
    if data is None:
        try:
            key, data = read_ahead.read_converted(path, axis_conversion, scale)
        except zykio.NotRegularFileError:
            if frame is None:
                raise
            raise zykio.NotRegularFileError(path, frame) from None
        remember(key, data)
    else:
        _cache.move_to_end(key)
    return key, data


def remember(key, data):
    """Keeps a frame read in the cache, which drops the frame used longest ago."""
    _cache[key] = data
    _cache.move_to_end(key)
    while len(_cache) > CACHED_FRAMES:
        _cache.popitem(last=False)


def show_frame(obj, scene_frame):
    """Makes the sequence object `obj` show the scene frame `scene_frame`."""
    settings = obj[SETTINGS_KEY]
    mesh = obj.data
    frame = file_frame(settings, scene_frame)
    path = settings["pattern"]
    try:
        key = None
        if frame is not None:
            path = frame_path(settings, frame)
        taken = read_ahead.frame_for(obj, settings, scene_frame, frame, path)
        if taken is not None:
            key, data = taken
            remember(key, data)
        elif frame is not None:
            key, data = load_frame(path, settings["axis_conversion"], settings["scale"], frame)
        if _key_text(key) != mesh.get(SHOWN_KEY):
            if key is None:
                points_mesh.clear(mesh)
            else:
                points_mesh.fill(mesh, data, path)
        if "error" in settings:
            del settings["error"]
    except Exception as error:  # noqa: BLE001  (any failure: an empty mesh that says why)
        key = None
        points_mesh.clear(mesh)
        message = failure_text(error, path, frame)
        settings["error"] = message
        print("ZYK import: %s" % message, file=sys.stderr)
    if mesh.get(SHOWN_KEY) != _key_text(key):
        mesh[SHOWN_KEY] = _key_text(key)


def _key_text(key):
    return "" if key is None else repr(key)


@bpy.app.handlers.persistent
def on_frame_change(scene, depsgraph=None):
    shown = set()
    for obj in scene.objects:
        if SETTINGS_KEY in obj and obj.type == "MESH":
            show_frame(obj, scene.frame_current)
            shown.add(obj.as_pointer())
    read_ahead.keep_only(shown)


@bpy.app.handlers.persistent
def on_depsgraph_update(scene, depsgraph=None):
    # An object deleted: its read-ahead stops.
    if read_ahead.running():
        read_ahead.keep_only({obj.as_pointer() for obj in scene.objects
                              if SETTINGS_KEY in obj and obj.type == "MESH"})


@bpy.app.handlers.persistent
def on_load(*_):
    read_ahead.stop_all()


def start(obj, sequence, settings, shown_key):
    """Makes `obj` a sequence object; its mesh holds the frame of `shown_key` (None: none)."""
    _sequences[settings["pattern"]] = sequence
    obj[SETTINGS_KEY] = settings
    obj.data[SHOWN_KEY] = _key_text(shown_key)


_HANDLERS = ((bpy.app.handlers.frame_change_pre, on_frame_change),
             (bpy.app.handlers.depsgraph_update_post, on_depsgraph_update),
             (bpy.app.handlers.load_pre, on_load))


def register():
    for handlers, handler in _HANDLERS:
        if handler not in handlers:
            handlers.append(handler)


def unregister():
    for handlers, handler in _HANDLERS:
        if handler in handlers:
            handlers.remove(handler)
    read_ahead.stop_all()
    if bpy.app.timers.is_registered(read_ahead.check_still):
        bpy.app.timers.unregister(read_ahead.check_still)
    _cache.clear()
    _sequences.clear()
