"""Importing one ZYK file: the fountain, every channel type and arity, the options, errors."""

import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

import support  # noqa: E402
from support import attribute_values, vertex_positions, y_up_to_z_up, zykio  # noqa: E402


def point_cloud(obj):
    """The evaluated point cloud the modifier makes of `obj`."""
    depsgraph = bpy.context.evaluated_depsgraph_get()
    for instance in depsgraph.object_instances:
        if instance.object.original == obj and instance.object.type == "POINTCLOUD":
            return instance.object.data
    raise AssertionError("%s makes no point cloud" % obj.name)


def cloud_values(cloud, name):
    values = np.empty(len(cloud.points), np.float32)
    cloud.attributes[name].data.foreach_get("value", values)
    return values


class FountainImport(support.BlenderTest):
    def setUp(self):
        super().setUp()
        self.path = support.fountain(self.folder / "fountain.zyk", 1000)
        self.records = zykio.read(self.path)

    def test_every_channel_lands_with_its_values(self):
        result, made = self.import_zyk(self.path)
        self.assertEqual(result, {"FINISHED"})
        self.assertEqual([o.name for o in made], ["fountain"])
        mesh = made[0].data
        p = self.records
        self.assertEqual(len(mesh.vertices), 1000)
        # Bit for bit: the file's float32 positions, only moved between axes.
        self.assertEqual(vertex_positions(mesh).tobytes(), y_up_to_z_up(p["Position"]).tobytes())
        np.testing.assert_array_equal(attribute_values(mesh, "velocity"),
                                      y_up_to_z_up(p["Velocity"]))
        rgba = attribute_values(mesh, "Color")
        np.testing.assert_array_equal(rgba[:, :3], p["Color"].astype(np.float32))
        np.testing.assert_array_equal(rgba[:, 3], 1)
        np.testing.assert_array_equal(attribute_values(mesh, "density"),
                                      p["Density"].astype(np.float32))  # float64 rounded
        np.testing.assert_array_equal(attribute_values(mesh, "id"), p["ID"])
        self.assertEqual(mesh.attributes["id"].data_type, "INT")
        self.assertEqual(mesh.color_attributes.active_color.name, "Color")
        self.assertEqual(mesh.color_attributes[mesh.color_attributes.render_color_index].name,
                         "Color")

    def test_the_object_renders_as_points_of_its_colour(self):
        _, (obj,) = self.import_zyk(self.path, radius=0.125)
        self.assertEqual([(m.name, m.type) for m in obj.modifiers], [("ZYK Points", "NODES")])
        cloud = point_cloud(obj)
        self.assertEqual(len(cloud.points), 1000)
        np.testing.assert_array_equal(cloud_values(cloud, "radius"), 0.125)
        self.assertIn("Color", cloud.attributes)
        material = obj.material_slots[0].material
        self.assertEqual([m.original for m in cloud.materials], [material])
        shader = material.node_tree.nodes["Principled BSDF"]
        (link,) = shader.inputs["Base Color"].links
        self.assertEqual((link.from_node.bl_idname, link.from_node.attribute_name),
                         ("ShaderNodeAttribute", "Color"))

    def test_a_radius_channel_gives_each_point_its_radius_times_the_scale(self):
        _, (obj,) = self.import_zyk(self.path, radius_channel="Density", scale=0.5)
        cloud = point_cloud(obj)
        expected = self.records["Density"].astype(np.float32) * np.float32(0.5)
        np.testing.assert_allclose(cloud_values(cloud, "radius"), expected, rtol=1e-6)

    def test_scale_and_axes_apply_to_positions_and_velocities(self):
        _, (obj,) = self.import_zyk(self.path, axis_forward="Y", axis_up="Z", scale=2.0)
        p = self.records
        np.testing.assert_array_equal(vertex_positions(obj.data), p["Position"] * np.float32(2))
        np.testing.assert_array_equal(attribute_values(obj.data, "velocity"),
                                      p["Velocity"].astype(np.float32) * np.float32(2))
        np.testing.assert_array_equal(attribute_values(obj.data, "Color")[:, :3],
                                      p["Color"].astype(np.float32))  # no vector of space

    def test_a_file_that_is_no_frame_of_a_sequence_imports_alone(self):
        # Digits in the name but no other frame beside it: one file, no frame handler.
        one = self.folder / "shot1.zyk"
        self.path.rename(one)
        _, (obj,) = self.import_zyk(one)
        self.assertEqual(obj.name, "shot1")
        self.assertNotIn("zyk_sequence", obj)


