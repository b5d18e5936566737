"""Reading: blocks across the reader's chunks, unclosed files, no channels, no records."""

import zlib

import numpy as np
import pytest

import zykio
from zykio import _reader
from zyk_bytes import header, entries, records, unterminated, zyk_file

CHANNELS = [("Position", "float32", 3), ("Odd", "uint8", 1), ("ID", "uint16", 1)]  # 15 bytes


def test_the_reader_describes_the_file(tmp_path):
    path = tmp_path / "f.zyk"
    path.write_bytes(zyk_file(CHANNELS, 4, records(CHANNELS, 4).tobytes()))
    with zykio.open(path) as f:
        assert (f.name, f.count, f.version, f.record_size, f.body_offset) == (
            str(path), 4, 1, 15, 68 + 3 * 44)
        assert f.channels == (zykio.Channel("Position", "float32", 3, 0),
                              zykio.Channel("Odd", "uint8", 1, 12),
                              zykio.Channel("ID", "uint16", 1, 13))
        assert f.dtype.fields["ID"] == (np.dtype("<u2"), 13)
        assert f.file_size == path.stat().st_size
    assert f.closed
    with pytest.raises(ValueError, match="the file is closed"):
        f.read()


@pytest.fixture(params=[(7, 5), (1 << 10, 1 << 12), None], ids=["tiny", "small", "default"])
def chunks(request, monkeypatch):
    """The reader's compressed chunk and inflated piece, made small so that records and
    blocks straddle them."""
    if request.param is not None:
        monkeypatch.setattr(_reader, "INPUT_CHUNK", request.param[0])
        monkeypatch.setattr(_reader, "OUTPUT_PIECE", request.param[1])


@pytest.mark.parametrize("block", [1, 3, 256, 4999, 5000, 10**6])
def test_blocks_join_to_the_whole_file(tmp_path, chunks, block):
    p = records(CHANNELS, 5000)
    path = tmp_path / "b.zyk"
    path.write_bytes(zyk_file(CHANNELS, 5000, p.tobytes()))
    with zykio.open(path) as f:
        blocks = list(f.blocks(block))
        assert f.records_read == 5000
    assert all(len(b) == block for b in blocks[:-1]) and 0 < len(blocks[-1]) <= block
    assert np.concatenate(blocks).tobytes() == p.tobytes()
    whole = zykio.read(path)
    assert whole.tobytes() == p.tobytes()
    assert whole.flags.owndata and whole.dtype == blocks[0].dtype


def test_reads_skips_and_blocks_continue_one_another(tmp_path, chunks):
    p = records(CHANNELS, 1000)
    path = tmp_path / "mix.zyk"
    path.write_bytes(zyk_file(CHANNELS, 1000, p.tobytes()))
    with zykio.open(path) as f:
        assert f.read(10).tobytes() == p[:10].tobytes()
        assert f.skip(90) == 90
        assert next(f.blocks(100)).tobytes() == p[100:200].tobytes()
        assert f.read().tobytes() == p[200:].tobytes()
        assert len(f.read(5)) == 0 and f.skip() == 0


@pytest.mark.parametrize("body, expected", [
    ("finished", 300), ("unterminated", 300), ("cut in a record", 299), ("empty", 0)])
def test_unclosed_files_give_what_their_body_holds(tmp_path, zykinfo, chunks, body, expected):
    p = records(CHANNELS, 300)
    stream = {"finished": zlib.compress(p.tobytes()),
              "unterminated": unterminated(p.tobytes()),
              "cut in a record": unterminated(p.tobytes()[:-4]),
              "empty": b""}[body]
    path = tmp_path / "unclosed.zyk"
    path.write_bytes(header(-1, entries(CHANNELS)) + stream)

    with pytest.raises(zykio.ZykError) as raised:
        zykio.read(path)
    assert raised.value.problem == "file was not closed (particle count is -1)"
    got = zykio.read(path, allow_unclosed=True)
    assert got.tobytes() == p[:expected].tobytes()
    with zykio.open(path, allow_unclosed=True) as f:
        assert f.count == -1
        assert np.concatenate(list(f.blocks(7)) or [got[:0]]).tobytes() == got.tobytes()
    checked = zykinfo.run("--check", "--unclosed", path)
    if body == "finished":
        said = "%s: ok (%d particles, file was not closed)\n" % (path, expected)
    else:
        said = "%s: %d particles recovered from an unterminated stream (file was not closed)\n" % (
            path, expected)
    assert checked.stdout.decode() == said


@pytest.mark.parametrize("channels, count", [
    ([], 0), ([], 5), ([("Empty", "float32", 0), ("None", "uint64", 0)], 4),
    ([("Position", "float32", 3), ("ID", "uint16", 1)], 0),
])
def test_no_channels_and_no_records(tmp_path, zykinfo, test_writer, channels, count):
    dtype = np.dtype([(name, t, (arity,) if arity != 1 else ()) for name, t, arity in channels])
    p = np.zeros(count, dtype)
    py_path, cpp_path = tmp_path / "py.zyk", tmp_path / "cpp.zyk"
    zykio.write(py_path, p)
    test_writer.run(cpp_path, count, *["%s=%s[%d]:%s" % (name, t, arity,
                                                         "float" if t[0] == "f" else "uint16")
                                       for name, t, arity in channels], check=True)
    assert py_path.read_bytes() == cpp_path.read_bytes()
    for path in (py_path, cpp_path):
        got = zykio.read(path)
        assert (got.dtype, len(got)) == (dtype, count)
        with zykio.open(path) as f:
            assert sum(len(b) for b in f.blocks(2)) == count
        checked = zykinfo.run("--check", path)
        assert checked.stdout.decode() == "%s: ok (%d particles)\n" % (path, count)


def test_unclosed_files_without_channels_have_no_records(tmp_path):
    path = tmp_path / "empty.zyk"
    path.write_bytes(header(-1, []) + zlib.compress(b""))
    assert len(zykio.read(path, allow_unclosed=True)) == 0


def test_odd_names_come_back_as_their_bytes(tmp_path):
    names = [b"", b"a b,c", b"\xff\xfe", b"x" * 32]
    table = [(name, 4, 1, 4 * i) for i, name in enumerate(names)]
    path = tmp_path / "names.zyk"
    path.write_bytes(header(2, table) + zlib.compress(bytes(32)))
    p = zykio.read(path)
    assert [n.encode("utf-8", "surrogateescape") for n in p.dtype.names] == names
    zykio.write(tmp_path / "again.zyk", p)
    assert (tmp_path / "again.zyk").read_bytes() == path.read_bytes()


@pytest.mark.parametrize("channels", [
    [("c%d" % i, "uint8", 1) for i in range(65537)],
    [("Long", "float32", 300000), ("ID", "uint16", 1)],
], ids=["65537 channels", "1.2 MB records"])
def test_many_channels_and_long_records_read_in_both_readers(tmp_path, zykinfo, channels):
    p = records(channels, 3)
    path = tmp_path / "wide.zyk"
    path.write_bytes(zyk_file(channels, 3, p.tobytes()))
    got = zykio.read(path)
    assert got.dtype.names == p.dtype.names
    assert got.tobytes() == p.tobytes()
    checked = zykinfo.run("--check", path)
    assert checked.stdout.decode() == "%s: ok (3 particles)\n" % path
