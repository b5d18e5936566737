"""PLY files between zykconvert and the point-cloud programs users have (Debian's meshio,
Open3D and PCL's converters): each reads a PLY we wrote, binary or ASCII (--ascii), values
compared with zykio.read; each writes one that we read, colours as Color, normals as Normal,
their velocity components as Velocity and id as ID; PCL's rewrites come back through
zykconvert. And zykio.read's arrays go into Open3D's tensors without a copy: aligned fields,
and the columns of any file.

A program that is not installed skips its tests, saying so; scripts/install-deps installs
them all.
"""

import shutil
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import zykio
from conftest import REPO, Program

INSTALL = "(scripts/install-deps installs it)"


def module(name, package):
    return pytest.importorskip(name, reason="%s is not installed %s" % (package, INSTALL))


def open3d():
    o3d = module("open3d", "python3-open3d")
    o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)
    return o3d


def pcl_tool(name):
    path = shutil.which(name)
    if path is None:
        pytest.skip("%s is not installed: pcl-tools %s" % (name, INSTALL))
    return path


@pytest.fixture(scope="module")
def zykconvert():
    program = Program("zykconvert")

    def convert(source, target, *options):
        return program.run(*options, source, target, check=True)
    return convert


RNG = np.random.default_rng(21)
N = 64

# What the usual names hold, and what the others keep by name: every type but int16, which
# meshio does not read.
CHANNELS = {
    "Position": RNG.uniform(-100, 100, (N, 3)).astype(np.float32),
    "Normal": RNG.uniform(-1, 1, (N, 3)).astype(np.float32),
    "Color": RNG.integers(0, 256, (N, 3)).astype(np.uint8),
    "Opacity": RNG.integers(0, 256, N).astype(np.uint8),
    "UV": RNG.uniform(0, 1, (N, 2)).astype(np.float32),
    "intensity": RNG.uniform(0, 1, N).astype(np.float32),
    "Velocity": (RNG.uniform(-10, 10, (N, 3)), "float16"),
    "Density": RNG.uniform(0, 1, N),
    "ID": np.arange(N, dtype=np.uint16),
    "Tag": (np.arange(N) % 200 - 100).astype(np.int8),
    "Big": np.arange(N, dtype=np.uint32) * 60000000,
    "Count": np.arange(N, dtype=np.int32) - 30,
}

# The PLY properties of each channel that is not named as it is.
PROPERTIES = {"Position": ["x", "y", "z"], "Normal": ["nx", "ny", "nz"],
              "Color": ["red", "green", "blue"], "Opacity": ["alpha"], "UV": ["u", "v"],
              "Velocity": ["Velocity_x", "Velocity_y", "Velocity_z"]}


# How zykconvert writes PLY: binary, or ASCII with --ascii.
ENCODINGS = {"binary": (), "ascii": ("--ascii",)}


@pytest.fixture(scope="module", params=sorted(ENCODINGS))
def ours(request, tmp_path_factory, zykconvert):
    """A PLY written by zykconvert with every channel above (binary, then ASCII), and its
    records."""
    folder = tmp_path_factory.mktemp("ours")
    zykio.write(folder / "all.zyk", CHANNELS)
    zykconvert(folder / "all.zyk", folder / "all.ply", *ENCODINGS[request.param])
    head = (folder / "all.ply").read_bytes()[:30]
    assert head.startswith(b"ply\nformat ascii 1.0\n") == (request.param == "ascii")
    return folder / "all.ply", zykio.read(folder / "all.zyk")


def columns(records, name):
    values = records[name]
    return values.reshape(len(values), -1)


# --------------------------------------------------------------------------------------
# The arrays of zykio.read.


def test_fields_in_native_byte_order_on_little_endian_machines(tmp_path):
    zykio.write(tmp_path / "a.zyk", {"Position": np.zeros((2, 3), np.float32),
                                     "ID": np.zeros(2, np.uint16)})
    records = zykio.read(tmp_path / "a.zyk")
    wanted = "=" if sys.byteorder == "little" else "<"
    assert records.dtype["Position"].base.byteorder == wanted
    assert records.dtype["ID"].byteorder == wanted
    assert memoryview(records["ID"]).format in ("H", "=H", "<H")


