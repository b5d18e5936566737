"""Every channel as point data with its own type, positions as points, one vertex each."""

import numpy as np
import pytest

import zykio
from conftest import as_numpy, fetch, points_of

# One channel of every type, of arity 1 and 3, with the extremes of each.
TYPES = ["int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64",
         "float16", "float32", "float64"]
# What VTK holds each type as: its own, float16 widened to float32.
WIDENED = {"float16": "float32"}


def channel_values(type_name, n, arity):
    dtype = np.dtype(type_name)
    if dtype.kind == "f":
        values = np.linspace(-3.5, 1e3, n * arity).astype(dtype)
        values[0] = np.finfo(dtype).max
    else:
        info = np.iinfo(dtype)
        values = (np.arange(n * arity) * 7).astype(dtype)
        values[0], values[-1] = info.min, info.max
    return values.reshape(n, arity) if arity > 1 else values


@pytest.fixture(scope="module")
def every_type(tmp_path_factory):
    n = 40
    fields = {"Position": np.random.default_rng(1).normal(size=(n, 3)).astype(np.float32),
              "Color": (np.random.default_rng(2).random((n, 3)), "float16"),
              "ID": (np.arange(n, dtype=np.uint16)[::-1].copy(), "uint16")}
    for t in TYPES:
        fields["one_" + t] = (channel_values(t, n, 1), t)
        fields["three_" + t] = (channel_values(t, n, 3), t)
    path = tmp_path_factory.mktemp("arrays") / "every_type.zyk"
    zykio.write(str(path), fields)
    return path


def test_every_array_equals_zykio_read(pv, every_type):
    data = fetch(pv.OpenDataFile(str(every_type)))
    expected = zykio.read(str(every_type))
    point_data = data.GetPointData()
    names = [point_data.GetArrayName(i) for i in range(point_data.GetNumberOfArrays())]
    assert sorted(names) == sorted(n for n in expected.dtype.names if n != "Position")
    for name in names:
        got = as_numpy(point_data.GetArray(name))
        want = expected[name]
        stored = want.dtype.base.name
        assert got.dtype.name == WIDENED.get(stored, stored), name
        assert got.shape == want.shape, name
        assert np.array_equal(got, want.astype(got.dtype)), name
    points = points_of(data)
    assert points.dtype == np.float32
    assert np.array_equal(points, expected["Position"])


def test_one_vertex_cell_per_point(pv, every_type):
    data = fetch(pv.OpenDataFile(str(every_type)))
    n = data.GetNumberOfPoints()
    assert data.GetNumberOfVerts() == n and data.GetNumberOfCells() == n
    ids = data.GetVerts().GetConnectivityArray()
    assert np.array_equal(as_numpy(ids), np.arange(n))
    assert np.array_equal(as_numpy(data.GetVerts().GetOffsetsArray()), np.arange(n + 1))


# The colour rule: a colour is the active scalars, in a form that Map Scalars off draws as it
# is (float types and uint8 as stored, uint16 as value / 65535); not a colour: as stored.
COLOURS = [
    ("Color", "float16", 3, "float32", 1),
    ("Color", "float64", 4, "float64", 1),
    ("Color", "uint8", 3, "uint8", 1),
    ("Color", "uint16", 3, "float32", 65535),
    ("Color", "uint16", 2, "uint16", 1),   # arity 2: no colour
    ("Colour", "uint8", 3, "uint8", 1),    # another name: no colour
]


@pytest.mark.parametrize("name,type_name,arity,vtk_type,full", COLOURS)
def test_colour_rule(pv, tmp_path, name, type_name, arity, vtk_type, full):
    values = channel_values(type_name, 6, arity)
    if np.dtype(type_name).kind == "f":
        values = np.random.default_rng(3).random((6, arity))
    path = tmp_path / "colour.zyk"
    zykio.write(str(path), {"Position": np.zeros((6, 3), np.float32), name: (values, type_name)})
    data = fetch(pv.OpenDataFile(str(path)))
    got = as_numpy(data.GetPointData().GetArray(name))
    assert got.dtype.name == vtk_type
    stored = zykio.read(str(path))[name]
    expected = stored.astype(np.float64) / full
    assert np.array_equal(got, expected.astype(got.dtype))
    scalars = data.GetPointData().GetScalars()
    is_colour = vtk_type != type_name or name == "Color" and arity in (3, 4)
    assert (scalars is not None and scalars.GetName() == name) == is_colour


def test_without_position_and_empty(pv, tmp_path):
    # No Position channel: every point at the origin, the channels still there.
    path = tmp_path / "no_position.zyk"
    zykio.write(str(path), {"Density": (np.array([1.5, 2.5]), "float64")})
    data = fetch(pv.OpenDataFile(str(path)))
    assert np.array_equal(points_of(data), np.zeros((2, 3)))
    assert np.array_equal(as_numpy(data.GetPointData().GetArray("Density")), [1.5, 2.5])
    # No particle at all: an empty cloud, not an error.
    path = tmp_path / "empty.zyk"
    zykio.write(str(path), {"Position": np.zeros((0, 3), np.float32)})
    data = fetch(pv.OpenDataFile(str(path)))
    assert data.GetNumberOfPoints() == 0 and data.GetNumberOfVerts() == 0
