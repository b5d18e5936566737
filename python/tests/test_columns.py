"""Columns and a channel choice: read(columns=True) and read(channels=[...]) give read()'s
values bit for bit, as arrays of their own, without building the records of the file."""

import tracemalloc
import zlib

import numpy as np
import pytest

import zykio
from zykio import _reader
from zyk_bytes import entries, header, records, unterminated, zyk_file

# Every type, arities 0, 1 and 3, a uint8 first so that every later field sits at an odd
# offset; 91-byte records.
EVERY_TYPE = [("Odd", "uint8", 1), ("Half", "float16", 3), ("H1", "float16", 1),
              ("Position", "float32", 3), ("None", "float64", 0), ("F64", "float64", 1),
              ("I8", "int8", 3), ("I16", "int16", 1), ("I32", "int32", 3), ("I64", "int64", 1),
              ("U16", "uint16", 3), ("U32", "uint32", 1), ("U64", "uint64", 3)]


@pytest.fixture(params=[(7, 5), (1 << 10, 1 << 12), None], ids=["tiny", "small", "default"])
def chunks(request, monkeypatch):
    """The reader's compressed chunk and inflated piece (so the blocks too), made small so
    that records and blocks straddle them."""
    if request.param is not None:
        monkeypatch.setattr(_reader, "INPUT_CHUNK", request.param[0])
        monkeypatch.setattr(_reader, "OUTPUT_PIECE", request.param[1])


def same_bits(got, field):
    """Whether an array holds a record field's values, bit for bit, in its shape and type."""
    return (got.dtype == field.dtype and got.shape == field.shape
            and got.tobytes() == np.ascontiguousarray(field).tobytes())


def assert_own_columns(columns):
    for name, column in columns.items():
        assert column.flags.c_contiguous and column.flags.owndata, name


# (case, file bytes, allow_unclosed); the body's bytes are random, so the floats hold NaNs
# with payloads and infinities.
def body_cases():
    p = records(EVERY_TYPE, 3000)
    return [
        ("3000 records", zyk_file(EVERY_TYPE, 3000, p.tobytes()), False),
        ("one record", zyk_file(EVERY_TYPE, 1, p[:1].tobytes()), False),
        ("no records", zyk_file(EVERY_TYPE, 0, b""), False),
        ("unclosed", header(-1, entries(EVERY_TYPE)) + unterminated(p.tobytes()), True),
        ("unclosed, cut in a record",
         header(-1, entries(EVERY_TYPE)) + unterminated(p.tobytes()[:-50]), True),
        ("zero-byte records", zyk_file([("Empty", "float32", 0)], 7, b""), False),
        ("no channels", zyk_file([], 4, b""), False),
    ]


@pytest.mark.parametrize("case, data, allow_unclosed", body_cases(),
                         ids=[case[0] for case in body_cases()])
def test_columns_hold_reads_values_bit_for_bit(tmp_path, chunks, case, data, allow_unclosed):
    path = tmp_path / "f.zyk"
    path.write_bytes(data)
    whole = zykio.read(path, allow_unclosed)
    names = whole.dtype.names

    columns = zykio.read(path, allow_unclosed, columns=True)
    assert list(columns) == list(names)
    for name in names:
        assert same_bits(columns[name], whole[name]), name
    assert_own_columns(columns)

    # A choice, in its own order: columns of it, or its fields alone, packed.
    chosen = list(reversed(names[::2]))
    columns = zykio.read(path, allow_unclosed, columns=True, channels=chosen)
    assert list(columns) == chosen
    assert all(same_bits(columns[name], whole[name]) for name in chosen)
    assert_own_columns(columns)
    fields = zykio.read(path, allow_unclosed, channels=chosen)
    assert fields.dtype.names == tuple(chosen) and fields.flags.owndata
    assert fields.dtype.itemsize == sum(whole.dtype[name].itemsize for name in chosen)
    assert all(same_bits(fields[name], whole[name]) for name in chosen)

    with zykio.open(path, allow_unclosed) as f:
        assert f.read(1).tobytes() == whole[:1].tobytes()
        rest = f.read_columns(chosen)  # the records after those read
        assert all(same_bits(rest[name], whole[name][1:]) for name in chosen)


def test_shapes_follow_the_arity(tmp_path):
    path = tmp_path / "f.zyk"
    path.write_bytes(zyk_file(EVERY_TYPE, 4, records(EVERY_TYPE, 4).tobytes()))
    columns = zykio.read(path, columns=True)
    assert columns["Position"].shape == (4, 3) and columns["Position"].dtype == np.float32
    assert columns["H1"].shape == (4,) and columns["H1"].dtype == np.float16
    assert columns["None"].shape == (4, 0) and columns["None"].dtype == np.float64
    assert columns["U64"].shape == (4, 3) and columns["U64"].dtype == np.uint64