# The fixture: every type at arities 1, 2, 3 and 5 (and one of arity 0), plus the named
# channels, with values at the edges of what each Blender type holds.
TYPES = zykio.TYPES
COUNT = 4


def typed_values(type_name, shape):
    dtype = np.dtype(type_name)
    if dtype.kind == "f":
        tiny = {2: 2.0**-24, 4: 2.0**-149, 8: 1.0 + 2.0**-40}[dtype.itemsize]
        edges = [tiny, -1.5, 65504.0 if dtype.itemsize == 2 else 3.0e38, 0.1]
    else:
        info = np.iinfo(dtype)
        # 64-bit and uint32 values that a 32-bit integer still holds.
        edges = [max(info.min, -2**31), min(info.max, 2**31 - 1), 1, 0]
    values = np.resize(np.array(edges, dtype), int(np.prod(shape)))
    return values.reshape(shape)


def fixture_channels():
    channels = {"Position": np.arange(COUNT * 3, dtype=np.float64).reshape(COUNT, 3) + 0.1}
    for type_name in TYPES:
        for arity in (1, 2, 3, 5):
            shape = (COUNT,) if arity == 1 else (COUNT, arity)
            channels["%s_%d" % (type_name, arity)] = (typed_values(type_name, shape), type_name)
    channels["Empty"] = (np.zeros((COUNT, 0), np.float32), "float32")
    channels["Color"] = (np.linspace(0, 1, COUNT * 4).reshape(COUNT, 4), "float16")
    channels["ID"] = (np.array([0, 7, 2**31 - 1, 3]), "int64")
    channels["Density"] = (np.array([0, 1, 255, 9], np.uint8), "uint8")
    return channels


def expected_attributes(channels):
    """name -> (Blender type, values) as the import documents them."""
    expected = {}
    for name, (values, type_name) in [(n, v) for n, v in channels.items() if n != "Position"]:
        is_float = np.dtype(type_name).kind == "f"
        kind = "FLOAT" if is_float else "INT"
        stored = np.asarray(values).astype(type_name)
        as_blender = stored.astype(np.float32 if is_float else np.int32)
        if name == "Color":
            expected["Color"] = ("FLOAT_COLOR", as_blender)
        elif name in ("ID", "Density"):
            expected[name.lower()] = (kind, as_blender)
        elif stored.ndim == 1:
            expected[name] = (kind, as_blender)
        elif stored.shape[1] == 3 and is_float:
            expected[name] = ("FLOAT_VECTOR", as_blender)
        else:
            for i in range(stored.shape[1]):
                suffix = "xyzw"[i] if stored.shape[1] <= 4 else str(i)
                expected["%s_%s" % (name, suffix)] = (kind, as_blender[:, i])
    return expected


