"""Writing on several threads: the same file as one thread but for the compressed bytes, read
back by zlib, the package and the C++ reader; failures name the file and leave it unfinished."""

import errno
import os
import threading
import tracemalloc
import zlib

import numpy as np
import pytest

import zykio
from zykio import _block_deflater, _writer

CHANNELS = [("Position", "float32", 3), ("ID", "uint16", 1)]
RECORD = 14
BLOCK = 3000 * RECORD  # over the 32 KiB window: a block is primed with part of the last one
THREADS = [0, 1, 2, 7]


@pytest.fixture(autouse=True)
def small_blocks_and_eight_cores(monkeypatch):
    """Blocks of 3000 records, so that many blocks are cheap, and eight cores on any machine,
    so that every thread count runs as many workers as it asks for (0: eight)."""
    monkeypatch.setattr(_block_deflater, "BLOCK_BYTES", BLOCK)
    monkeypatch.setattr(_writer, "usable_cores", lambda: 8)


def repeating_records(count):
    """Records whose bytes repeat every 5000 bytes behind a random start: the blocks refer back
    across their starts, so a wrong dictionary would not inflate to these bytes."""
    dtype = np.dtype([("Position", "<f4", (3,)), ("ID", "<u2")])
    rng = np.random.default_rng(3)
    pattern = rng.integers(0, 256, 5000, dtype=np.uint8)
    raw = np.resize(pattern, count * RECORD)
    raw[:7000] = rng.integers(0, 256, min(7000, raw.size), dtype=np.uint8)
    return raw.view(dtype)


def body_of(path):
    with zykio.open(path, allow_unclosed=True) as f:
        offset = f.body_offset
    data = path.read_bytes()
    return data[:offset], data[offset:]


def no_workers_left():
    return not [t for t in threading.enumerate() if t.name.startswith("zykio-deflate")]


@pytest.mark.parametrize("count", [0, 1000, 3000, 9 * 3000 + 123],
                         ids=["no records", "part of a block", "one block", "many blocks"])
@pytest.mark.parametrize("threads", THREADS)
def test_threads_write_the_file_one_thread_writes_but_for_the_compressed_bytes(
        tmp_path, zykinfo, count, threads):
    p = repeating_records(count)
    one, many = tmp_path / "one.zyk", tmp_path / ("threads %d.zyk" % threads)
    zykio.write(one, p)
    zykio.write(many, p, threads=threads)

    table, body = body_of(many)
    assert table == body_of(one)[0]
    assert body[:2] == b"\x78\x9c"
    assert zlib.decompress(body) == p.tobytes()
    assert zykio.read(many).tobytes() == p.tobytes()
    checked = zykinfo.run("--check", many)
    assert checked.stdout.decode() == "%s: ok (%d particles)\n" % (many, count)
    assert (zykinfo.run("--dump", many, check=True).stdout
            == zykinfo.run("--dump", one, check=True).stdout)
    assert no_workers_left()


def test_blocks_shorter_than_the_window_written_piece_by_piece_inflate(tmp_path, monkeypatch):
    monkeypatch.setattr(_block_deflater, "BLOCK_BYTES", 1000)
    p = repeating_records(20000)
    path = tmp_path / "short.zyk"
    with zykio.create(path, CHANNELS, threads=3) as w:
        w.write(p[:1])
        w.write({"ID": p["ID"][1:5000].astype(">u2"), "Position": p["Position"][1:5000]})
        w.write(p[5000:])
    assert zlib.decompress(body_of(path)[1]) == p.tobytes()


def test_an_exception_in_the_with_block_keeps_the_records_so_far(tmp_path, zykinfo):
    p = repeating_records(4 * 3000 + 10)
    path = tmp_path / "broken.zyk"
    with pytest.raises(KeyError):
        with zykio.create(path, CHANNELS, threads=3) as w:
            w.write(p)
            raise KeyError("stop")
    assert zykio.read(path, allow_unclosed=True).tobytes() == p.tobytes()
    checked = zykinfo.run("--check", "--unclosed", path)
    assert checked.stdout.decode() == (
        "%s: %d particles recovered from an unterminated stream (file was not closed)\n"
        % (path, len(p)))
    assert no_workers_left()


