"""Playing a sequence forward: its next frames are read ahead on worker threads.

When the frame handler sees an object's scene frame follow the one before by one (or the
scene plays, or renders, forward), the object's next file frames are read and converted
(zykio.read, then point_data: NumPy and file work, which let other threads run) on worker
threads, at most `budget()` frames of it read or held at once (the add-on preference
"Frames Read Ahead", 0 for none), the reads started in turns (read_pacing). The handler
takes its frame from there and writes it into the mesh itself, on the main thread, where
Blender's data may be touched.

A frame is taken from the read-ahead only under the key the frame cache would give it now
(the file's path, time, size, the axes and the scale), so a file changed since its read is
read again. Any other frame change (a jump, a step backwards) stops the object's read-ahead
and its frame is read directly, as are frames the read-ahead failed on (so the failure says
what a direct read says). The read-ahead also stops, leaving no worker thread, at the
sequence's last frame, when the object goes, when a file is opened, when the add-on is
disabled, and when the scene has not moved for STILL_SECONDS without playing or rendering.
"""

import os
import time

import bpy

from . import zykio
from .point_data import axes_of, point_data
from .read_pacing import ReadPacing

DEFAULT_FRAMES = 4
MAX_FRAMES = 64
STILL_SECONDS = 0.5  # no frame change for this long, and nothing plays: the read-ahead stops

_ahead = {}  # an object's as_pointer() -> its _ReadAhead
_previous = {}  # an object's as_pointer() -> the scene frame it showed last
_last_change = [0.0]  # time.monotonic() of the last frame change


def cache_key(path, axis_conversion, scale):
    """The frame cache's key of a file read with these options: it names the file's state."""
    status = os.stat(path)
    return (path, status.st_mtime_ns, status.st_size, axes_of(axis_conversion), float(scale))


def read_converted(path, axis_conversion, scale):
    """(cache key, PointData) of a file; touches no Blender data, so any thread may call it."""
    key = cache_key(path, axis_conversion, scale)
    return key, point_data(zykio.read(path), path, axis_conversion, scale)


def budget():
    """The frames a sequence object may read ahead: the add-on's preference."""
    addon = bpy.context.preferences.addons.get(__package__)
    preferences = addon.preferences if addon is not None else None
    return preferences.read_ahead_frames if preferences is not None else DEFAULT_FRAMES


class _ReadAhead:
    """One object's file frames `start`..`last` read ahead (zykio.ReadAhead)."""

    def __init__(self, path_of, start, last, axis_conversion, scale, window):
        self.options = (tuple(axes_of(axis_conversion)), float(scale))
        self.next = start  # the frame the iterator yields next
        self.window = window
        # As many workers as cores, at most one a frame of the window (as threads=0 gives).
        threads = min(zykio._writer.usable_cores(), window)
        self.pacing = ReadPacing(threads)
        self.frames = zykio.ReadAhead(
            range(start, last + 1),
            lambda frame: self.pacing.run(read_converted, path_of(frame), axis_conversion,
                                          scale),
            threads=threads, frames_ahead=window, name="ZYK read-ahead")

    def take(self, frame):
        """(key, data) read for `frame`; None for a frame behind or too far ahead. The read's
        error, or StopIteration, when the frame's read failed."""
        if frame < self.next or frame >= self.next + self.window:
            return None
        while True:
            item, result = next(self.frames)
            self.next = item + 1
            if item == frame:
                return result

    def close(self):
        self.pacing.stop()  # a read waiting for its turn ends now, not after its wait
        self.frames.close()


def _moving():
    """The scene plays, or an animation renders: the frames keep coming."""
    if bpy.app.is_job_running("RENDER"):
        return True
    return any(window.screen and window.screen.is_animation_playing
               for window in bpy.context.window_manager.windows)


def frame_for(obj, settings, scene_frame, frame, path):
    """(key, data) of the file frame `frame` (file `path`) as read ahead for `obj` at
    `scene_frame`, or None to read it directly. Starts, keeps or stops the object's
    read-ahead as the scene frame moves on."""
    pointer = obj.as_pointer()
    previous = _previous.get(pointer)
    _previous[pointer] = scene_frame
    _last_change[0] = time.monotonic()
    window = budget()
    forward = previous is not None and (scene_frame == previous + 1 or (
        scene_frame > previous and _moving()))
    options = (tuple(axes_of(settings["axis_conversion"])), float(settings["scale"]))
    ahead = _ahead.get(pointer)
    if ahead is not None and (not forward or ahead.options != options
                              or ahead.window != window):
        stop(pointer)
        ahead = None
    if not forward or window < 1 or frame is None:
        return None
    taken = None
    if ahead is not None:
        try:
            taken = ahead.take(frame)
        except Exception:  # noqa: BLE001  (read directly: its failure says what is wrong)
            taken = None
            stop(pointer)
            ahead = None
        if taken is not None and taken[0] != cache_key(path, *options):
            taken = None  # the file changed since it was read
    if frame >= settings["last"]:
        stop(pointer)  # nothing is left to read ahead
    elif ahead is None or frame >= ahead.next + ahead.window:
        stop(pointer)
        sequence_path = _path_function(settings)
        _ahead[pointer] = _ReadAhead(sequence_path, frame + 1, settings["last"],
                                     settings["axis_conversion"], settings["scale"], window)
        _watch()
    return taken


def _path_function(settings):
    from .frame_follower import sequence_of  # the follower imports this module

    return sequence_of(settings).path


def stop(pointer):
    """Stops one object's read-ahead: no worker thread of it is left."""
    ahead = _ahead.pop(pointer, None)
    if ahead is not None:
        ahead.close()


def stop_all():
    for pointer in list(_ahead):
        stop(pointer)
    _previous.clear()


def running():
    return bool(_ahead)


def keep_only(pointers):
    """Stops the read-ahead of every object but those of `pointers` (the objects gone)."""
    for pointer in list(_ahead):
        if pointer not in pointers:
            stop(pointer)
    for pointer in list(_previous):
        if pointer not in pointers:
            del _previous[pointer]


def check_still():
    """Stops every read-ahead when the scene has not moved for STILL_SECONDS and nothing
    plays; a timer calls it. Returns the timer's next interval, None once stopped."""
    if not _ahead:
        return None
    if _moving() or time.monotonic() - _last_change[0] < STILL_SECONDS:
        return STILL_SECONDS / 2
    for pointer in list(_ahead):
        stop(pointer)
    return None


def _watch():
    if not bpy.app.timers.is_registered(check_still):
        bpy.app.timers.register(check_still, first_interval=STILL_SECONDS / 2)
