"""Reading a sequence on threads: seq.read_ahead, seq.read_all and the ReadAhead helper."""

import gc
import os
import threading
import time

import numpy as np
import pytest

import zykio
from zykio._read_ahead import THREAD_NAME, ReadAhead


@pytest.fixture(autouse=True)
def sixteen_cores(monkeypatch):
    """Thread counts are held to the usable cores: these tests ask for up to 8 threads and
    count on getting them, on a machine of any size (the reads wait, they do not compute)."""
    monkeypatch.setattr(zykio._writer, "usable_cores", lambda: 16)


def workers():
    return [t for t in threading.enumerate() if t.name.startswith(THREAD_NAME)]


@pytest.fixture(autouse=True)
def no_worker_left():
    yield
    assert workers() == []


def write_frames(folder, frames):
    """Frames whose sizes fall as the frame rises, so later frames tend to finish first."""
    for frame in frames:
        count = 20000 - 900 * frame
        position = np.random.default_rng(frame).random((count, 3), np.float32)
        zykio.write(folder / ("f.%04d.zyk" % frame),
                    {"Position": position, "ID": np.full(count, frame, np.uint16)})
    return zykio.sequence(folder / "f.####.zyk")


@pytest.mark.parametrize("threads", [1, 2, 8, 0])
def test_the_frames_are_those_read_one_by_one_in_order(tmp_path, threads):
    seq = write_frames(tmp_path, range(1, 21))
    one_by_one = [(frame, seq[frame].tobytes()) for frame in seq]
    with seq.read_ahead(threads=threads) as frames:
        assert [(frame, p.tobytes()) for frame, p in frames] == one_by_one
    for frames_ahead in [1, 3]:
        got = [(f, p.tobytes()) for f, p in seq.read_ahead(threads, frames_ahead=frames_ahead)]
        assert got == one_by_one
    every = seq.read_all(threads=threads)
    assert list(every) == seq.frames
    assert [(frame, p.tobytes()) for frame, p in every.items()] == one_by_one


def test_the_reads_run_at_once_on_the_threads():
    # Four reads that each wait for the other three: on fewer threads the barrier breaks.
    meeting = threading.Barrier(4, timeout=10)

    def read(item):
        meeting.wait()
        return item * 2

    assert list(ReadAhead(range(8), read, threads=4)) == [(i, i * 2) for i in range(8)]


@pytest.mark.parametrize("threads, frames_ahead, most", [
    (1, 1, 1), (2, 1, 1), (4, 2, 2), (2, 5, 5), (3, None, 6), (8, 3, 3),
])
def test_no_more_than_frames_ahead_are_read_or_held(threads, frames_ahead, most):
    lock = threading.Lock()
    started, taken, ahead = [0], [0], []

    def read(item):
        # How far past the items the caller has taken this read starts: the caller counts an
        # item just after it gets it, so the read the window then allows may start first.
        with lock:
            started[0] += 1
            ahead.append(item + 1 - taken[0])
        time.sleep(0.002)
        return item

    with ReadAhead(range(40), read, threads, frames_ahead) as frames:
        for item, result in frames:
            with lock:
                taken[0] += 1
            assert item == result
            time.sleep(0.004)  # a slow caller: the workers run ahead up to the window
    assert started[0] == 40
    # Never past the window (the item being handed over counted in it), and up to it but for
    # that one.
    assert most <= max(ahead) <= most + 1


def test_frames_ahead_reaches_the_frame_reads_of_a_sequence(tmp_path, monkeypatch):
    seq = write_frames(tmp_path, range(1, 13))
    lock = threading.Lock()
    taken, ahead = [0], []
    real_read = zykio._sequence.read

    def counted_read(path, **options):
        # Frames 1 to 12: frame F is the F-th read; how far past those the caller has taken.
        with lock:
            ahead.append(seq.frames.index(int(str(path)[-8:-4])) + 1 - taken[0])
        return real_read(path, **options)

    monkeypatch.setattr(zykio._sequence, "read", counted_read)
    for frame, _ in seq.read_ahead(threads=4, frames_ahead=2):
        with lock:
            taken[0] += 1
        time.sleep(0.01)
    assert 2 <= max(ahead) <= 3


