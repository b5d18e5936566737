"""Writing: the forms records come in, what the table cannot hold, and unfinished files."""

import errno
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import zykio
from zyk_bytes import records

CHANNELS = [("Position", "float32", 3), ("ID", "uint16", 1)]


def test_a_structured_array_round_trips_with_its_field_types(tmp_path):
    p = records([("Position", "float32", 3), ("Weights", "float64", 0), ("Flags", "uint8", 1),
                 ("Odd", "int16", 5)], 1000)
    zykio.write(tmp_path / "p.zyk", p)
    q = zykio.read(tmp_path / "p.zyk")
    assert q.dtype == p.dtype
    assert q.tobytes() == p.tobytes()


@pytest.mark.parametrize("form", ["big-endian", "padded", "strided", "reordered"])
def test_other_layouts_of_the_same_values_make_the_same_file(tmp_path, form):
    p = records(CHANNELS, 777)
    zykio.write(tmp_path / "packed.zyk", p)
    if form == "big-endian":
        other = p.astype([("Position", ">f4", (3,)), ("ID", ">u2")])
    elif form == "padded":
        other = p.astype(np.dtype([("Position", "<f4", (3,)), ("ID", "<u2")], align=True))
    elif form == "strided":
        doubled = np.repeat(p, 2)
        other = doubled[::2]
    else:
        other = {"ID": p["ID"], "Position": p["Position"]}
        zykio.write(tmp_path / "other.zyk", other)
        assert [c.name for c in zykio.open(tmp_path / "other.zyk").channels] == ["ID", "Position"]
        return
    zykio.write(tmp_path / "other.zyk", other)
    assert (tmp_path / "other.zyk").read_bytes() == (tmp_path / "packed.zyk").read_bytes()


def test_a_mapping_converts_into_the_named_types(tmp_path):
    n = 5
    pos = np.arange(n * 3, dtype=np.float64).reshape(n, 3) + 0.5
    rgb = np.linspace(0, 1, n * 3).reshape(n, 3)
    ids = np.arange(n, dtype=np.uint16)
    zykio.write(tmp_path / "m.zyk", {"Position": pos, "Color": (rgb, "float16"),
                                     "ID": ids, "Matrix": (np.ones((n, 2, 2)), np.float32)})
    with zykio.open(tmp_path / "m.zyk") as f:
        assert f.channels == (zykio.Channel("Position", "float64", 3, 0),
                              zykio.Channel("Color", "float16", 3, 24),
                              zykio.Channel("ID", "uint16", 1, 30),
                              zykio.Channel("Matrix", "float32", 4, 32))
        p = f.read()
    np.testing.assert_array_equal(p["Position"], pos)
    np.testing.assert_array_equal(p["Color"], rgb.astype(np.float32).astype(np.float16))
    np.testing.assert_array_equal(p["ID"], ids)
    assert p["Matrix"].shape == (n, 4)


@pytest.mark.parametrize("data, error, message", [
    ({"A": np.zeros(3, np.float32), "B": np.zeros(4, np.float32)}, ValueError,
     'channel "B" has 4 records, channel "A" has 3'),
    ({"A": np.zeros(3, bool)}, TypeError, 'channel "A": cannot store elements of type bool'),
    ({"A": 1.0}, ValueError, 'channel "A" needs an array with one entry per record'),
    ({"A": (np.zeros(3), "float80")}, ValueError, "Invalid data type 'float80' for channel \"A\""),
    ({"A": (np.zeros(3), "int64")}, TypeError,
     'Incompatible types for channel "A", cannot convert from type: "float64"to: "int64"'),
    ({1: np.zeros(3)}, TypeError, "channel names are text, not 1"),
    ({"N" * 32 + "a": np.zeros(3), "N" * 32 + "b": np.zeros(3)}, ValueError,
     'Channel "%sb" and channel "%sa" have the same stored name "%s" (a name keeps its first '
     '32 bytes, up to a zero byte)' % (("N" * 32,) * 3)),
    ({"Pos\0x": np.zeros(3), "Pos": np.zeros(3)}, ValueError,
     'Channel "Pos" and channel "Pos\\x00x" have the same stored name "Pos"'),
    (np.zeros((2, 2), [("A", "f4")]), ValueError, "one-dimensional structured array"),
    ([1, 2, 3], TypeError, "not list"),
])
def test_write_refuses_before_creating_the_file(tmp_path, data, error, message):
    path = tmp_path / "refused.zyk"
    with pytest.raises(error) as raised:
        zykio.write(path, data)
    assert str(raised.value).startswith(str(path) + ": ")
    assert message in str(raised.value)
    assert not path.exists()


