"""The package against the C++ library: each reads what the other wrote, value for value, and
both writers make the same file from the same values."""

import csv
import io
import json
import math
import zlib

import numpy as np
import pytest

import zykio
from conftest import REPO

SOURCES = {"float": np.dtype("<f4"), "double": np.dtype("<f8"), "uint16": np.dtype("<u2")}
TYPES = list(zykio.TYPES)

# Source values that sit on the conversions' edges, repeated to fill the records.
FLOAT_EDGES = [0.0, -0.0, 1.0, 0.1, -2.75, 2049.0, 2051.0, 65504.0, 65519.0, 65520.0, 70000.0,
               -65520.0, 1e-8, 2.0**-24, 2.0**-25, 3 * 2.0**-25, 6.1e-5, 1e30, -1e300,
               1 + 2.0**-11 + 2.0**-30, 3.0e9, math.inf, -math.inf, math.nan, 16777217.0]
UINT16_EDGES = [0, 1, 255, 256, 2049, 32767, 32768, 40000, 65519, 65520, 65535]


def source_values(source, count, arity, shift):
    edges = UINT16_EDGES if source == "uint16" else FLOAT_EDGES
    index = (np.arange(count * arity) + shift) % len(edges)
    with np.errstate(over="ignore"):
        return np.array(edges, dtype=np.float64)[index].astype(SOURCES[source]).reshape(
            count, arity)


def cpp_write(test_writer, path, count, channels, check=True):
    """Writes through zyk_ofstream; channels are (name, type, arity, source values)."""
    descriptions, columns = [], []
    for name, type_name, arity, values in channels:
        source = next(s for s, d in SOURCES.items() if d == values.dtype)
        descriptions.append("%s=%s[%d]:%s" % (name, type_name, arity, source))
        columns.append(values.reshape(count, arity))
    stdin = b"".join(b"".join(column[r].tobytes() for column in columns) for r in range(count))
    return test_writer.run(path, count, *descriptions, input=stdin, check=check)


def bindable_channels(count, cpp_types):
    """Every (type, source) pair that the library's bind accepts, at arities 0, 1, 3 and 7."""
    channels = []
    for type_name in TYPES:
        for source, dtype in SOURCES.items():
            if not cpp_types.is_compatible(type_name, dtype.name):
                continue
            for arity in (0, 1, 3, 7):
                values = source_values(source, count, arity, len(channels))
                channels.append(("%s_%s_%d" % (type_name, source, arity), type_name, arity,
                                 values))
    return channels


def bits(array):
    """The stored bytes of each element, so that NaNs and -0.0 compare exactly."""
    array = np.ascontiguousarray(array)
    return array.view("u%d" % array.dtype.itemsize) if array.dtype.kind == "f" else array


def test_reads_every_type_the_writer_binds_value_for_value(tmp_path, test_writer, cpp_types):
    count = 40
    channels = bindable_channels(count, cpp_types)
    assert {c[1] for c in channels} == set(TYPES) - {"int8", "uint8", "int16"}
    path = tmp_path / "types.zyk"
    cpp_write(test_writer, path, count, channels)

    p = zykio.read(path)
    assert p.dtype.names == tuple(c[0] for c in channels)
    for name, type_name, arity, values in channels:
        field = p[name]
        assert field.dtype == np.dtype(type_name).newbyteorder("<")
        assert field.shape == ((count,) if arity == 1 else (count, arity))
        expected = zykio.convert(values, type_name).reshape(field.shape)
        np.testing.assert_array_equal(bits(field), bits(expected), err_msg=name)


def test_writes_the_file_the_cpp_writer_writes(tmp_path, test_writer, cpp_types):
    count = 40
    channels = bindable_channels(count, cpp_types)
    cpp_path, py_path = tmp_path / "cpp.zyk", tmp_path / "py.zyk"
    cpp_write(test_writer, cpp_path, count, channels)
    zykio.write(py_path, {name: (values.reshape((count,) if arity == 1 else (count, arity)),
                                 type_name) for name, type_name, arity, values in channels})

    cpp, py = cpp_path.read_bytes(), py_path.read_bytes()
    body = 68 + 44 * len(channels)
    assert py[:body] == cpp[:body]
    assert zlib.decompress(py[body:]) == zlib.decompress(cpp[body:])


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("type_name", TYPES)
def test_bind_and_write_agree_on_every_pair(tmp_path, test_writer, type_name, source):
    values = source_values(source, 25, 3, 0)
    cpp_path, py_path = tmp_path / "cpp.zyk", tmp_path / "py.zyk"
    cpp = cpp_write(test_writer, cpp_path, 25, [("Ch", type_name, 3, values)], check=False)
    if cpp.returncode == 0:
        zykio.write(py_path, {"Ch": (values, type_name)})
        assert py_path.read_bytes()[:112] == cpp_path.read_bytes()[:112]
        assert zykio.read(py_path).tobytes() == zykio.read(cpp_path).tobytes()
    else:
        with pytest.raises(TypeError) as raised:
            zykio.write(py_path, {"Ch": (values, type_name)})
        assert str(raised.value) == "%s: %s" % (py_path, cpp.stderr.decode().strip())
        assert not py_path.exists()



def writer_specs(channels):
    return ["%s=%s[%d]:%s" % (name, type_name, arity,
                              "double" if type_name == "float64" else "float")
            for name, type_name, arity in channels]


# Channels that bind refuses because the channel table cannot hold them.
TABLE_LIMITS = {
    "long names": [("N" * 32 + "a", "float32", 1), ("N" * 32 + "b", "float32", 1)],
    "utf-8 names": [("Ä" * 16 + "x", "float32", 1), ("Ö", "float32", 1),
                    ("Ä" * 16 + "y", "float32", 1)],
    "one channel": [("Big", "float64", 2**28)],
    "after another channel": [("A", "float32", 1), ("B", "float64", 2**28)],
}