def damage(seq, frame, how):
    path = seq.path(frame)
    if how == "garbage":
        with open(path, "r+b") as file:
            file.seek(200)
            file.write(b"\xff" * 64)
    elif how == "cut":
        os.truncate(path, os.path.getsize(path) // 2)
    elif how == "fifo":
        os.unlink(path)
        os.mkfifo(path)
    else:
        os.unlink(path)


@pytest.mark.parametrize("how", ["garbage", "cut", "fifo", "gone"])
@pytest.mark.parametrize("threads", [1, 4])
def test_a_damaged_frame_raises_at_its_place_after_the_earlier_frames(tmp_path, how, threads):
    seq = write_frames(tmp_path, range(1, 11))
    damage(seq, 6, how)
    with pytest.raises(Exception) as alone:
        seq[6]
    got = []
    frames = seq.read_ahead(threads=threads)
    with pytest.raises(type(alone.value)) as caught:
        for frame, p in frames:
            got.append(frame)
            assert p.tobytes() == zykio.read(seq.path(frame)).tobytes()
    assert got == [1, 2, 3, 4, 5]
    assert str(caught.value) == str(alone.value)
    if how == "fifo":
        assert caught.value.frame == 6
    assert list(frames) == []  # it stops at the error
    assert workers() == []
    with pytest.raises(type(alone.value)) as caught:
        seq.read_all(threads=threads)
    assert str(caught.value) == str(alone.value)


def slow_read(item):
    time.sleep(0.01)
    return item


@pytest.mark.parametrize("stop", ["close", "with", "drop", "break", "exhaust"])
def test_stopping_leaves_no_worker_thread(stop):
    before = set(threading.enumerate())
    frames = ReadAhead(range(100), slow_read, threads=4, frames_ahead=8)
    assert len(workers()) >= 2 and next(frames) == (0, 0)
    if stop == "close":
        frames.close()
        frames.close()  # twice is fine
        assert list(frames) == []
    elif stop == "with":
        with frames:
            next(frames)
    elif stop == "drop":
        del frames
        gc.collect()
    elif stop == "break":
        for item, _ in ReadAhead(range(100), slow_read, threads=4):
            if item == 2:
                break
        frames.close()
    else:
        assert [item for item, _ in frames] == list(range(1, 100))
    assert workers() == []
    assert set(threading.enumerate()) <= before


@pytest.mark.parametrize("threads, error, words", [
    (True, TypeError, "threads is a whole number, not True"),
    (False, TypeError, "threads is a whole number, not False"),
    (1.5, TypeError, "threads is a whole number, not 1.5"),
    ("2", TypeError, "threads is a whole number, not '2'"),
    (None, TypeError, "threads is a whole number, not None"),
    (-1, ValueError, "threads is 0 (every core) or more, not -1"),
])
def test_bad_thread_counts_are_refused(tmp_path, threads, error, words):
    seq = write_frames(tmp_path, [1, 2])
    for call in [lambda: seq.read_ahead(threads=threads), lambda: seq.read_all(threads)]:
        with pytest.raises(error) as caught:
            call()
        assert str(caught.value) == "%s: %s" % (tmp_path / "f.####.zyk", words)
    with pytest.raises(error, match="read_ahead: " + words.replace("(", r"\(")
                       .replace(")", r"\)").replace(".", r"\.")):
        ReadAhead([1], slow_read, threads)


@pytest.mark.parametrize("frames_ahead, error, words", [
    (0, ValueError, "frames_ahead is 1 or more, not 0"),
    (-3, ValueError, "frames_ahead is 1 or more, not -3"),
    (True, TypeError, "frames_ahead is a whole number, not True"),
    (2.0, TypeError, "frames_ahead is a whole number, not 2.0"),
])
def test_bad_windows_are_refused(tmp_path, frames_ahead, error, words):
    seq = write_frames(tmp_path, [1, 2])
    with pytest.raises(error) as caught:
        seq.read_ahead(threads=2, frames_ahead=frames_ahead)
    assert str(caught.value) == "%s: %s" % (tmp_path / "f.####.zyk", words)


def test_read_options_reach_each_frame(tmp_path):
    seq = write_frames(tmp_path, [1, 2, 3])
    with pytest.raises(RuntimeError):  # frame 2 left unfinished: count -1
        with zykio.create(seq.path(2), [("Position", "float32", 3)]) as writer:
            writer.write({"Position": np.ones((5, 3), np.float32)})
            raise RuntimeError
    with pytest.raises(zykio.ZykError):
        seq.read_all(threads=2)
    every = seq.read_all(threads=2, allow_unclosed=True)
    assert len(every[2]) == 5 and every[3].tobytes() == seq[3].tobytes()
    assert [len(p) for _, p in seq.read_ahead(2, allow_unclosed=True)] == [len(p) for p in
                                                                             every.values()]
    with pytest.raises(TypeError):  # no such option: the frame's read says so at frame 1
        next(seq.read_ahead(2, no_such_option=1))
