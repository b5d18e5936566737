"""Rendering: Cycles on the CPU shows the particles in their colours where they should be,
an animation render follows the sequence, and the fountain renders (its picture is kept in
ZYK_PICTURES, default build/blender, for the documentation)."""

import os
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

import support  # noqa: E402
from render_support import (PARTICLES, add_camera, dominant, pixel_of, rendered_pixels,  # noqa: E402
                            set_up_render)
from support import zykio  # noqa: E402

PICTURES = Path(os.environ.get("ZYK_PICTURES", support.REPO / "build" / "blender"))


class Render(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.scene = bpy.context.scene
        set_up_render(self.scene)
        add_camera(self.scene, (0, -6, 0), (0, 0, 0), orthographic_scale=4)

    def render(self, name):
        path = self.folder / name
        self.scene.render.filepath = str(path)
        bpy.ops.render.render(write_still=True)
        return rendered_pixels(path)

    def test_the_particles_show_in_their_colours_where_they_are(self):
        path = self.folder / "four.zyk"
        zykio.write(path, {"Position": np.array([p for p, _ in PARTICLES], np.float32),
                           "Color": (np.array([c for _, c in PARTICLES], np.float32), "float16")})
        self.import_zyk(path, radius=0.25)
        pixels = self.render("four.png")
        seen = {}
        for (x, y, _), _ in PARTICLES:
            row, column = pixel_of(x, y)
            seen[(x, y)] = dominant(pixels[row, column])
        self.assertEqual(seen, {(-1.0, 0.0): "red", (0.0, 0.0): "green", (1.0, 0.0): "blue",
                                (0.0, 1.0): "yellow"})
        # Between the points and around them: the dark background.
        for row, column in [pixel_of(-0.5, 0), pixel_of(0, -1), pixel_of(1, 1), (2, 2)]:
            self.assertEqual(dominant(pixels[row, column]), "dark", (row, column))

    def test_an_animation_render_follows_the_sequence(self):
        # One red particle: Maya x = -1 at frame 1, x = +1 at frame 2.
        for frame, x in [(1, -1.0), (2, 1.0)]:
            zykio.write(self.folder / ("move.%d.zyk" % frame),
                        {"Position": np.array([[x, 0, 0]], np.float32),
                         "Color": (np.array([[1, 0, 0]], np.float32), "float16")})
        self.scene.frame_set(1)
        self.import_zyk(self.folder / "move.1.zyk", radius=0.3)
        self.scene.frame_start, self.scene.frame_end = 1, 2
        self.scene.frame_set(2)  # rendering starts from the first frame whatever this is
        self.scene.render.filepath = str(self.folder / "move.")
        bpy.ops.render.render(animation=True)
        left, right = pixel_of(-1, 0), pixel_of(1, 0)
        for frame, red, dark in [(1, left, right), (2, right, left)]:
            pixels = rendered_pixels(self.folder / ("move.%04d.png" % frame))
            self.assertEqual(dominant(pixels[red]), "red", "frame %d" % frame)
            self.assertEqual(dominant(pixels[dark]), "dark", "frame %d" % frame)

    def test_the_fountain_renders_in_its_colours(self):
        fountain = support.fountain(self.folder / "fountain.zyk", 4000)
        self.import_zyk(fountain, radius=0.035)
        set_up_render(self.scene, width=320, height=240, samples=32)
        self.scene.world.color = (0.03, 0.035, 0.045)
        add_camera(self.scene, (6.5, -9.0, 4.2), (0, 0, 2.4))
        pixels = self.render("fountain.png")
        lit = pixels.max(axis=2) > 0.1
        # The fountain covers a good part of the picture, in its blue-to-white colours.
        self.assertGreater(lit.mean(), 0.05)
        self.assertGreater(pixels[lit][:, 2].mean(), pixels[lit][:, 0].mean())
        PICTURES.mkdir(parents=True, exist_ok=True)
        shutil.copy(self.folder / "fountain.png", PICTURES / "blender-fountain.png")


# Motion blur: an orthographic camera looking along Blender's +Y at 5 units across 200 x 60
# pixels (40 a unit): Blender (x, 0, z) lands at column 100 + 40 x, row 30 - 40 z.
BLUR_WIDTH, BLUR_HEIGHT, PIXELS_A_UNIT = 200, 60, 40
FPS, SHUTTER = 24, 0.5
MOVING_AT, STILL_AT, SPEED = 1.0, -1.2, 48.0  # Blender units and units a second along x
POINT_RADIUS = 0.15  # 12 pixels across


def half_maximum_width(profile):
    """The width in pixels where a profile is at least half its maximum, interpolated."""
    profile = np.asarray(profile, np.float64)
    half = profile.max() / 2
    above = np.nonzero(profile >= half)[0]
    first, last = above[0], above[-1]
    # Where the profile crosses half between a pixel below it and one above, on each side.
    left = first - (profile[first] - half) / (profile[first] - profile[first - 1])
    right = last + (profile[last] - half) / (profile[last] - profile[last + 1])
    return right - left


def glowing(obj):
    """The object's points emit white, so that a pixel's value is how long a point covers it."""
    tree = obj.material_slots[0].material.node_tree
    emission = tree.nodes.new("ShaderNodeEmission")
    emission.inputs["Color"].default_value = (1, 1, 1, 1)
    tree.links.new(emission.outputs["Emission"], tree.nodes["Material Output"].inputs["Surface"])


class MotionBlur(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.scene = bpy.context.scene
        set_up_render(self.scene, BLUR_WIDTH, BLUR_HEIGHT, samples=16)
        self.scene.cycles.pixel_filter_type = "BOX"
        self.scene.view_settings.view_transform = "Raw"  # pixels linear in the light
        self.scene.render.fps, self.scene.render.motion_blur_shutter = FPS, SHUTTER
        add_camera(self.scene, (0, -10, 0), (0, 0, 0), orthographic_scale=5)

    def render_particles(self, forward, up, scale, **options):
        """Renders a still and a moving particle written so that, after the import's axis
        conversion and scale, they sit on Blender's x axis and the moving one goes along +x
        at SPEED; returns the rendered pixels' brightness."""
        from bpy_extras.io_utils import axis_conversion

        to_file = np.array(axis_conversion(from_forward=forward, from_up=up),
                           np.float64).T / scale  # Blender's axes back to the file's
        position = np.array([[MOVING_AT, 0, 0], [STILL_AT, 0, 0]]) @ to_file.T
        velocity = np.array([[SPEED, 0, 0], [0, 0, 0]]) @ to_file.T
        path = self.folder / "blur.zyk"
        zykio.write(path, {"Position": position.astype(np.float32),
                           "Velocity": (velocity, "float32")})
        _, (obj,) = self.import_zyk(path, axis_forward=forward, axis_up=up, scale=scale,
                                    radius=POINT_RADIUS, **options)
        glowing(obj)
        picture = self.folder / "blur.png"
        self.scene.render.filepath = str(picture)
        bpy.ops.render.render(write_still=True)
        return rendered_pixels(picture).mean(axis=2)

    @staticmethod
    def widths(brightness, blender_x):
        """The half-maximum widths, along x and along z, of the particle at `blender_x`."""
        column = int(BLUR_WIDTH / 2 + PIXELS_A_UNIT * blender_x)
        around = brightness[:, max(column - 45, 0):column + 45]
        return half_maximum_width(around.sum(axis=0)), half_maximum_width(around.sum(axis=1))

    def test_the_streak_is_velocity_times_shutter_over_fps_under_each_axis_choice(self):
        travel = SPEED * SHUTTER / FPS * PIXELS_A_UNIT  # 40 pixels
        for forward, up, scale in [("-Z", "Y", 1.0), ("Y", "Z", 1.0), ("X", "-Y", 1.0),
                                   ("-Z", "Y", 2.5)]:
            with self.subTest(forward=forward, up=up, scale=scale):
                self.scene.render.use_motion_blur = False
                brightness = self.render_particles(forward, up, scale, use_motion_blur=True)
                self.assertTrue(self.scene.render.use_motion_blur)
                still_x, still_z = self.widths(brightness, STILL_AT)
                moving_x, moving_z = self.widths(brightness, MOVING_AT)
                # A box of the travel's length blurred by a disc: half its height at the
                # travel's ends, whatever the disc.
                self.assertAlmostEqual(moving_x, travel, delta=2.0)
                self.assertAlmostEqual(moving_z, still_z, delta=1.5)  # along x only
                self.assertAlmostEqual(still_x, still_z, delta=1.5)  # the still one round
                self.assertLess(still_x, 14)

    def test_without_the_option_the_scene_keeps_its_motion_blur_off(self):
        brightness = self.render_particles("-Z", "Y", 1.0)
        self.assertFalse(self.scene.render.use_motion_blur)
        moving_x, moving_z = self.widths(brightness, MOVING_AT)
        self.assertAlmostEqual(moving_x, moving_z, delta=1.5)


support.run(globals())