def test_open3d_tensors_take_the_arrays_without_a_copy(tmp_path):
    o3d = open3d()
    # Records whose size is a multiple of 4: each float32 field is aligned.
    zykio.write(tmp_path / "aligned.zyk", {"Position": CHANNELS["Position"],
                                           "Normal": CHANNELS["Normal"],
                                           "intensity": CHANNELS["intensity"]})
    records = zykio.read(tmp_path / "aligned.zyk")
    tensor = o3d.core.Tensor.from_numpy(records["Position"])
    assert np.shares_memory(tensor.numpy(), records)
    records["Position"][5, 1] = 1234.5
    assert tensor.numpy()[5, 1] == np.float32(1234.5)
    assert np.array_equal(o3d.core.Tensor(records["Normal"]).numpy(), CHANNELS["Normal"])

    # The export's 34-byte records leave float32 fields unaligned, which Open3D takes only
    # as a contiguous copy.
    zykio.write(tmp_path / "export.zyk", {"Position": CHANNELS["Position"],
                                          "Color": (RNG.uniform(0, 1, (N, 3)), "float16"),
                                          "Velocity": CHANNELS["Velocity"],
                                          "Density": CHANNELS["Density"],
                                          "ID": CHANNELS["ID"]})
    export = zykio.read(tmp_path / "export.zyk")
    copied = o3d.core.Tensor.from_numpy(np.ascontiguousarray(export["Position"]))
    assert np.array_equal(copied.numpy(), CHANNELS["Position"])


def test_open3d_tensors_take_the_columns_of_unaligned_records(tmp_path):
    o3d = open3d()
    color = RNG.uniform(0, 1, (N, 3))
    zykio.write(tmp_path / "export.zyk", {"Position": CHANNELS["Position"],
                                          "Color": (color, "float16"),
                                          "Velocity": CHANNELS["Velocity"],
                                          "Density": CHANNELS["Density"],
                                          "ID": CHANNELS["ID"]})  # 34-byte records
    cols = zykio.read(tmp_path / "export.zyk", columns=True)
    shared = o3d.core.Tensor.from_numpy(cols["Position"])
    assert shared.dtype == o3d.core.Dtype.Float32 and tuple(shared.shape) == (N, 3)
    cols["Position"][3, 2] = -7.25
    assert shared.numpy()[3, 2] == np.float32(-7.25)  # the column's own memory, no copy
    cols["Position"][3, 2] = CHANNELS["Position"][3, 2]
    assert np.array_equal(o3d.core.Tensor(cols["Position"]).numpy(), CHANNELS["Position"])
    ids = o3d.core.Tensor.from_numpy(cols["ID"])
    assert ids.dtype == o3d.core.Dtype.UInt16 and np.array_equal(ids.numpy(), CHANNELS["ID"])

    # A point cloud of them; Open3D has no float16, so Color goes in as float32.
    cloud = o3d.t.geometry.PointCloud(o3d.core.Tensor.from_numpy(cols["Position"]))
    cloud.point.colors = o3d.core.Tensor(cols["Color"].astype(np.float32))
    assert np.array_equal(cloud.point.positions.numpy(), CHANNELS["Position"])
    assert np.array_equal(cloud.point.colors.numpy(),
                          color.astype(np.float32).astype(np.float16).astype(np.float32))


def test_the_documented_open3d_lines_run_on_an_export(tmp_path, zykhost, monkeypatch):
    o3d = open3d()
    page = (REPO / "docs" / "python.md").read_text()
    block = next(part.split("```", 1)[0] for part in page.split("```python\n")[1:]
                 if "o3d." in part.split("```", 1)[0])
    zykhost.run("--fountain", 5000, "ZYKExporter", tmp_path / "out.zyk", "nParticle1",
                check=True)
    monkeypatch.chdir(tmp_path)
    names = {"np": np, "o3d": o3d, "zykio": zykio}
    exec(compile(textwrap.dedent(block), "docs/python.md", "exec"), names)
    p = zykio.read(tmp_path / "out.zyk")
    assert p.dtype.itemsize == 34
    assert np.array_equal(names["cloud"].point.positions.numpy(), p["Position"])
    assert np.array_equal(names["cloud"].point.colors.numpy(), p["Color"].astype(np.float32))