@pytest.mark.parametrize("failure, error_type, message", [
    (lambda: zlib.error("Error -2 while compressing data"), zlib.error,
     "%s: Error -2 while compressing data"),
    (lambda: OSError(errno.ENOMEM, "Cannot allocate memory"), OSError,
     "[Errno 12] Cannot allocate memory: '%s'"),
])
@pytest.mark.parametrize("how", ["write", "create"])
def test_a_failing_worker_raises_on_the_caller_naming_the_file(tmp_path, monkeypatch, zykinfo,
                                                               failure, error_type, message,
                                                               how):
    deflate = _block_deflater.deflate_block
    calls = []

    def fails_on_the_fifth_block(*args):
        calls.append(1)
        if len(calls) == 5:
            raise failure()
        return deflate(*args)

    monkeypatch.setattr(_block_deflater, "deflate_block", fails_on_the_fifth_block)
    p = repeating_records(40 * 3000)
    path = tmp_path / "failed.zyk"
    with pytest.raises(error_type) as raised:
        if how == "write":
            zykio.write(path, p, threads=2)
        else:
            with zykio.create(path, CHANNELS, threads=2) as w:
                for start in range(0, len(p), 1000):
                    w.write(p[start:start + 1000])
    assert str(raised.value) == message % path
    assert no_workers_left()
    assert len(calls) < 40  # it stopped at the failure, not at the end of the records

    # Left as a failed write on one thread leaves it: unfinished, what it holds a prefix.
    with pytest.raises(zykio.ZykError, match=r"file was not closed \(particle count is -1\)"):
        zykio.read(path)
    kept = zykio.read(path, allow_unclosed=True)
    assert kept.tobytes() == p[:len(kept)].tobytes()
    checked = zykinfo.run("--check", "--unclosed", path)
    assert checked.returncode == 0, checked.stderr
    if how == "create":
        assert w.closed
        with pytest.raises(ValueError, match="the file is closed"):
            w.write(p[:1])


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full here")
@pytest.mark.parametrize("threads", THREADS)
def test_a_full_device_raises_naming_the_file(threads):
    p = repeating_records(10 * 3000)
    with pytest.raises(OSError) as raised:
        zykio.write("/dev/full", p, threads=threads)
    assert (raised.value.errno, raised.value.filename) == (errno.ENOSPC, "/dev/full")
    assert str(raised.value) == "[Errno 28] No space left on device: '/dev/full'"
    with pytest.raises(OSError) as raised:
        with zykio.create("/dev/full", CHANNELS, threads=threads) as w:
            w.write(p)
    assert raised.value.filename == "/dev/full"
    assert no_workers_left()


@pytest.mark.parametrize("threads, error, message", [
    (-1, ValueError, "threads is 0 (every core) or more, not -1"),
    (2.0, TypeError, "threads is a whole number, not 2.0"),
    ("4", TypeError, "threads is a whole number, not '4'"),
    (True, TypeError, "threads is a whole number, not True"),
    (False, TypeError, "threads is a whole number, not False"),
])
def test_a_thread_count_that_is_no_count_is_refused_before_the_file_is_made(tmp_path, threads,
                                                                             error, message):
    path = tmp_path / "never.zyk"
    for make in (lambda: zykio.write(path, repeating_records(3), threads=threads),
                 lambda: zykio.create(path, CHANNELS, threads=threads)):
        with pytest.raises(error) as raised:
            make()
        assert str(raised.value) == "%s: %s" % (path, message)
        assert not path.exists()


def test_thread_counts_past_the_cores_run_one_worker_per_core(tmp_path):
    with zykio.create(tmp_path / "w.zyk", CHANNELS, threads=1000) as w:
        w.write(repeating_records(100 * 3000))
        assert len([t for t in threading.enumerate() if t.name.startswith("zykio-deflate")]) <= 8


def test_blocks_in_flight_stay_a_few_per_thread(tmp_path, monkeypatch):
    # Random records compress far slower than the caller hands them over: without a bound
    # every block would wait in memory.
    monkeypatch.setattr(_block_deflater, "BLOCK_BYTES", 1 << 18)
    raw = np.random.default_rng(5).integers(0, 256, 48 << 20, dtype=np.uint8)
    p = raw[:(len(raw) // RECORD) * RECORD].view(repeating_records(0).dtype)
    tracemalloc.start()
    try:
        zykio.write(tmp_path / "big.zyk", p, threads=2)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    # Four blocks of 256 KiB in flight and one filling, with their outputs (about 3 MiB in
    # all): an unbounded queue would hold most of the 48 MiB.
    assert peak < 8 << 20, peak
