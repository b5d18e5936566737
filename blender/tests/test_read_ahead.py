"""Playing a sequence forward reads its next frames ahead on worker threads: the frames equal
those read directly, the frames held stay within the preference, a jump or a step backwards
reads directly, and the workers stop (none left) whenever the playing stops.

Headless Blender plays nothing, so the scene "plays forward" here as the handler sees it:
frame_set(f), f + 1, f + 2, ...
"""

import gc
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

import support  # noqa: E402
from support import attribute_values, vertex_positions, zykio  # noqa: E402
from zyk_import import frame_follower, read_ahead  # noqa: E402
from zyk_import.point_data import PointData, point_data  # noqa: E402

LAST = 12


def write_sequence(folder, frames):
    """Frame F: 100 + F particles with positions, velocities, ids and colours of F."""
    rng = np.random.default_rng(0)
    for frame in frames:
        count = 100 + frame
        zykio.write(folder / ("seq.%04d.zyk" % frame), {
            "Position": rng.normal(frame, 1, (count, 3)).astype(np.float32),
            "Velocity": rng.normal(0, 1, (count, 3)).astype(np.float32),
            "ID": np.arange(count, dtype=np.uint32),
            "Color": (np.full((count, 3), frame / LAST), "float16")})
    return folder / ("seq.%04d.zyk" % frames[0])


def workers():
    return [thread for thread in threading.enumerate()
            if thread.name.startswith(zykio._read_ahead.THREAD_NAME)]


def frames_in_memory():
    """The converted frames alive anywhere (the cache, the read-ahead, in flight)."""
    gc.collect()
    return sum(type(thing) is PointData for thing in gc.get_objects())


class ReadAhead(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.first = write_sequence(self.folder, list(range(1, LAST + 1)))
        self.set_budget(3)
        self.direct = []  # the file frames the handler read itself
        real = frame_follower.load_frame

        def load_frame(path, axis_conversion, scale, frame=None):
            self.direct.append(frame)
            return real(path, axis_conversion, scale, frame)

        frame_follower.load_frame = load_frame
        self.addCleanup(setattr, frame_follower, "load_frame", real)
        self.addCleanup(read_ahead.stop_all)
        bpy.context.scene.frame_set(1)
        _, (self.obj,) = self.import_zyk(self.first, scale=2.0)
        self.direct.clear()

    def set_budget(self, frames):
        preferences = bpy.context.preferences.addons["zyk_import"].preferences
        before = preferences.read_ahead_frames
        preferences.read_ahead_frames = frames
        self.addCleanup(setattr, preferences, "read_ahead_frames", before)

    def step(self, frame):
        """Goes to `frame`; checks the mesh against the frame read directly."""
        bpy.context.scene.frame_set(frame)
        path = self.folder / ("seq.%04d.zyk" % frame)
        expected = point_data(zykio.read(path), str(path), (1, -3, 2), 2.0)
        np.testing.assert_array_equal(vertex_positions(self.obj.data).reshape(-1),
                                      expected.positions)
        for attribute in expected.attributes:
            np.testing.assert_array_equal(
                attribute_values(self.obj.data, attribute.name).reshape(-1),
                attribute.values, attribute.name)

    def test_playing_forward_shows_the_frames_read_ahead_within_the_budget(self):
        seen_workers = 0
        for frame in range(2, LAST + 1):
            self.step(frame)
            seen_workers = max(seen_workers, len(workers()))
            self.assertLessEqual(len(workers()), 3)
            # The budget's 3 frames ahead, the cache's and the one shown.
            self.assertLessEqual(frames_in_memory(), 3 + frame_follower.CACHED_FRAMES)
        # The first two steps are read directly (the second starts the read-ahead); every
        # later frame was read ahead.
        self.assertEqual(self.direct, [2, 3])
        self.assertGreater(seen_workers, 0)
        self.assertEqual(workers(), [], "the last frame stops the read-ahead")

    def test_a_jump_or_a_step_backwards_reads_directly_and_stops_the_workers(self):
        for frame in [2, 3, 4, 5]:
            self.step(frame)
        self.assertTrue(workers())
        self.step(3)  # backwards
        self.assertEqual(workers(), [])
        self.step(4)
        self.step(5)
        self.step(11)  # a jump forward
        self.assertEqual(workers(), [])
        self.step(12)
        self.assertEqual(self.direct, [2, 3, 3, 4, 11, 12])

    def test_a_frame_changed_after_its_read_ahead_is_read_again(self):
        for frame in [2, 3]:
            self.step(frame)
        time.sleep(0.2)  # frames 4 to 6 read ahead
        changed = self.folder / "seq.0005.zyk"
        records = zykio.read(changed)
        records["Position"][:, 1] += 7
        zykio.write(changed, records)
        self.step(4)
        self.step(5)
        self.assertEqual(self.direct, [2, 3, 5])

    def check_stops(self, stop):
        for frame in [2, 3, 4]:
            self.step(frame)
        self.assertTrue(workers())
        stop()
        self.assertEqual(workers(), [])
        self.assertFalse(read_ahead.running())

    def test_the_workers_stop_when_the_object_goes(self):
        self.check_stops(lambda: (bpy.data.objects.remove(self.obj),
                                  bpy.context.scene.frame_set(5)))

    def test_the_workers_stop_when_the_scene_stays_still(self):
        def still():
            bpy.context.scene.frame_set(5)
            self.assertTrue(workers())
            self.assertEqual(read_ahead.check_still(), read_ahead.STILL_SECONDS / 2)
            time.sleep(read_ahead.STILL_SECONDS + 0.1)
            self.assertIsNone(read_ahead.check_still())

        self.check_stops(still)

    def test_the_workers_stop_when_a_file_is_opened(self):
        self.check_stops(lambda: bpy.ops.wm.read_homefile(use_empty=True))

    def test_a_budget_of_none_reads_every_frame_directly(self):
        self.set_budget(0)
        for frame in range(2, 6):
            self.step(frame)
            self.assertEqual(workers(), [])
        self.assertEqual(self.direct, [2, 3, 4, 5])

    def test_a_failed_read_ahead_frame_is_read_directly_and_says_why(self):
        for frame in [2, 3]:
            self.step(frame)
        damaged = self.folder / "seq.0008.zyk"  # beyond the 3 frames read ahead so far
        damaged.write_bytes(damaged.read_bytes()[:-10])
        for frame in [4, 5, 6, 7]:
            self.step(frame)
        bpy.context.scene.frame_set(8)
        self.assertEqual(len(self.obj.data.vertices), 0)
        with self.assertRaises(zykio.ZykError) as reader:
            zykio.read(damaged)
        self.assertEqual(self.obj["zyk_sequence"]["error"], str(reader.exception))
        self.step(9)
        self.assertEqual(self.direct, [2, 3, 8])  # frame 8 starts the read-ahead again


support.run(globals())