# --------------------------------------------------------------------------------------
# meshio.


def test_meshio_reads_every_channel_of_ours(ours):
    meshio = module("meshio", "python3-meshio")
    ply, records = ours
    mesh = meshio.read(ply)
    assert mesh.points.dtype == np.float32
    assert np.array_equal(mesh.points, records["Position"])
    for name in records.dtype.names:
        if name == "Position":
            continue
        names = PROPERTIES.get(name, [name])
        for k, prop in enumerate(names):
            read = mesh.point_data[prop]
            expected = columns(records, name)[:, k]
            assert read.dtype.kind == expected.dtype.kind, prop
            assert np.array_equal(read, expected.astype(read.dtype)), prop


@pytest.mark.parametrize("binary", [True, False], ids=["binary", "ascii"])
def test_meshio_writes_what_we_read(tmp_path, zykconvert, binary):
    meshio = module("meshio", "python3-meshio")
    normals = CHANNELS["Normal"].astype(np.float64)
    colors = CHANNELS["Color"]
    data = {"nx": normals[:, 0], "ny": normals[:, 1], "nz": normals[:, 2],
            "red": colors[:, 0], "green": colors[:, 1], "blue": colors[:, 2],
            "intensity": CHANNELS["intensity"]}
    meshio.write(tmp_path / "m.ply", meshio.Mesh(CHANNELS["Position"], [], point_data=data),
                 binary=binary)
    zykconvert(tmp_path / "m.ply", tmp_path / "m.zyk")
    records = zykio.read(tmp_path / "m.zyk")
    assert [(c.name, c.type, c.arity) for c in zykio.open(tmp_path / "m.zyk").channels] == [
        ("Position", "float32", 3), ("Normal", "float64", 3), ("Color", "uint8", 3),
        ("intensity", "float32", 1)]
    assert np.array_equal(records["Position"], CHANNELS["Position"])
    assert np.array_equal(records["Normal"], normals)
    assert np.array_equal(records["Color"], colors)
    assert np.array_equal(records["intensity"], CHANNELS["intensity"])


def test_meshio_velocity_components_and_id_come_as_velocity_and_id(tmp_path, zykconvert):
    meshio = module("meshio", "python3-meshio")
    # meshio writes no (N, 3) point data ("doesn't support multidimensional point data"): a
    # velocity goes as one array per component.
    velocity = CHANNELS["Velocity"][0].astype(np.float32)
    ids = np.arange(N, dtype=np.int32) * 3
    data = {"vx": velocity[:, 0], "vy": velocity[:, 1], "vz": velocity[:, 2], "id": ids}
    meshio.write(tmp_path / "m.ply", meshio.Mesh(CHANNELS["Position"], [], point_data=data),
                 binary=True)
    zykconvert(tmp_path / "m.ply", tmp_path / "m.zyk")
    assert [(c.name, c.type, c.arity) for c in zykio.open(tmp_path / "m.zyk").channels] == [
        ("Position", "float32", 3), ("Velocity", "float32", 3), ("ID", "int32", 1)]
    records = zykio.read(tmp_path / "m.zyk")
    assert np.array_equal(records["Velocity"], velocity)
    assert np.array_equal(records["ID"], ids)


# --------------------------------------------------------------------------------------
# Open3D.