class ChannelTypes(support.BlenderTest):
    def test_every_type_and_arity_lands_as_documented(self):
        channels = fixture_channels()
        path = self.folder / "types.zyk"
        zykio.write(path, channels)
        _, (obj,) = self.import_zyk(path, use_sequence=False)
        mesh = obj.data
        expected = expected_attributes(channels)
        made = {a.name: a for a in mesh.attributes if not a.name.startswith(".")}
        self.assertEqual(sorted(made), sorted(expected))
        for name, (data_type, values) in expected.items():
            with self.subTest(attribute=name):
                self.assertEqual((made[name].data_type, made[name].domain), (data_type, "POINT"))
                np.testing.assert_array_equal(attribute_values(mesh, name), values)
        # Positions from float64, rounded to float32, then turned to Z up.
        self.assertEqual(vertex_positions(mesh).tobytes(),
                         y_up_to_z_up(channels["Position"].astype(np.float32)).tobytes())
        # float16's smallest subnormal and 65504, float32's 3e38 kept exactly.
        np.testing.assert_array_equal(attribute_values(mesh, "float16_1")[[0, 2]],
                                      [2.0**-24, 65504.0])


class IntegerColours(support.BlenderTest):
    def test_a_uint8_or_uint16_colour_is_a_colour_of_0_to_1(self):
        # As a PLY of another program comes: red green blue (alpha) bytes; or 16-bit values.
        for type_name, full in (("uint8", 255), ("uint16", 65535)):
            for arity in (3, 4):
                with self.subTest(type=type_name, arity=arity):
                    rgb = np.array([[0, 128, 255, 51], [full, 1, 0, full]],
                                   type_name)[:, :arity]
                    path = self.folder / ("%s-%d.zyk" % (type_name, arity))
                    zykio.write(path, {"Position": np.zeros((2, 3), np.float32), "Color": rgb})
                    _, (obj,) = self.import_zyk(path, use_sequence=False)
                    mesh = obj.data
                    self.assertEqual(mesh.attributes["Color"].data_type, "FLOAT_COLOR")
                    self.assertEqual(mesh.color_attributes.active_color.name, "Color")
                    rgba = attribute_values(mesh, "Color")
                    np.testing.assert_array_equal(rgba[:, :arity], rgb / np.float32(full))
                    if arity == 3:
                        np.testing.assert_array_equal(rgba[:, 3], 1)


class Directions(support.BlenderTest):
    def test_velocity_and_normal_turn_with_the_positions_and_only_velocity_scales(self):
        vectors = np.array([[1, 2, 3], [-0.5, 0.25, 4]], np.float32)
        path = self.folder / "directions.zyk"
        zykio.write(path, {"Position": vectors, "Velocity": vectors, "Normal": vectors,
                           "Other": vectors})
        _, (obj,) = self.import_zyk(path, use_sequence=False, scale=2.0)
        mesh = obj.data
        turned = y_up_to_z_up(vectors)
        np.testing.assert_array_equal(attribute_values(mesh, "velocity"), turned * 2)
        np.testing.assert_array_equal(attribute_values(mesh, "Normal"), turned)
        np.testing.assert_array_equal(attribute_values(mesh, "Other"), vectors)


AXES = ("X", "Y", "Z", "-X", "-Y", "-Z")
# Every Forward and Up the import dialog offers that are two different axes.
AXIS_CHOICES = [(forward, up) for forward in AXES for up in AXES if forward[-1] != up[-1]]
# A direction channel under one of its names, and the attribute it lands as.
DIRECTION_NAMES = [("Velocity", "velocity"), ("velocity", "velocity.001"), ("v", "v"),
                   ("Normal", "Normal"), ("normal", "normal.001"), ("N", "N")]


def turned(vectors, forward, up):
    """Vectors in Blender's axes, by Blender's own axis conversion of Forward and Up."""
    from bpy_extras.io_utils import axis_conversion

    matrix = np.array(axis_conversion(from_forward=forward, from_up=up), np.float64)
    return (np.asarray(vectors, np.float64) @ matrix.T).astype(np.float32)


