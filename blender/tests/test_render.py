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


support.run(globals())