def test_open3d_legacy_reader_takes_positions_colours_and_normals(ours):
    o3d = open3d()
    ply, records = ours
    cloud = o3d.io.read_point_cloud(str(ply))
    text = ply.read_bytes().startswith(b"ply\nformat ascii")
    for read, ours_ in [(cloud.points, records["Position"]), (cloud.normals, records["Normal"])]:
        read = np.asarray(read)
        assert read.dtype == np.float64
        if text:
            # It parses the text as doubles: the shortest decimal of each float32, which
            # rounds to that float32 again.
            assert np.array_equal(read.astype(np.float32), ours_)
        else:
            assert np.array_equal(read, ours_.astype(np.float64))
    assert np.allclose(np.asarray(cloud.colors) * 255, records["Color"], atol=1e-9)


def test_open3d_tensor_reader_keeps_the_types_it_has(ours):
    o3d = open3d()
    ply, records = ours
    cloud = o3d.t.io.read_point_cloud(str(ply))
    point = cloud.point
    assert np.array_equal(point.positions.numpy(), records["Position"])
    assert np.array_equal(point.normals.numpy(), records["Normal"])
    assert np.array_equal(point.colors.numpy(), records["Color"])
    # It has no int8, int16 or uint32 attributes: Tag and Big are skipped.
    for name in ["Opacity", "UV", "intensity", "Velocity", "Density", "ID", "Count"]:
        for k, prop in enumerate(PROPERTIES.get(name, [name])):
            expected = columns(records, name)[:, k]
            read = point[prop].numpy().reshape(-1)
            assert read.dtype == expected.dtype.newbyteorder("=") or name == "Velocity", prop
            assert np.array_equal(read, expected), prop
    assert "Tag" not in point and "Big" not in point


def test_open3d_writers_write_what_we_read(tmp_path, zykconvert):
    o3d = open3d()
    positions = CHANNELS["Position"].astype(np.float64) / 3
    normals = CHANNELS["Normal"].astype(np.float64)
    colors = CHANNELS["Color"].astype(np.float64) / 255
    legacy = o3d.geometry.PointCloud()
    legacy.points = o3d.utility.Vector3dVector(positions)
    legacy.normals = o3d.utility.Vector3dVector(normals)
    legacy.colors = o3d.utility.Vector3dVector(colors)
    for name, ascii in [("legacy.ply", False), ("legacy_ascii.ply", True)]:
        assert o3d.io.write_point_cloud(str(tmp_path / name), legacy, write_ascii=ascii)
        zykconvert(tmp_path / name, tmp_path / "legacy.zyk")
        records = zykio.read(tmp_path / "legacy.zyk")
        assert records.dtype.names == ("Position", "Normal", "Color")
        # Its default writes double positions, kept as float64; as text with 6 digits.
        assert records.dtype["Position"].base == np.float64
        tolerance = 1e-5 if ascii else 0
        assert np.allclose(records["Position"], positions, rtol=tolerance, atol=tolerance)
        assert np.allclose(records["Normal"], normals, rtol=tolerance, atol=tolerance)
        assert np.array_equal(records["Color"], CHANNELS["Color"])

    tensor = o3d.t.geometry.PointCloud()
    tensor.point.positions = o3d.core.Tensor(CHANNELS["Position"])
    tensor.point.normals = o3d.core.Tensor(CHANNELS["Normal"])
    tensor.point.colors = o3d.core.Tensor(CHANNELS["Color"])
    tensor.point.intensity = o3d.core.Tensor(CHANNELS["intensity"].reshape(-1, 1))
    assert o3d.t.io.write_point_cloud(str(tmp_path / "tensor.ply"), tensor)
    zykconvert(tmp_path / "tensor.ply", tmp_path / "tensor.zyk")
    records = zykio.read(tmp_path / "tensor.zyk")
    assert records.dtype.names == ("Position", "Normal", "Color", "intensity")
    for name in records.dtype.names:
        assert np.array_equal(records[name], CHANNELS[name]), name



