"""Importing a sequence: the object follows the scene's frame, outside frames, offsets, a
damaged or missing frame, and a saved .blend that plays again."""

import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

import support  # noqa: E402
from support import attribute_values, vertex_positions, zykio  # noqa: E402


def frame_records(frame):
    """Frame F holds F + 2 particles; particle k sits at Maya's (F, k, 0) and has id 10 + k."""
    count = frame + 2
    position = np.zeros((count, 3), np.float32)
    position[:, 0] = frame
    position[:, 1] = np.arange(count)
    return {"Position": position, "ID": np.arange(10, 10 + count, dtype=np.uint16),
            "Color": (np.full((count, 3), frame / 10.0), "float16")}


def write_sequence(folder, frames, name="seq.%04d.zyk"):
    for frame in frames:
        zykio.write(folder / (name % frame), frame_records(frame))
    return folder / (name % frames[0])


def shown_frame(test, obj):
    """The frame the object shows, from particle 0's position (Blender's x is Maya's x)."""
    positions = vertex_positions(obj.data)
    if len(positions) == 0:
        return None
    frame = int(positions[0, 0])
    test.assertEqual(len(positions), frame + 2)
    # After the axis conversion particle k sits at (F, 0, k).
    np.testing.assert_array_equal(positions[:, 2], np.arange(frame + 2))
    np.testing.assert_array_equal(attribute_values(obj.data, "id"), 10 + np.arange(frame + 2))
    return frame


