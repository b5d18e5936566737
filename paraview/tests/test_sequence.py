"""A sequence: ParaView's file series and a pattern, frames as time steps (frame / fps), only
the frame asked for read."""

import numpy as np
import pytest

from conftest import error_texts, fetch, points_of, positions, write_frame

IDS = [4, 9, 2]


@pytest.fixture()
def frames(tmp_path):
    """Frames 3, 4, 5 and 7 of out.####.zyk (6 is missing)."""
    for frame in (3, 4, 5, 7):
        write_frame(tmp_path / ("out.%04d.zyk" % frame), frame, IDS)
    return tmp_path


def test_file_series_times_and_frames(pv, frames):
    files = [str(frames / ("out.%04d.zyk" % f)) for f in (3, 4, 5, 7)]
    reader = pv.OpenDataFile(files)
    assert list(reader.TimestepValues) == pytest.approx([3 / 24, 4 / 24, 5 / 24, 7 / 24])
    for frame, time in zip((3, 4, 5, 7), reader.TimestepValues):
        assert np.array_equal(points_of(fetch(reader, time)), positions(frame, IDS)), frame
    reader.FramesPerSecond = 10
    reader.UpdatePipelineInformation()
    assert list(reader.TimestepValues) == pytest.approx([0.3, 0.4, 0.5, 0.7])
    assert np.array_equal(points_of(fetch(reader, 0.5)), positions(5, IDS))


@pytest.mark.parametrize("pattern", ["out.####.zyk", "out.%04d.zyk"])
def test_pattern_times_and_frames(pv, frames, pattern):
    reader = pv.ZYKReader(FileNames=[str(frames / pattern)])
    # Every frame from the lowest to the highest on disk: the missing 6 is a time step too.
    assert list(reader.TimestepValues) == pytest.approx([f / 24 for f in (3, 4, 5, 6, 7)])
    for frame in (3, 4, 5, 7):
        assert np.array_equal(points_of(fetch(reader, frame / 24)), positions(frame, IDS))
    # A time between frames shows the frame before it; before the first, the first.
    assert np.array_equal(points_of(fetch(reader, 4.9 / 24)), positions(4, IDS))
    assert np.array_equal(points_of(fetch(reader, -1.0)), positions(3, IDS))


def test_only_the_frame_asked_for_is_read(pv, frames):
    # Frame 5 damaged: the other frames read without it ever being opened; it and the missing
    # frame 6 are one error each, naming the file, with an empty output, and it goes on.
    (frames / "out.0005.zyk").write_bytes(b"not a ZYK file at all")
    reader = pv.ZYKReader(FileNames=[str(frames / "out.####.zyk")])
    errors = error_texts(reader.GetClientSideObject().GetReader())
    for frame in (3, 4, 7):
        assert np.array_equal(points_of(fetch(reader, frame / 24)), positions(frame, IDS))
    assert errors == []
    assert fetch(reader, 5 / 24).GetNumberOfPoints() == 0
    assert len(errors) == 1 and str(frames / "out.0005.zyk") + ": " in errors[0]
    assert fetch(reader, 6 / 24).GetNumberOfPoints() == 0
    missing = "%s: frame 6 of the sequence %s is missing" % (frames / "out.0006.zyk",
                                                          frames / "out.####.zyk")
    assert len(errors) == 2 and errors[1].rstrip().endswith("): " + missing)
    assert np.array_equal(points_of(fetch(reader, 7 / 24)), positions(7, IDS))
    assert len(errors) == 2
