"""A first render that shows the points (Frame the Camera, Add a Light) and instancing on
the points (rendered: instances where the points are, in their colours)."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from bpy_extras.object_utils import world_to_camera_view  # noqa: E402
from mathutils import Vector  # noqa: E402

import support  # noqa: E402
from support import vertex_positions, y_up_to_z_up, zykio  # noqa: E402
from render_support import (PARTICLES, add_camera, dominant, pixel_of, rendered_pixels,  # noqa: E402
                            set_up_render)


def write_points(path, positions, **channels):
    zykio.write(path, {"Position": np.asarray(positions, np.float32), **channels})
    return path


def assert_sees(test, camera, points, margin=0.0):
    """Every point (Blender's axes) projects inside the camera's picture, in front of it."""
    scene = bpy.context.scene
    bpy.context.view_layer.update()
    for point in points:
        x, y, depth = world_to_camera_view(scene, camera, Vector(point))
        test.assertTrue(margin <= x <= 1 - margin and margin <= y <= 1 - margin and depth > 0,
                        "%s projects to %s" % (tuple(point), (x, y, depth)))
        test.assertTrue(camera.data.clip_start < depth < camera.data.clip_end,
                        "%s at depth %s" % (tuple(point), depth))


class FrameTheCamera(support.BlenderTest):
    # Far from the origin, tall and thin, as a fountain is: the factory camera misses it.
    POSITIONS = [(20, 0, 30), (20, 9, 30), (21, 0, 31), (19.5, 4, 29)]

    def test_a_new_camera_sees_every_point_and_none_is_made_unasked(self):
        path = write_points(self.folder / "far.zyk", self.POSITIONS)
        self.import_zyk(path)
        self.assertIsNone(bpy.context.scene.camera)
        result, made = self.import_zyk(path, frame_camera=True)
        self.assertEqual(result, {"FINISHED"})
        camera = bpy.context.scene.camera
        self.assertIn(camera, made)
        assert_sees(self, camera, y_up_to_z_up(self.POSITIONS), margin=0.01)

    def test_the_scene_camera_keeps_its_direction_and_sees_every_point(self):
        # Perspective at a wide picture, then orthographic at a tall one; scale 3 and the
        # axis conversion off, so the bounds follow both.
        scene = bpy.context.scene
        for kind, (width, height) in [("PERSP", (960, 540)), ("ORTHO", (300, 800))]:
            with self.subTest(kind=kind):
                add_camera(scene, (0, -5, 0), (0, 0, 0))
                camera = scene.camera
                camera.data.type = kind
                rotation = camera.rotation_euler.copy()
                scene.render.resolution_x, scene.render.resolution_y = width, height
                path = write_points(self.folder / "far.zyk", self.POSITIONS)
                # Forward Y, Up Z: Blender's own axes, positions as they are.
                _, made = self.import_zyk(path, frame_camera=True, scale=3.0,
                                          axis_forward="Y", axis_up="Z")
                self.assertNotIn(camera, made)
                self.assertEqual(tuple(camera.rotation_euler), tuple(rotation))
                (obj,) = [o for o in made if o.type == "MESH"]
                assert_sees(self, camera, vertex_positions(obj.data), margin=0.01)
                # It fills the picture: not framed from far away.
                projected = np.array([world_to_camera_view(scene, camera, Vector(p))[:2]
                                      for p in vertex_positions(obj.data)])
                spread = projected.max(axis=0) - projected.min(axis=0)
                self.assertGreater(spread.max(), 0.6)

    def test_a_sequence_is_framed_over_all_its_frames(self):
        # The points move far along x from frame to frame; the scene shows frame 1.
        for frame in (1, 2, 3):
            write_points(self.folder / ("run.%d.zyk" % frame),
                         [(frame * 10.0, 0, 0), (frame * 10.0, 2, 1)])
        bpy.context.scene.frame_set(1)
        self.import_zyk(self.folder / "run.1.zyk", frame_camera=True)
        every_frame = [(f * 10.0, 0, 0) for f in (1, 2, 3)] + [(f * 10.0, 2, 1) for f in (1, 2, 3)]
        assert_sees(self, bpy.context.scene.camera, y_up_to_z_up(every_frame))

    def test_one_point_and_points_that_are_not_finite(self):
        # One finite point (and the radius) is still a view; NaN and inf positions are left out.
        path = write_points(self.folder / "one.zyk",
                            [(1, 2, 3), (np.nan, 0, 0), (np.inf, 0, 0), (0, -np.inf, 0)])
        self.import_zyk(path, frame_camera=True, radius=0.0)
        camera = bpy.context.scene.camera
        assert_sees(self, camera, y_up_to_z_up([(1, 2, 3)]))
        self.assertTrue(all(np.isfinite(camera.location)))
        # No finite point at all: the camera is not made, the import still works.
        bpy.ops.wm.read_homefile(use_empty=True)
        path = write_points(self.folder / "none.zyk", [(np.nan, 0, 0)])
        result, made = self.import_zyk(path, frame_camera=True)
        self.assertEqual(result, {"FINISHED"})
        self.assertIsNone(bpy.context.scene.camera)
        self.assertEqual([o.type for o in made], ["MESH"])


class AddALight(support.BlenderTest):
    def lights(self):
        return [o for o in bpy.context.scene.objects if o.type == "LIGHT"]

    def test_a_light_only_when_asked_and_none_is_there(self):
        path = write_points(self.folder / "p.zyk", [(0, 0, 0)])
        self.import_zyk(path)
        self.assertEqual(self.lights(), [])
        self.import_zyk(path, add_light=True)
        (light,) = self.lights()
        self.import_zyk(path, add_light=True)
        self.assertEqual(self.lights(), [light])

    def test_the_factory_light_is_kept(self):
        bpy.ops.wm.read_homefile()  # the factory scene: its cube, camera and light
        before = self.lights()
        self.assertEqual(len(before), 1)
        path = write_points(self.folder / "p.zyk", [(0, 0, 0)])
        self.import_zyk(path, add_light=True)
        self.assertEqual(self.lights(), before)


class Instances(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.scene = bpy.context.scene
        set_up_render(self.scene, samples=4)
        add_camera(self.scene, (0, -6, 0), (0, 0, 0), orthographic_scale=4)
        self.path = self.folder / "four.zyk"
        zykio.write(self.path, {
            "Position": np.array([p for p, _ in PARTICLES], np.float32),
            "Color": (np.array([c for _, c in PARTICLES], np.float32), "float16"),
            "Size": np.array([0.3, 0.3, 0.3, 0.05], np.float32)})

    def render(self, name):
        path = self.folder / name
        self.scene.render.filepath = str(path)
        bpy.ops.render.render(write_still=True)
        return rendered_pixels(path)

    def colours_at(self, pixels, maya_x, maya_y, offsets):
        row, column = pixel_of(maya_x, maya_y)
        return [dominant(pixels[row + dr, column + dc]) for dr, dc in offsets]

    def test_ico_spheres_on_the_points_in_their_colours_sized_by_the_radius(self):
        # Point Radius 0.3 (7 px): the pixel 5 px beside each point is in its instance.
        _, (obj,) = self.import_zyk(self.path, radius=0.3, use_instances=True)
        nodes = {node.bl_idname for node in obj.modifiers[0].node_group.nodes}
        self.assertIn("GeometryNodeInstanceOnPoints", nodes)
        pixels = self.render("ico.png")
        expected = {(-1.0, 0.0): "red", (0.0, 0.0): "green", (1.0, 0.0): "blue",
                    (0.0, 1.0): "yellow"}
        for (x, y), colour in expected.items():
            self.assertEqual(self.colours_at(pixels, x, y, [(0, 0), (0, 5), (5, 0)]),
                             [colour] * 3, (x, y))
        for row, column in [pixel_of(-0.5, 0), pixel_of(0, -1), pixel_of(1, 1)]:
            self.assertEqual(dominant(pixels[row, column]), "dark", (row, column))

    def test_a_chosen_object_scaled_by_a_radius_channel(self):
        # A cube of half-size 1 away from the origin (its own geometry is instanced, about its
        # origin); Size 0.3 makes 7 px half-widths, 0.05 on the yellow point about 1 px.
        bpy.ops.mesh.primitive_cube_add(size=2.0, location=(50, 50, 50))
        cube = bpy.context.active_object
        cube.hide_render = True  # the cube itself is far outside the picture anyway
        _, made = self.import_zyk(self.path, use_instances=True, instance_object=cube.name,
                                  radius_channel="Size")
        pixels = self.render("cube.png")
        # The cube's corner region (6 px along both axes) is inside the square instance.
        for (x, y), colour in {(-1.0, 0.0): "red", (0.0, 0.0): "green",
                               (1.0, 0.0): "blue"}.items():
            self.assertEqual(self.colours_at(pixels, x, y, [(0, 0), (6, 6), (-6, 6)]),
                             [colour] * 3, (x, y))
        # The small one: its centre only.
        self.assertEqual(self.colours_at(pixels, 0.0, 1.0, [(0, 0), (4, 0), (0, 4)]),
                         ["yellow", "dark", "dark"])

    def test_an_object_that_cannot_be_instanced_is_refused(self):
        bpy.context.scene.collection.objects.link(bpy.data.objects.new("Empty", None))
        for name, message in [("Nowhere", 'no object "Nowhere" to instance'),
                              ("Empty", 'the object "Empty" to instance is a empty')]:
            with self.subTest(name=name):
                self.assertImportFails(self.path, message, use_instances=True,
                                       instance_object=name)


support.run(globals())