def test_long_names_keep_32_bytes(tmp_path):
    name = "Ä" * 20  # 40 bytes of UTF-8: the stored name ends in the middle of a letter
    zykio.write(tmp_path / "long.zyk", {name: np.zeros(2, np.float32)})
    stored = zykio.read(tmp_path / "long.zyk").dtype.names[0]
    assert stored.encode("utf-8", "surrogateescape") == name.encode()[:32]
    zykio.write(tmp_path / "again.zyk", zykio.read(tmp_path / "long.zyk"))
    assert (tmp_path / "again.zyk").read_bytes() == (tmp_path / "long.zyk").read_bytes()


def test_create_writes_blocks_in_either_form(tmp_path):
    p = records(CHANNELS, 1000)
    path = tmp_path / "blocks.zyk"
    with zykio.create(path, [("Position", "float32", 3), ("ID", "uint16")]) as w:
        w.write(p[:10])
        w.write({"ID": p["ID"][10:400].astype(">u2"), "Position": p["Position"][10:400]})
        w.write(p[400:400])
        w.write(p[400:])
        assert w.count == 1000
    assert zykio.read(path).tobytes() == p.tobytes()


@pytest.mark.parametrize("channels", [
    [("Position", "float32", 3), ("ID", "uint16", 1)],
    [("Position", np.dtype(("<f4", (3,)))), ("ID", np.uint16)],
    np.dtype([("Position", "<f4", (3,)), ("ID", "<u2")]),
    "reader",
])
def test_create_takes_channels_as_list_dtype_or_reader_channels(tmp_path, channels):
    p = records(CHANNELS, 20)
    zykio.write(tmp_path / "model.zyk", p)
    if channels == "reader":
        channels = zykio.open(tmp_path / "model.zyk").channels
    with zykio.create(tmp_path / "made.zyk", channels) as w:
        w.write(p)
    assert (tmp_path / "made.zyk").read_bytes() == (tmp_path / "model.zyk").read_bytes()


@pytest.mark.parametrize("block, error, message", [
    ({"Position": np.zeros((2, 3), np.float32)}, ValueError, 'no values for channel "ID"'),
    ({"Position": np.zeros((2, 3), np.float32), "ID": np.zeros(2, np.uint16),
      "Extra": np.zeros(2)}, ValueError, 'there is no channel named "Extra"'),
    ({"Position": np.zeros((2, 4), np.float32), "ID": np.zeros(2, np.uint16)}, ValueError,
     'channel "Position" has arity 3, not 4'),
    ({"Position": np.zeros((2, 3), np.float32), "ID": np.zeros(2, np.int32)}, TypeError,
     'Incompatible types for channel "ID", cannot convert from type: "int32"to: "uint16"'),
])
def test_a_refused_block_writes_nothing(tmp_path, block, error, message):
    path = tmp_path / "w.zyk"
    with zykio.create(path, CHANNELS) as w:
        w.write(records(CHANNELS, 3))
        with pytest.raises(error, match=message):
            w.write(block)
        assert w.count == 3
    assert zykio.read(path).tobytes() == records(CHANNELS, 3).tobytes()