class SequenceImport(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.first = write_sequence(self.folder, [1, 2, 3])

    def shown_frame(self, obj):
        return shown_frame(self, obj)

    def test_the_object_follows_the_scene_frame(self):
        scene = bpy.context.scene
        scene.frame_set(2)
        result, (obj,) = self.import_zyk(self.first)
        self.assertEqual(result, {"FINISHED"})
        self.assertEqual(obj.name, "seq")
        self.assertEqual(self.shown_frame(obj), 2)
        # Particle id 12 (k = 2) moves from x = 2 to x = 3 on the next frame.
        scene.frame_set(3)
        positions = vertex_positions(obj.data)
        ids = attribute_values(obj.data, "id")
        np.testing.assert_array_equal(positions[ids == 12], [[3, 0, 2]])
        for frame, shown in [(1, 1), (2, 2), (0, 1), (-5, 1), (4, 3), (100, 3), (3, 3)]:
            scene.frame_set(frame)
            self.assertEqual(self.shown_frame(obj), shown, "scene frame %d" % frame)
        self.assertEqual(attribute_values(obj.data, "Color")[0, 0], np.float16(0.3))

    def test_outside_the_frames_it_can_show_nothing(self):
        scene = bpy.context.scene
        scene.frame_set(7)
        _, (obj,) = self.import_zyk(self.first, outside="EMPTY", frame_offset=5)
        self.assertEqual(self.shown_frame(obj), 2)  # scene frame 7 is frame 7 - 5
        for frame, shown in [(6, 1), (8, 3), (9, None), (5, None), (1, None), (6, 1)]:
            scene.frame_set(frame)
            self.assertEqual(self.shown_frame(obj), shown, "scene frame %d" % frame)
        # The material and modifier stay while nothing shows.
        self.assertEqual(len(obj.modifiers), 1)

    def test_starting_outside_shows_nothing_until_the_frames_begin(self):
        bpy.context.scene.frame_set(0)
        _, (obj,) = self.import_zyk(self.first, outside="EMPTY")
        self.assertEqual(len(obj.data.vertices), 0)
        bpy.context.scene.frame_set(1)
        self.assertEqual(self.shown_frame(obj), 1)

    def test_a_pattern_or_any_frame_names_the_sequence(self):
        scene = bpy.context.scene
        for path in [self.folder / "seq.####.zyk", self.folder / "seq.%04d.zyk",
                     self.folder / "seq.0003.zyk"]:
            with self.subTest(path=path.name):
                scene.frame_set(1)
                _, (obj,) = self.import_zyk(path)
                self.assertEqual(obj["zyk_sequence"]["pattern"],
                                 str(self.folder / "seq.####.zyk") if "%" not in path.name
                                 else str(self.folder / "seq.%04d.zyk"))
                scene.frame_set(2)
                self.assertEqual(self.shown_frame(obj), 2)
                bpy.data.objects.remove(obj)

    def test_sequence_off_imports_the_one_file(self):
        _, (obj,) = self.import_zyk(self.folder / "seq.0002.zyk", use_sequence=False)
        self.assertEqual(obj.name, "seq.0002")
        self.assertNotIn("zyk_sequence", obj)
        bpy.context.scene.frame_set(3)
        self.assertEqual(self.shown_frame(obj), 2)

    def test_a_missing_frame_fails_the_import_with_nothing_made(self):
        write_sequence(self.folder, [5])
        missing = self.folder / "seq.0004.zyk"
        self.assertImportFails(self.first, "%s: frame 4 of the sequence %s is missing"
                               % (missing, self.folder / "seq.####.zyk"))

    def test_a_damaged_frame_shows_nothing_and_says_why(self):
        scene = bpy.context.scene
        scene.frame_set(1)
        _, (obj,) = self.import_zyk(self.first)
        damaged = self.folder / "seq.0002.zyk"
        damaged.write_bytes(damaged.read_bytes()[:-10])
        with self.assertRaises(zykio.ZykError) as reader:
            zykio.read(damaged)
        scene.frame_set(2)
        self.assertIsNone(self.shown_frame(obj))
        self.assertEqual(obj["zyk_sequence"]["error"], str(reader.exception))
        scene.frame_set(3)
        self.assertEqual(self.shown_frame(obj), 3)
        self.assertNotIn("error", obj["zyk_sequence"])

    def test_a_frame_deleted_after_the_import_is_reported_missing(self):
        scene = bpy.context.scene
        scene.frame_set(1)
        _, (obj,) = self.import_zyk(self.first)
        (self.folder / "seq.0002.zyk").unlink()
        scene.frame_set(2)
        self.assertIsNone(self.shown_frame(obj))
        self.assertEqual(obj["zyk_sequence"]["error"],
                         "%s: frame 2 of the sequence %s is missing"
                         % (self.folder / "seq.0002.zyk", self.folder / "seq.####.zyk"))
        scene.frame_set(3)  # the other frames still play
        self.assertEqual(self.shown_frame(obj), 3)

    def test_a_frame_rewritten_on_disk_is_read_again(self):
        scene = bpy.context.scene
        scene.frame_set(2)
        _, (obj,) = self.import_zyk(self.first)
        scene.frame_set(3)
        zykio.write(self.folder / "seq.0002.zyk", frame_records(1))  # frame 1's data
        scene.frame_set(2)
        self.assertEqual(self.shown_frame(obj), 1)

    def test_a_saved_file_plays_again_when_opened(self):
        scene = bpy.context.scene
        scene.frame_set(1)
        self.import_zyk(self.first)
        blend = self.folder / "saved.blend"
        bpy.ops.wm.save_as_mainfile(filepath=str(blend))
        bpy.ops.wm.open_mainfile(filepath=str(blend))
        obj = bpy.data.objects["seq"]
        self.assertEqual(self.shown_frame(obj), 1)
        bpy.context.scene.frame_set(3)
        self.assertEqual(self.shown_frame(obj), 3)


class SequenceFailures(support.BlenderTest):
    def test_a_fifo_is_no_frame_and_a_frame_made_one_later_shows_nothing(self):
        first = write_sequence(self.folder, range(1, 7))
        os.mkfifo(self.folder / "seq.0007.zyk")
        scene = bpy.context.scene
        scene.frame_set(1)
        with support.no_hang():
            _, (obj,) = self.import_zyk(first)
            self.assertEqual(obj["zyk_sequence"]["last"], 6)
            scene.frame_set(7)  # holds frame 6: the FIFO is never opened
            self.assertEqual(shown_frame(self, obj), 6)
            third = self.folder / "seq.0003.zyk"
            third.unlink()
            os.mkfifo(third)
            scene.frame_set(3)
            self.assertEqual(len(obj.data.vertices), 0)
            self.assertEqual(obj["zyk_sequence"]["error"],
                             "%s: not a regular file (frame 3)" % third)
            scene.frame_set(4)
            self.assertEqual(shown_frame(self, obj), 4)
            # A frame of the range that is a FIFO stops the import, naming it.
            self.assertImportFails(self.folder / "seq.####.zyk",
                                   "%s: not a regular file (frame 3)" % third)

    def test_any_failure_of_a_frame_is_kept_and_shows_nothing(self):
        from zyk_import import points_mesh

        first = write_sequence(self.folder, [1, 2])
        scene = bpy.context.scene
        scene.frame_set(1)
        _, (obj,) = self.import_zyk(first)
        # Frame 2 has a channel with an empty name, which Blender would call "Attribute".
        records = frame_records(2)
        records[""] = np.arange(4, dtype=np.float32)
        zykio.write(self.folder / "seq.0002.zyk", records)
        scene.frame_set(2)
        self.assertNotIn("error", obj["zyk_sequence"])
        np.testing.assert_array_equal(attribute_values(obj.data, "unnamed"), np.arange(4))
        fill = points_mesh.fill

        def broken(*args):
            raise KeyError("a fault")

        points_mesh.fill = broken
        try:
            scene.frame_set(1)
        finally:
            points_mesh.fill = fill
        self.assertEqual(obj["zyk_sequence"]["error"], "%s: KeyError: 'a fault' (frame 1)"
                         % (self.folder / "seq.0001.zyk"))
        self.assertEqual(len(obj.data.vertices), 0)

    def test_frames_a_scene_cannot_hold_are_refused(self):
        limits = bpy.types.Scene.bl_rna.properties["frame_current"]
        low, high = limits.hard_min, limits.hard_max
        cases = [  # frames, offset; None: imported
            ([2**33, 2**33 + 1], 0), ([2**31 - 1, 2**31], -2**31 + 5), ([1, 2], high),
            ([-2**40, -2**40 + 1], 2**31 - 1), ([low, low + 1], -1),
            ([high - 1, high], None), ([low, low + 1], None)]
        for number, (frames, offset) in enumerate(cases):
            with self.subTest(frames=frames, offset=offset):
                for frame in frames:
                    zykio.write(self.folder / ("s%d.%d.zyk" % (number, frame)),
                                {"Position": np.zeros((1, 3), np.float32)})
                pattern = self.folder / ("s%d.%%d.zyk" % number)
                if offset is None:
                    result, (obj,) = self.import_zyk(pattern)
                    self.assertEqual(result, {"FINISHED"})
                    self.assertEqual(obj["zyk_sequence"]["last"], frames[1])
                    continue
                self.assertImportFails(
                    pattern, "%s: frames %d to %d (scene frames %d to %d) are outside the frames "
                    "a Blender scene holds (%d to %d)" % (pattern, frames[0], frames[1],
                                                          frames[0] + offset,
                                                          frames[1] + offset, low, high),
                    frame_offset=offset)


class FrameRange(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.first = write_sequence(self.folder, [1, 2, 3])
        self.scene = bpy.context.scene
        self.scene.frame_start, self.scene.frame_end = 1, 250

    def load(self, **options):
        from zyk_import import import_zyk

        warnings = []
        obj = import_zyk.load(bpy.context, str(self.first), warnings.append, **options)
        return obj, warnings

    def test_a_sequence_sets_the_scene_frame_range_to_its_scene_frames(self):
        cases = [  # options, the scene's frame range after
            ({}, (1, 3)),
            ({"frame_offset": 5}, (6, 8)),
            ({"frame_offset": 299}, (300, 302)),  # a start after the old end of 250
            ({"frame_offset": 5, "set_frame_range": False}, (1, 250)),
            ({"use_sequence": False}, (1, 250)),  # one file: no frames to set
        ]
        for options, frame_range in cases:
            with self.subTest(**options):
                self.scene.frame_start, self.scene.frame_end = 1, 250
                self.load(**options)
                self.assertEqual((self.scene.frame_start, self.scene.frame_end), frame_range)

    def test_the_operator_sets_it_and_the_frames_outside_still_hold(self):
        self.scene.frame_set(1)
        _, (obj,) = self.import_zyk(self.first, frame_offset=2)
        self.assertEqual((self.scene.frame_start, self.scene.frame_end), (3, 5))
        for frame, shown in [(1, 1), (3, 1), (5, 3), (9, 3)]:
            self.scene.frame_set(frame)
            self.assertEqual(shown_frame(self, obj), shown, "scene frame %d" % frame)

    def test_scene_frames_before_0_are_cut_or_left_with_a_warning(self):
        # A scene's frame range starts at 0 at the earliest (frame_current goes below).
        _, warnings = self.load(frame_offset=-2)  # scene frames -1 to 1
        self.assertEqual((self.scene.frame_start, self.scene.frame_end), (0, 1))
        self.assertEqual(warnings, ["the scene's frame range is set to 0 to 1: the sequence's "
                                    "scene frames start at -1, and a scene's frame range at 0 "
                                    "at the earliest"])
        self.scene.frame_start, self.scene.frame_end = 1, 250
        _, warnings = self.load(frame_offset=-10)  # scene frames -9 to -7
        self.assertEqual((self.scene.frame_start, self.scene.frame_end), (1, 250))
        self.assertEqual(len(warnings), 1)
        self.assertIn("frame range is left as it was", warnings[0])


class SeveralFiles(support.BlenderTest):
    def setUp(self):
        super().setUp()
        write_sequence(self.folder, [1, 2, 3])
        for name, frame in [("a.zyk", 1), ("b.zyk", 2)]:
            zykio.write(self.folder / name, frame_records(frame))

    def import_files(self, names, **options):
        return self.import_zyk("", files=[{"name": name} for name in names],
                               directory=str(self.folder), **options)

    def test_each_file_is_an_object_and_a_sequence_is_imported_once(self):
        bpy.context.scene.frame_set(2)
        result, made = self.import_files(["a.zyk", "seq.0001.zyk", "seq.0003.zyk", "b.zyk"])
        self.assertEqual(result, {"FINISHED"})
        made = sorted(made, key=lambda obj: obj.name)  # bpy.data keeps them by name
        self.assertEqual([obj.name for obj in made], ["a", "b", "seq"])
        a, b, seq = made
        self.assertEqual([shown_frame(self, obj) for obj in made], [1, 2, 2])
        self.assertEqual(seq["zyk_sequence"]["pattern"], str(self.folder / "seq.####.zyk"))
        self.assertNotIn("zyk_sequence", a)
        self.assertEqual(set(bpy.context.selected_objects), set(made))
        self.assertEqual((bpy.context.scene.frame_start, bpy.context.scene.frame_end), (1, 3))
        bpy.context.scene.frame_set(3)
        self.assertEqual([shown_frame(self, obj) for obj in made], [1, 2, 3])

    def test_with_sequence_off_each_frame_is_its_own_object(self):
        _, made = self.import_files(["seq.0001.zyk", "seq.0003.zyk"], use_sequence=False)
        self.assertEqual(sorted(shown_frame(self, obj) for obj in made), [1, 3])
        self.assertFalse(any("zyk_sequence" in obj for obj in made))

    def test_one_file_that_fails_fails_the_import_with_nothing_made(self):
        (self.folder / "bad.zyk").write_bytes(b"\x00" * 300)
        blocks = support.datablocks()
        with self.assertRaises(RuntimeError) as caught:
            self.import_files(["a.zyk", "seq.0002.zyk", "bad.zyk"])
        self.assertIn("%s: not a ZYK file" % (self.folder / "bad.zyk"), str(caught.exception))
        self.assertEqual(support.datablocks(), blocks)


class FileNames(support.BlenderTest):
    def test_a_name_with_a_field_that_is_one_file_imports_as_that_file(self):
        for name in ["take#1.0002.zyk", "x%d.0001.zyk", "a#b.zyk"]:
            path = self.folder / name
            zykio.write(path, frame_records(5))
            for use_sequence in (True, False):
                with self.subTest(name=name, use_sequence=use_sequence):
                    result, (obj,) = self.import_zyk(path, use_sequence=use_sequence)
                    self.assertEqual(result, {"FINISHED"})
                    self.assertNotIn("zyk_sequence", obj)
                    self.assertEqual(len(obj.data.vertices), 7)
                    bpy.data.objects.remove(obj)
            path.unlink()

    def test_frames_whose_names_hold_a_field_import_as_their_sequence(self):
        scene = bpy.context.scene
        for name, pattern in [("take#1.%04d.zyk", "take#1.####.zyk"),
                              ("x%%d.%04d.zyk", "x%%d.####.zyk")]:
            write_sequence(self.folder, [1, 2, 3], name)
            chosen = self.folder / (name % 2)
            with self.subTest(name=name):
                scene.frame_set(1)
                _, (obj,) = self.import_zyk(chosen)
                self.assertEqual(obj["zyk_sequence"]["pattern"], str(self.folder / pattern))
                self.assertEqual(shown_frame(self, obj), 1)
                scene.frame_set(3)
                self.assertEqual(shown_frame(self, obj), 3)
                # Sequence off: exactly the file chosen.
                _, (single,) = self.import_zyk(chosen, use_sequence=False)
                self.assertNotIn("zyk_sequence", single)
                self.assertEqual(shown_frame(self, single), 2)

    def test_a_hash_after_the_frame_number_imports_the_one_file_with_a_warning(self):
        from zyk_import import import_zyk

        for frame in (1, 2):
            zykio.write(self.folder / ("f.%04d#x.zyk" % frame), frame_records(frame))
        chosen = self.folder / "f.0001#x.zyk"
        warnings = []
        obj = import_zyk.load(bpy.context, str(chosen), warn=warnings.append)
        self.assertNotIn("zyk_sequence", obj)
        self.assertEqual(warnings, ['%s: imported as one file: a "#" after its frame number '
                                    "cannot be written in a frame pattern, so its sequence is "
                                    "not imported" % chosen])
        warnings.clear()
        import_zyk.load(bpy.context, str(chosen), warnings.append, use_sequence=False)
        self.assertEqual(warnings, [])


class SequenceNames(support.BlenderTest):
    def test_a_chosen_file_names_its_sequence_by_its_last_number(self):
        from zyk_import.import_zyk import display_name
        from zyk_import.zykio import pattern_of

        cases = [  # chosen file, its pattern, the object's name
            ("/a/fountain.0001.zyk", "/a/fountain.####.zyk", "fountain"),
            ("/a/fountain-0001.zyk", "/a/fountain-####.zyk", "fountain"),  # "-" after a letter
            ("/a/out.-001.zyk", "/a/out.####.zyk", "out"),  # a sign
            ("/a/v2/shot3_take12.zyk", "/a/v2/shot3_take##.zyk", "shot3_take"),
            ("/a/100%.0007.zyk", "/a/100%%.####.zyk", "100%"),
            ("/a/f.0001#x.zyk", None, None),  # a "#" after the number: no pattern says it
            ("/a/take#1.0002.zyk", "/a/take#1.####.zyk", "take#1"),  # an earlier "#" is kept
            ("/a/x%d.0001.zyk", "/a/x%%d.####.zyk", "x%d"),
            ("/a/fountain.zyk", None, None),
        ]
        for chosen, pattern, name in cases:
            with self.subTest(chosen=chosen):
                self.assertEqual(pattern_of(chosen), pattern)
                if pattern is not None:
                    self.assertEqual(display_name(pattern), name)


support.run(globals())