@pytest.mark.parametrize("channels", TABLE_LIMITS.values(), ids=TABLE_LIMITS.keys())
def test_both_writers_refuse_what_the_table_cannot_hold(tmp_path, test_writer, channels):
    cpp = test_writer.run(tmp_path / "cpp.zyk", 0, *writer_specs(channels))
    assert cpp.returncode == 1, cpp.stderr
    path = tmp_path / "py.zyk"
    with pytest.raises(ValueError) as raised:
        zykio.create(path, channels)
    assert str(raised.value) == "%s: %s" % (path, cpp.stderr.decode().strip())
    assert not path.exists()


def dump_columns(zykinfo, path, *options):
    dumped = zykinfo.run("--dump", *options, path, check=True).stdout.decode()
    rows = list(csv.reader(io.StringIO(dumped)))
    return rows[0], rows[1:]


def component_names(name, arity):
    if arity == 1:
        return [name]
    if arity <= 4:
        return [name + "." + "xyzw"[i] for i in range(arity)]
    return ["%s.%d" % (name, i) for i in range(arity)]


def assert_dump_matches(zykinfo, path, p, *options):
    """zykinfo --dump prints every element of `p`, the package's reading of `path`."""
    names, rows = dump_columns(zykinfo, path, *options)
    expected_names = []
    columns = []
    for name in p.dtype.names:
        field = p[name].reshape(len(p), -1)
        expected_names += component_names(name, field.shape[1])
        columns += [field[:, i] for i in range(field.shape[1])]
    assert names == expected_names
    assert len(rows) == len(p)
    for c, column in enumerate(columns):
        for r, value in enumerate(column):
            text = rows[r][c]
            if column.dtype.kind == "f":
                # Printed in the shortest form that reads back; a float16 as its float32.
                printed = np.float64 if column.dtype.itemsize == 8 else np.float32
                if math.isnan(value):
                    assert text == "nan", (names[c], r, text)
                else:
                    assert printed(text) == printed(value), (names[c], r, text, value)
            else:
                assert int(text) == int(value), (names[c], r)


def every_type_channels(count):
    rng = np.random.default_rng(7)
    data = {}
    for type_name in TYPES:
        for arity in (0, 1, 3, 7):
            dtype = np.dtype(type_name)
            shape = (count,) if arity == 1 else (count, arity)
            if dtype.kind == "f":
                values = (rng.standard_normal(shape) * 1000).astype(dtype)
                values.flat[:5] = [math.nan, -math.inf, -0.0, 65504.0, 1e-7][:values.size]
            else:
                info = np.iinfo(dtype)
                values = rng.integers(info.min, info.max, shape, dtype=dtype, endpoint=True)
                values.flat[:2] = [info.min, info.max][:values.size]
            data["%s_%d" % (type_name, arity)] = values
    return data


def test_zykinfo_checks_and_dumps_what_python_wrote(tmp_path, zykinfo):
    count = 300
    data = every_type_channels(count)
    path = tmp_path / "every type.zyk"
    zykio.write(path, data)

    checked = zykinfo.run("--check", path)
    assert (checked.returncode, checked.stdout.decode()) == (0, "%s: ok (300 particles)\n" % path)
    p = zykio.read(path)
    for name, values in data.items():
        np.testing.assert_array_equal(bits(p[name]), bits(values))
    assert_dump_matches(zykinfo, path, p)

    shown = zykinfo.run(path, check=True).stdout.decode().splitlines()
    start = next(i for i, line in enumerate(shown) if line.split() == [
        "name", "type", "arity", "offset"]) + 1
    with zykio.open(path) as f:
        assert [tuple(line.split()) for line in shown[start:]] == [
            (c.name, c.type, str(c.arity), str(c.offset)) for c in f.channels]


def scenes():
    return sorted((REPO / "examples").glob("*.json"))


@pytest.mark.parametrize("scene", scenes(), ids=lambda p: p.stem)
def test_reads_the_example_exports(tmp_path, zykhost, zykinfo, scene):
    nodes = json.loads(scene.read_text())["nodes"]
    path = tmp_path / (scene.stem + ".zyk")
    zykhost.run("--scene", scene, "ZYKExporter", path, nodes[0]["name"], check=True)

    p = zykio.read(path)
    assert [(name, p.dtype[name].base.str, p.dtype[name].shape) for name in p.dtype.names] == [
        ("Position", "<f4", (3,)), ("Color", "<f2", (3,)), ("Velocity", "<f2", (3,)),
        ("Density", "<f8", ()), ("ID", "<u2", ())]
    assert p.dtype.itemsize == 34
    assert_dump_matches(zykinfo, path, p)
    listed = nodes[0]["children"][0]["attributes"].get("position")
    if listed is not None:
        np.testing.assert_array_equal(p["Position"], np.array(listed["vectors"], np.float32))


def test_reads_a_fountain_in_blocks_as_the_cpp_reader_does(tmp_path, zykhost, zykinfo):
    path = tmp_path / "fountain.zyk"
    zykhost.run("--fountain", 70001, "ZYKExporter", path, "nParticle1", check=True)
    whole = zykio.read(path)
    with zykio.open(path) as f:
        assert f.count == 70001
        blocks = list(f.blocks(1 << 14))
    assert [len(b) for b in blocks] == [1 << 14] * 4 + [70001 - 4 * (1 << 14)]
    assert np.concatenate(blocks).tobytes() == whole.tobytes()
    np.testing.assert_array_equal(whole["ID"], np.arange(70001) % 65536)
    head = zykio.read(path)[:50]
    assert_dump_matches(zykinfo, path, head, "--head", 50)