@pytest.mark.parametrize("channels, message", [
    ([("A", "float32"), ("A", "uint16")], 'Channel "A" is already bound'),
    ([("A", "float32", -1)], 'Channel "A" has arity -1; an arity cannot be negative'),
    ([("A", "uint8", 2**31)],
     'Channel "A" has arity 2147483648; a channel holds at most 2147483647 elements'),
    ([("A", "float64", 2**28)],
     'Channel "A" makes records of 2147483648 bytes; a record holds at most 2147483647'),
    ([("A", "float64", 2**28 - 1), ("B", "uint8", 7), ("C", "uint8")],
     'Channel "C" makes records of 2147483648 bytes; a record holds at most 2147483647'),
    ([("A", "float8")], "Invalid data type 'float8' for channel \"A\""),
])
def test_create_refuses_what_the_table_cannot_hold(tmp_path, channels, message):
    path = tmp_path / "c.zyk"
    with pytest.raises(ValueError) as raised:
        zykio.create(path, channels)
    assert str(raised.value) == "%s: %s" % (path, message)
    assert not path.exists()



def test_the_longest_record_the_table_holds_reads_back(tmp_path, zykinfo):
    path = tmp_path / "long.zyk"
    zykio.create(path, [("A", "uint8", 2**31 - 2), ("B", "int8", 1)]).close()
    with zykio.open(path) as f:
        assert f.channels[1] == zykio.Channel("B", "int8", 1, 2**31 - 2)
        assert (f.record_size, f.dtype.itemsize, len(f.read())) == (2**31 - 1, 2**31 - 1, 0)
    checked = zykinfo.run("--check", path)
    assert checked.stdout.decode() == "%s: ok (0 particles)\n" % path


def test_count_stays_minus_one_until_close(tmp_path):
    path = tmp_path / "open.zyk"
    p = records(CHANNELS, 50)
    w = zykio.create(path, CHANNELS)
    w.write(p)
    with pytest.raises(zykio.ZykError, match="file was not closed"):
        zykio.read(path)
    w.close()
    w.close()
    assert zykio.open(path).count == 50
    with pytest.raises(ValueError, match="the file is closed"):
        w.write(p)


def test_an_exception_leaves_the_file_unfinished_with_its_records(tmp_path, zykinfo):
    path = tmp_path / "broken.zyk"
    p = records(CHANNELS, 500)
    with pytest.raises(KeyError):
        with zykio.create(path, CHANNELS) as w:
            w.write(p)
            raise KeyError("stop")
    with pytest.raises(zykio.ZykError, match=r"file was not closed \(particle count is -1\)"):
        zykio.read(path)
    assert zykio.read(path, allow_unclosed=True).tobytes() == p.tobytes()
    checked = zykinfo.run("--check", "--unclosed", path)
    assert checked.stdout.decode() == (
        "%s: 500 particles recovered from an unterminated stream (file was not closed)\n" % path)



FAILING_WRITE = """
import resource, signal, sys
import numpy as np
import zykio
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
w = zykio.create(sys.argv[1], [("Position", "float32", 3), ("ID", "uint16", 1)],
                 threads=int(sys.argv[2]))
try:
    w.write({"Position": np.random.default_rng(1).random((200000, 3)).astype(np.float32),
             "ID": np.zeros(200000, np.uint16)})
except OSError as error:
    print(error.errno, w.closed, error.filename == sys.argv[1])
w.close()
"""


@pytest.mark.parametrize("threads", [1, 3])
def test_a_failed_write_leaves_the_file_unfinished_and_names_it(tmp_path, threads):
    path = tmp_path / "cut.zyk"
    ran = subprocess.run([sys.executable, "-c", FAILING_WRITE, str(path), str(threads)],
                         capture_output=True, text=True, cwd=Path(__file__).parents[1],
                         timeout=60)
    assert (ran.returncode, ran.stdout) == (0, "%d True True\n" % errno.EFBIG), ran.stderr
    with pytest.raises(zykio.ZykError, match="file was not closed"):
        zykio.read(path)