class AxisChoices(support.BlenderTest):
    def test_positions_velocities_and_normals_turn_alike_under_every_axis_choice(self):
        position = np.array([[1, 2, 3], [-0.5, 0.25, 4]], np.float32)
        velocity = np.array([[10, -20, 30], [0.125, 0, -1.5]], np.float32)
        normal = np.array([[0.6, 0, 0.8], [0, -1, 0]], np.float32)
        channels = {"Position": position, "Other": velocity}
        for name, _ in DIRECTION_NAMES:
            channels[name] = normal if "n" in name.lower() else velocity
        path = self.folder / "directions.zyk"
        zykio.write(path, channels)
        self.assertEqual(turned(position, "-Z", "Y").tobytes(),
                         y_up_to_z_up(position).tobytes())  # the default is Y up to Z up
        for forward, up in AXIS_CHOICES:
            with self.subTest(forward=forward, up=up):
                _, (obj,) = self.import_zyk(path, axis_forward=forward, axis_up=up, scale=2.0)
                mesh = obj.data
                np.testing.assert_array_equal(vertex_positions(mesh),
                                              turned(position, forward, up) * 2)
                for name, attribute in DIRECTION_NAMES:
                    values = attribute_values(mesh, attribute)
                    if channels[name] is normal:  # turned, not scaled: still unit length
                        np.testing.assert_array_equal(values, turned(normal, forward, up))
                        np.testing.assert_allclose(np.linalg.norm(values, axis=1), 1, 1e-6)
                    else:
                        np.testing.assert_array_equal(values,
                                                      turned(velocity, forward, up) * 2)
                np.testing.assert_array_equal(attribute_values(mesh, "Other"), velocity)

    def test_a_sequence_turns_by_its_own_axis_choice(self):
        # Two imports of one sequence: each frame read under each object's own axes.
        velocity = np.array([[1, 2, 3]], np.float32)
        for frame in (1, 2):
            zykio.write(self.folder / ("s.%d.zyk" % frame),
                        {"Position": velocity * frame, "Velocity": velocity})
        _, (turned_obj,) = self.import_zyk(self.folder / "s.1.zyk")
        _, (kept_obj,) = self.import_zyk(self.folder / "s.1.zyk", axis_forward="Y", axis_up="Z")
        for frame in (2, 1):
            bpy.context.scene.frame_set(frame)
            for obj, expected in [(turned_obj, y_up_to_z_up(velocity)), (kept_obj, velocity)]:
                with self.subTest(object=obj.name, frame=frame):
                    np.testing.assert_array_equal(attribute_values(obj.data, "velocity"),
                                                  expected)
                    np.testing.assert_array_equal(vertex_positions(obj.data), expected * frame)

    def test_forward_and_up_on_one_axis_are_refused_by_the_import_function(self):
        # (The operator's properties move Up off Forward's axis, as Blender's importers do.)
        from zyk_import import import_zyk

        path = self.folder / "one.zyk"
        zykio.write(path, {"Position": np.zeros((1, 3), np.float32)})
        blocks = support.datablocks()
        for forward, up, message in [("-Y", "Y", "Forward (-Y) and Up (Y) are the same axis"),
                                     ("W", "Y", "Forward (W) and Up (Y) must each be one of")]:
            with self.subTest(forward=forward, up=up):
                with self.assertRaises(ValueError) as caught:
                    import_zyk.load(bpy.context, str(path), axis_forward=forward, axis_up=up)
                self.assertIn(message, str(caught.exception))
        self.assertEqual(support.datablocks(), blocks)