@pytest.mark.parametrize("ascii", [False, True], ids=["binary", "ascii"])
def test_open3d_velocity_components_and_id_come_as_velocity_and_id(tmp_path, zykconvert, ascii):
    o3d = open3d()
    # Open3D's tensor writer takes attributes of shape (N, 1) only, and writes them in an
    # order of its own (velocity_x velocity_z velocity_y).
    velocity = CHANNELS["Velocity"][0].astype(np.float32)
    ids = np.arange(N, dtype=np.int32) * 3
    cloud = o3d.t.geometry.PointCloud()
    cloud.point.positions = o3d.core.Tensor(CHANNELS["Position"])
    for k, axis in enumerate("xyz"):
        cloud.point["velocity_" + axis] = o3d.core.Tensor(velocity[:, k:k + 1].copy())
    cloud.point["id"] = o3d.core.Tensor(ids.reshape(-1, 1))
    assert o3d.t.io.write_point_cloud(str(tmp_path / "o.ply"), cloud, write_ascii=ascii)
    zykconvert(tmp_path / "o.ply", tmp_path / "o.zyk")
    channels = {c.name: (c.type, c.arity) for c in zykio.open(tmp_path / "o.zyk").channels}
    assert channels == {"Position": ("float32", 3), "Velocity": ("float32", 3),
                        "ID": ("int32", 1)}
    records = zykio.read(tmp_path / "o.zyk")
    # Its ASCII floats have 6 significant digits.
    tolerance = 1e-5 if ascii else 0
    assert np.allclose(records["Position"], CHANNELS["Position"], rtol=tolerance, atol=0)
    assert np.allclose(records["Velocity"], velocity, rtol=tolerance, atol=tolerance)
    assert np.array_equal(records["ID"], ids)



def rows(array):
    """The rows of a two-dimensional array in sorted order (VDB keeps no record order)."""
    array = np.asarray(array)
    return array[np.lexsort(array.T[::-1])]


def test_open3d_double_positions_go_to_vdb_with_the_option(tmp_path):
    o3d = open3d()
    positions = CHANNELS["Position"].astype(np.float64) / 3
    cloud = o3d.geometry.PointCloud()
    cloud.points = o3d.utility.Vector3dVector(positions)
    assert o3d.io.write_point_cloud(str(tmp_path / "o3d.ply"), cloud)
    program = Program("zykconvert")

    # Open3D's default writer writes double positions: refused for VDB, naming the way.
    refused = program.run(tmp_path / "o3d.ply", tmp_path / "o3d.vdb")
    assert refused.returncode == 1
    assert b"--positions float32" in refused.stderr
    assert not (tmp_path / "o3d.vdb").exists()

    # With the option they go as float32 and come back as the float32 of each position.
    program.run("--positions", "float32", tmp_path / "o3d.ply", tmp_path / "o3d.vdb", check=True)
    program.run(tmp_path / "o3d.vdb", tmp_path / "back.zyk", check=True)
    back = zykio.read(tmp_path / "back.zyk")
    assert back.dtype["Position"].base == np.float32
    assert np.array_equal(rows(back["Position"]), rows(positions.astype(np.float32)))

# --------------------------------------------------------------------------------------
# PCL's converters.


def run(*args, output=None):
    """Runs a PCL tool. pcl_ply2ply (1.13) exits 1 after writing a whole file, so for it
    the output file is checked instead of the exit status."""
    result = subprocess.run([str(a) for a in args], capture_output=True, timeout=60)
    if output is None:
        assert result.returncode == 0, result.stderr.decode()
    else:
        assert output.is_file() and output.read_bytes()[:4] == b"ply\n", result.stderr.decode()


def the_export(path):
    """The export's channels, its float16 ones holding values of every magnitude."""
    zykio.write(path, {"Position": CHANNELS["Position"],
                       "Color": (RNG.uniform(0, 1, (N, 3)), "float16"),
                       "Velocity": CHANNELS["Velocity"], "Density": CHANNELS["Density"],
                       "ID": CHANNELS["ID"]})
    return zykio.read(path)