def test_a_channel_not_in_the_file_is_an_error_naming_both(tmp_path):
    path = tmp_path / "f.zyk"
    channels = [("Position", "float32", 3), ("ID", "uint16", 1)]
    # A body that would fail: the name is checked first, before the body is read.
    path.write_bytes(header(5, entries(channels)) + b"not zlib")
    for columns in (False, True):
        for name, shown in [("Velocity", '"Velocity"'), ("position", '"position"'),
                            ("\udcff\n", '"\\xFF\\n"')]:
            with pytest.raises(zykio.ZykError) as raised:
                zykio.read(path, columns=columns, channels=["ID", name])
            assert (raised.value.file_name, raised.value.problem) == (
                str(path), "no channel " + shown)
    with pytest.raises(zykio.ZykError, match="corrupt compressed body"):
        zykio.read(path, channels=["ID"])

    with pytest.raises(ValueError, match='channel "ID" is asked for twice'):
        zykio.read(path, columns=True, channels=["ID", "Position", "ID"])
    for wrong in ["ID", b"ID", [b"ID"], [3]]:  # one name is no list of names
        with pytest.raises(TypeError):
            zykio.read(path, columns=True, channels=wrong)


def test_sequence_frames_take_the_same_choice(tmp_path):
    channels = [("Position", "float32", 3), ("Color", "float16", 3), ("ID", "uint16", 1)]
    for frame in (1, 2):
        (tmp_path / ("s.%d.zyk" % frame)).write_bytes(
            zyk_file(channels, 10 * frame, records(channels, 10 * frame, seed=frame).tobytes()))
    for options in [{"columns": True}, {"channels": ["ID"]},
                    {"columns": True, "channels": ["Color", "Position"]}]:
        seq = zykio.sequence(tmp_path / "s.#.zyk", **options)
        for frame in seq:
            got, wanted = seq[frame], zykio.read(seq.path(frame), **options)
            if options.get("columns"):
                assert list(got) == list(wanted)
                assert all(got[name].tobytes() == wanted[name].tobytes() for name in got)
            else:
                assert got.dtype == wanted.dtype and got.tobytes() == wanted.tobytes()
    with pytest.raises(zykio.ZykError) as raised:
        zykio.sequence(tmp_path / "s.#.zyk", channels=["Velocity"])[2]
    assert str(raised.value) == '%s: no channel "Velocity"' % (tmp_path / "s.2.zyk")


def peak_of(action):
    """The most memory that tracemalloc saw while `action` ran (NumPy reports its buffers)."""
    tracemalloc.start()
    try:
        action()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def test_a_chosen_channel_costs_its_column_not_the_records(tmp_path):
    # The export's records: 34 bytes, of which Position is 12.
    n = 10**6
    rng = np.random.default_rng(3)
    path = tmp_path / "big.zyk"
    zykio.write(path, {"Position": rng.random((n, 3), np.float32),
                       "Color": (rng.random((n, 3), np.float32), "float16"),
                       "Velocity": rng.random((n, 3), np.float32),
                       "Density": (rng.random(n, np.float32), "float16"),
                       "ID": rng.integers(0, 1 << 16, n).astype(np.uint16)})
    column = 12 * n
    slack = 8 << 20  # a block, a compressed chunk and an inflated piece take about 3 MiB
    assert peak_of(lambda: zykio.read(path)) >= 34 * n  # the measure sees the records
    for options in [{"channels": ["Position"]}, {"columns": True, "channels": ["Position"]}]:
        assert peak_of(lambda: zykio.read(path, **options)) < column + slack, options
    assert peak_of(lambda: zykio.read(path, columns=True, channels=["ID"])) < 2 * n + slack
    # Every channel as columns: the columns, still not the records on top of them.
    assert peak_of(lambda: zykio.read(path, columns=True)) < 34 * n + slack


def test_a_damaged_count_allocates_nothing(tmp_path):
    channels = [("Position", "float32", 3), ("ID", "uint16", 1)]
    path = tmp_path / "huge.zyk"
    path.write_bytes(header(10**15, entries(channels))
                     + zlib.compress(records(channels, 5).tobytes()))
    for options in [{"columns": True}, {"channels": ["ID"]}, {"channels": []}]:
        def read():
            with pytest.raises(zykio.ZykError) as raised:
                zykio.read(path, **options)
            assert raised.value.problem == "body holds 5 records, header says %d" % 10**15
        assert peak_of(read) < 1 << 20