class ImportErrors(support.BlenderTest):
    def write(self, name, channels):
        path = self.folder / name
        zykio.write(path, channels)
        return path

    def test_a_damaged_file_is_the_readers_report_and_nothing_is_made(self):
        good = support.fountain(self.folder / "good.zyk", 100)
        data = good.read_bytes()
        cut = self.folder / "cut.zyk"
        cut.write_bytes(data[:len(data) - 40])
        with self.assertRaises(zykio.ZykError) as reader:
            zykio.read(cut)
        self.assertIn("cut.zyk: truncated", str(reader.exception))
        self.assertImportFails(cut, str(reader.exception))
        self.assertImportFails(self.folder / "missing.zyk", "missing.zyk")
        garbage = self.folder / "garbage.zyk"
        garbage.write_bytes(b"\x00" * 300)
        self.assertImportFails(garbage, str(garbage))

    def test_values_and_names_blender_cannot_hold_are_refused(self):
        position = np.zeros((2, 3), np.float32)
        cases = [
            ({"Position": position, "big": (np.array([0, 2**31]), "int64")},
             'channel "big" (int64) holds 2147483648, beyond the 32-bit integers'),
            ({"Position": position, "low": (np.array([-2**31 - 1, 0]), "int64")},
             'channel "low" (int64) holds -2147483649'),
            ({"Position": position, "u": np.array([2**32 - 1, 0], np.uint32)},
             'channel "u" (uint32) holds 4294967295'),
            ({"Pos": position}, "no Position channel of arity 3"),
            ({"Position": np.zeros((2, 2), np.float32)}, "no Position channel of arity 3"),
        ]
        for number, (channels, message) in enumerate(cases):
            with self.subTest(message=message):
                path = self.write("case%d.zyk" % number, channels)
                self.assertImportFails(path, "%s: %s" % (path, message), use_sequence=False)

    def test_a_fifo_is_refused_unopened(self):
        fifo = self.folder / "fifo.zyk"
        os.mkfifo(fifo)
        with support.no_hang():
            for use_sequence in (True, False):
                self.assertImportFails(fifo, "%s: not a regular file" % fifo,
                                       use_sequence=use_sequence)

    def test_any_other_failure_is_one_report_naming_the_file_and_nothing_is_made(self):
        from zyk_import import points_mesh

        path = self.write("f.zyk", {"Position": np.zeros((2, 3), np.float32)})
        fill = points_mesh.fill

        def broken(*args):
            raise KeyError("a fault")

        points_mesh.fill = broken
        try:
            self.assertImportFails(path, "%s: KeyError: 'a fault'" % path)
        finally:
            points_mesh.fill = fill

    def test_a_radius_channel_must_be_one_value_per_particle(self):
        path = self.write("r.zyk", {"Position": np.zeros((2, 3), np.float32),
                                    "size": np.ones(2, np.float32)})
        for channel in ("nothing", "Position"):
            self.assertImportFails(path, 'no channel "%s" of arity 1 for the point radius'
                                   % channel, radius_channel=channel)


class AttributeNames(support.BlenderTest):
    def test_empty_reserved_taken_and_long_names_get_names_blender_keeps(self):
        count = 3
        values = [np.arange(count, dtype=np.float32) + 10 * k for k in range(8)]
        not_utf8 = "\udcff" * 32  # 32 bytes that are no UTF-8: each is U+FFFD, 3 bytes
        channels = {"Position": np.zeros((count, 3), np.float32), "": values[0],
                    "Velocity": (np.tile(values[1][:, None], 3), "float32"),
                    "velocity": (np.tile(values[2][:, None], 3), "float32"),
                    "position": values[3], "id": values[4], not_utf8: values[5],
                    "unnamed": values[6], "ID": np.arange(count, dtype=np.int32)}
        path = self.folder / "names.zyk"
        zykio.write(path, channels)
        expected = {"unnamed": values[0], "velocity": values[1], "velocity.001": values[2],
                    "position.001": values[3], "id.001": values[4],
                    "\ufffd" * 21: values[5], "unnamed.001": values[6], "id": np.arange(count)}
        _, (obj,) = self.import_zyk(path, use_sequence=False, radius_channel="id")
        mesh = obj.data
        for name, wanted in expected.items():
            with self.subTest(attribute=name):
                got = attribute_values(mesh, name)
                np.testing.assert_array_equal(got if got.ndim == 1 else got[:, 0], wanted)
        # The radius channel "id" (a float) is read from the attribute it became.
        named = next(node for node in obj.modifiers[0].node_group.nodes
                     if node.bl_idname == "GeometryNodeInputNamedAttribute")
        self.assertEqual(named.inputs["Name"].default_value, "id.001")


support.run(globals())