@pytest.mark.parametrize("encoding", sorted(ENCODINGS))
def test_pcl_through_pcd_and_back(tmp_path, zykconvert, encoding):
    ply2pcd, pcd2ply = pcl_tool("pcl_ply2pcd"), pcl_tool("pcl_pcd2ply")
    options = ENCODINGS[encoding]
    # Ours with every channel: all come back (PCL drops the table comments, so the float16
    # Velocity comes back as the float32 of the same values).
    zykio.write(tmp_path / "all.zyk", CHANNELS)
    original = zykio.read(tmp_path / "all.zyk")
    zykconvert(tmp_path / "all.zyk", tmp_path / "all.ply", *options)
    run(ply2pcd, tmp_path / "all.ply", tmp_path / "all.pcd")
    run(pcd2ply, tmp_path / "all.pcd", tmp_path / "back.ply")
    zykconvert(tmp_path / "back.ply", tmp_path / "back.zyk")
    back = zykio.read(tmp_path / "back.zyk")
    assert back.dtype.names == original.dtype.names
    for name in original.dtype.names:
        assert np.array_equal(back[name], original[name]), name
    assert back.dtype["Velocity"].base == np.float32

    # The export: its Color comes back float32 beside PCL's red green blue, which are our
    # viewers' copy and left out; that ZYK goes to PLY again.
    export = the_export(tmp_path / "export.zyk")
    zykconvert(tmp_path / "export.zyk", tmp_path / "export.ply", *options)
    run(ply2pcd, tmp_path / "export.ply", tmp_path / "export.pcd")
    run(pcd2ply, tmp_path / "export.pcd", tmp_path / "export_back.ply")
    zykconvert(tmp_path / "export_back.ply", tmp_path / "export_back.zyk")
    back = zykio.read(tmp_path / "export_back.zyk")
    assert back.dtype.names == export.dtype.names
    for name in export.dtype.names:
        assert np.array_equal(back[name], export[name]), name
    zykconvert(tmp_path / "export_back.zyk", tmp_path / "again.ply")
    zykconvert(tmp_path / "again.ply", tmp_path / "again.zyk")
    assert np.array_equal(zykio.read(tmp_path / "again.zyk"), back)


def test_pcl_rewrites_as_ascii_and_big_endian(tmp_path):
    ply2ply = pcl_tool("pcl_ply2ply")
    program = Program("zykconvert")
    export = the_export(tmp_path / "export.zyk")
    program.run(tmp_path / "export.zyk", tmp_path / "export.ply", check=True)

    # Big-endian: the same bytes in the other order, the same records and table.
    run(ply2ply, "--format=binary_big_endian", tmp_path / "export.ply", tmp_path / "big.ply",
        output=tmp_path / "big.ply")
    assert b"format binary_big_endian" in (tmp_path / "big.ply").read_bytes()[:100]
    program.run(tmp_path / "big.ply", tmp_path / "big.zyk", check=True)
    assert (zykio.open(tmp_path / "big.zyk").channels ==
            zykio.open(tmp_path / "export.zyk").channels)
    assert np.array_equal(zykio.read(tmp_path / "big.zyk"), export)

    # ASCII with 6 significant digits, the table comments kept: the float16 channels hold
    # values that are no float16 values now, and come as float32 with a warning each.
    run(ply2ply, "--format=ascii", tmp_path / "export.ply", tmp_path / "text.ply",
        output=tmp_path / "text.ply")
    result = program.run(tmp_path / "text.ply", tmp_path / "text.zyk", check=True)
    warnings = result.stderr.decode().splitlines()
    assert [line.split(": ")[3] for line in warnings] == [
        'property "Color_x" holds a value that is not a float16 value (vertex 0)',
        'property "Velocity_x" holds a value that is not a float16 value (vertex 0)']
    text = zykio.read(tmp_path / "text.zyk")
    assert [(c.name, c.type) for c in zykio.open(tmp_path / "text.zyk").channels] == [
        ("Position", "float32"), ("Color", "float32"), ("Velocity", "float32"),
        ("Density", "float64"), ("ID", "uint16")]
    for name in export.dtype.names:
        assert np.allclose(text[name], export[name], rtol=5e-6, atol=1e-6), name
    assert np.array_equal(text["ID"], export["ID"])
