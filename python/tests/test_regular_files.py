"""Only regular files are read: a FIFO, a folder or a device named like a file or a frame is
refused without being opened (an open of a FIFO would block until something writes to it)."""

import os
import signal
import stat

import numpy as np
import pytest

import zykio
from zykio import _regular_file


@pytest.fixture
def no_hang():
    """Fails the test, in place of hanging, when a call blocks for more than 10 s."""

    def hung(signum, frame):
        raise TimeoutError("the call blocked")

    previous = signal.signal(signal.SIGALRM, hung)
    signal.alarm(10)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)


def write_frames(folder, frames):
    for frame in frames:
        zykio.write(folder / ("a.%04d.zyk" % frame),
                    {"Position": np.full((2, 3), frame, np.float32)})


def test_a_fifo_folder_or_device_named_is_refused(tmp_path, no_hang):
    fifo = tmp_path / "fifo.zyk"
    os.mkfifo(fifo)
    for path in [fifo, tmp_path, "/dev/null"]:
        for call in [zykio.read, zykio.open]:
            with pytest.raises(zykio.NotRegularFileError) as caught:
                call(path)
            assert str(caught.value) == "%s: not a regular file" % path
            assert caught.value.filename == str(path) and caught.value.frame is None
            assert isinstance(caught.value, OSError)


def test_a_fifo_put_in_place_after_the_check_is_refused_on_the_open_file(tmp_path, no_hang,
                                                                          monkeypatch):
    fifo = tmp_path / "swapped.zyk"
    os.mkfifo(fifo)
    regular = tmp_path / "regular.zyk"
    zykio.write(regular, {"Position": np.zeros((1, 3), np.float32)})
    # os.stat sees the regular file that was there; the open finds the FIFO.
    real_stat = os.stat
    monkeypatch.setattr(_regular_file.os, "stat",
                        lambda path, *a, **k: real_stat(regular if path == fifo else path))
    with pytest.raises(zykio.NotRegularFileError, match="swapped.zyk: not a regular file$"):
        zykio.read(fifo)
    monkeypatch.undo()
    assert stat.S_ISFIFO(os.stat(fifo).st_mode)


def test_a_fifo_is_no_frame_and_a_frame_of_the_range_that_is_one_is_refused(tmp_path, no_hang):
    write_frames(tmp_path, range(1, 7))
    os.mkfifo(tmp_path / "a.0007.zyk")
    (tmp_path / "a.0008.zyk").mkdir()
    pattern = str(tmp_path / "a.####.zyk")
    seq = zykio.sequence(pattern)
    assert seq.frames == [1, 2, 3, 4, 5, 6]
    with pytest.raises(KeyError):
        seq[7]
    for frames, frame in [((1, 7), 7), ("5:9", 7), ((8, 8), 8)]:
        with pytest.raises(zykio.NotRegularFileError) as caught:
            zykio.sequence(pattern, frames=frames)
        path = seq.path(frame)
        assert str(caught.value) == "%s: not a regular file (frame %d)" % (path, frame)
        assert caught.value.filename == path and caught.value.frame == frame
    # A gap of regular files before the FIFO is still the missing frame.
    os.unlink(tmp_path / "a.0006.zyk")
    with pytest.raises(FileNotFoundError, match="frame 6 of the sequence"):
        zykio.sequence(pattern, frames=(1, 7))


def test_a_frame_that_became_a_fifo_after_the_sequence_was_found_is_refused(tmp_path,
                                                                             no_hang):
    write_frames(tmp_path, [1, 2, 3])
    seq = zykio.sequence(tmp_path / "a.####.zyk")
    os.unlink(seq.path(2))
    os.mkfifo(seq.path(2))
    assert seq[1]["Position"][0, 0] == 1
    with pytest.raises(zykio.NotRegularFileError) as caught:
        seq[2]
    assert str(caught.value) == "%s: not a regular file (frame 2)" % seq.path(2)
    with pytest.raises(zykio.NotRegularFileError, match=r"\(frame 2\)$"):
        list(seq.items())
