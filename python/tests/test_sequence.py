"""Sequences: which files are frames of a pattern, the limits, the errors, reading frames."""

import errno

import numpy as np
import pytest

import zykio
from zykio._sequence import _Pattern


def frame_data(frame, count=3):
    """A small frame whose particle k sits at (frame, k, 0)."""
    position = np.zeros((count, 3), np.float32)
    position[:, 0] = frame
    position[:, 1] = np.arange(count)
    return {"Position": position, "ID": np.arange(count, dtype=np.uint16)}


def make_files(folder, names):
    for name in names:
        (folder / name).write_bytes(b"")


# pattern, files on disk, the frames found (files that are no frames of it beside them)
PATTERNS = [
    ("out.####.zyk", ["out.0001.zyk", "out.0002.zyk", "out.0003.zyk"], [1, 2, 3]),
    ("out.####.zyk", ["out.0001.zyk", "out.01.zyk", "out.00002.zyk", "out.1.zyk"], [1]),
    ("out.####.zyk", ["out.9999.zyk", "out.10000.zyk"], [9999, 10000]),
    ("out.####.zyk", ["out.-001.zyk", "out.0000.zyk", "out.0001.zyk", "out.-0001.zyk"],
     [-1, 0, 1]),
    ("out.#.zyk", ["out.-1.zyk", "out.0.zyk", "out.1.zyk", "out.01.zyk"], [-1, 0, 1]),
    ("out.%04d.zyk", ["out.0007.zyk", "out.0008.zyk", "out.7.zyk"], [7, 8]),
    ("out.%d.zyk", ["out.7.zyk", "out.8.zyk", "out.07.zyk"], [7, 8]),
    ("a#b.##.zyk", ["a#b.05.zyk", "a1b.05.zyk"], [5]),  # the last field is the frame
    ("out%%.###.zyk", ["out%.004.zyk", "out%%.004.zyk"], [4]),  # %% is one %
    ("out.###", ["out.010", "out.010.zyk", "xout.011"], [10]),
]


@pytest.mark.parametrize("pattern, names, frames", PATTERNS)
def test_the_frames_are_the_files_that_format_back_to_their_name(tmp_path, pattern, names,
                                                                   frames):
    make_files(tmp_path, names)
    seq = zykio.sequence(str(tmp_path / pattern))
    assert seq.frames == frames
    assert list(seq) == frames and len(seq) == len(frames)
    for frame in frames:
        assert (tmp_path / seq.path(frame)).exists()


def test_a_gap_is_an_error_naming_the_missing_file(tmp_path):
    make_files(tmp_path, ["out.0001.zyk", "out.0002.zyk", "out.0004.zyk"])
    pattern = str(tmp_path / "out.####.zyk")
    with pytest.raises(FileNotFoundError) as caught:
        zykio.sequence(pattern)
    missing = str(tmp_path / "out.0003.zyk")
    assert str(caught.value) == "%s: frame 3 of the sequence %s is missing" % (missing, pattern)
    assert caught.value.filename == missing and caught.value.errno == errno.ENOENT


def test_no_frame_on_disk_is_an_error_naming_the_pattern(tmp_path):
    make_files(tmp_path, ["out.01.zyk", "other.0001.zyk"])
    for pattern in [str(tmp_path / "out.####.zyk"), str(tmp_path / "nowhere" / "o.#.zyk")]:
        with pytest.raises(FileNotFoundError) as caught:
            zykio.sequence(pattern)
        assert str(caught.value) == (pattern + ": no frame of this sequence exists (the name "
                                     "was taken as a frame pattern)")
        assert caught.value.filename == pattern
        assert not zykio.names_one_file(pattern)  # a pattern, though no frame of it exists


@pytest.mark.parametrize("frames, expected", [
    ((2, 4), [2, 3, 4]), ("2:4", [2, 3, 4]), ((1, 6, 2), [1, 3, 5]), ("1:6:2", [1, 3, 5]),
    ("3:3", [3]), ("1:5:10", [1]), ((6, 6), [6]),
])
def test_frames_limit_the_sequence(tmp_path, frames, expected):
    make_files(tmp_path, ["out.%04d.zyk" % f for f in [1, 2, 3, 4, 5, 6]])
    assert zykio.sequence(str(tmp_path / "out.####.zyk"), frames=frames).frames == expected


def test_a_limit_needs_every_frame_of_its_range(tmp_path):
    make_files(tmp_path, ["out.%04d.zyk" % f for f in [1, 2, 3]])
    pattern = str(tmp_path / "out.####.zyk")
    with pytest.raises(FileNotFoundError, match=r"out\.0004\.zyk: frame 4 of the sequence"):
        zykio.sequence(pattern, frames=(2, 5))
    assert zykio.sequence(pattern, frames=(1, 3, 2)).frames == [1, 3]
    with pytest.raises(FileNotFoundError, match="frame 5 of"):
        zykio.sequence(pattern, frames="1:5:2")


@pytest.mark.parametrize("frames", ["4:2", "1:3:0", "1", "1:2:3:4", "a:b", "1.5:3", "", (1,),
                                    (3, 1), (1, 2, 0), (1.0, 2), 7,
                                    # only a tuple is A, B[, STEP]: a list or range of
                                    # frames is refused, never read as one
                                    [1, 4, 7], [1, 3], range(1, 10, 3), range(1, 3),
                                    iter((1, 3)), {1: 3}])
def test_a_bad_limit_is_a_value_error(tmp_path, frames):
    make_files(tmp_path, ["out.%04d.zyk" % f for f in range(1, 10)])
    with pytest.raises(ValueError, match="frames"):
        zykio.sequence(str(tmp_path / "out.####.zyk"), frames=frames)


def test_a_pattern_without_a_field_is_a_value_error(tmp_path):
    for name in ["out.zyk", "out.%4d.zyk", "out%%d.zyk", "o##/out.zyk"]:
        with pytest.raises(ValueError, match="no frame field"):
            zykio.sequence(str(tmp_path / name))


@pytest.mark.parametrize("name, expected", [
    ("out.####.zyk", True), ("out.%04d.zyk", True), ("out.%d.zyk", True), ("#", True),
    ("out%%.#.zyk", True), ("out.%%%d.zyk", True),  # "%%" then a field
    ("out.zyk", False), ("out.%4d.zyk", False), ("out%%d.zyk", False), ("out.%0d.zyk", False),
    ("o##/out.zyk", False), ("", False),  # the folder part does not count
])
def test_is_pattern_follows_the_sequence_rule(tmp_path, name, expected):
    assert zykio.is_pattern(name) is expected
    assert zykio.is_pattern(tmp_path / name) is expected
    if not expected:  # what sequence() refuses as no pattern
        with pytest.raises(ValueError, match="no frame field"):
            zykio.sequence(str(tmp_path / name))


# a frame file, the pattern of its sequence (None: it is a frame of none)
PATTERN_OF = [
    ("cache/f.0007.zyk", "cache/f.####.zyk"),
    ("f.7.zyk", "f.#.zyk"),  # as wide as the number is written
    ("f.12345.zyk", "f.#####.zyk"),
    ("/a/fountain-0001.zyk", "/a/fountain-####.zyk"),  # "-" after a letter: no sign
    ("/a/out.-001.zyk", "/a/out.####.zyk"),  # after a separator: the sign, in the width
    ("-12.zyk", "###.zyk"),
    ("/a/v2/shot3_take12.zyk", "/a/v2/shot3_take##.zyk"),  # the last number
    ("/a/100%.0007.zyk", "/a/100%%.####.zyk"),
    ("/take%d/f.01.zyk", "/take%d/f.##.zyk"),  # the folder part as it is
    ("a#b.05.zyk", "a#b.##.zyk"),  # an earlier "#" is literal
    ("f.0001.%d.zyk", "f.####.%%d.zyk"),
    ("out.010", "out.###"),
    ("/a/f.0001#x.zyk", None),  # no pattern can hold a "#" after its field
    ("/a/fountain.zyk", None), ("/a1/fountain.zyk", None), ("", None),
    ("f.-0.zyk", None),  # frame 0 of "f.##.zyk" is "f.00.zyk"
    ("f.%s.zyk" % ("9" * 22), None),  # beyond what a frame counts
]


@pytest.mark.parametrize("path, pattern", PATTERN_OF)
def test_pattern_of_a_frame_file(tmp_path, path, pattern):
    assert zykio.pattern_of(path) == pattern
    if pattern is None:
        return
    assert zykio.is_pattern(pattern)
    # The file is a frame of the pattern, found by sequence().
    file = tmp_path / path.lstrip("/")
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_bytes(b"")
    seq = zykio.sequence(zykio.pattern_of(file))
    assert [seq.path(frame) for frame in seq] == [str(file)]


# a file name, why it has no pattern (None: it has one, or holds no number to explain)
WHY_NO_PATTERN = [
    ("cache/f.0007.zyk", None),
    ("/a/fountain.zyk", None),
    ("/a/f.0001#x.zyk", 'a "#" after its frame number cannot be written in a frame pattern'),
    ("f.-0.zyk", "it is no frame of the pattern its name gives"),
]


@pytest.mark.parametrize("path, why", WHY_NO_PATTERN)
def test_why_a_numbered_file_has_no_pattern(path, why):
    assert zykio.why_no_pattern(path) == why


# a pattern's file-name part, and what is left without its frame field
WITHOUT_FRAME_FIELD = [
    ("out.####.zyk", "out..zyk"),
    ("/cache/out.%04d.zyk", "out..zyk"),  # the file-name part only
    ("a##.b###.zyk", "a##.b.zyk"),  # the last field; earlier ones literal
    ("100%%.#.zyk", "100%..zyk"),
    ("x%d.####.zyk", "x%d..zyk"),
    ("plain.zyk", "plain.zyk"),
]


@pytest.mark.parametrize("name, left", WITHOUT_FRAME_FIELD)
def test_a_pattern_without_its_frame_field(name, left):
    assert zykio.without_frame_field(name) == left


def test_the_folder_part_is_taken_as_it_is(tmp_path):
    folder = tmp_path / "take.##"
    folder.mkdir()
    make_files(folder, ["f.01.zyk", "f.02.zyk"])
    (folder / "f.03.zyk").mkdir()  # a folder is no frame
    seq = zykio.sequence(str(folder / "f.##.zyk"))
    assert seq.frames == [1, 2]
    assert seq.path(12345) == str(folder / "f.12345.zyk")
    assert seq.path(-3) == str(folder / "f.-3.zyk")


def test_frames_read_as_read_reads_their_files(tmp_path):
    for frame in [10, 11, 12]:
        zykio.write(tmp_path / ("p.%03d.zyk" % frame), frame_data(frame, count=frame))
    seq = zykio.sequence(tmp_path / "p.###.zyk")
    assert seq.pattern == tmp_path / "p.###.zyk"
    for frame in seq:
        assert seq[frame].tobytes() == zykio.read(seq.path(frame)).tobytes()
        assert len(seq[frame]) == frame and seq[frame]["Position"][0, 0] == frame
    assert [(f, len(p)) for f, p in seq.items()] == [(10, 10), (11, 11), (12, 12)]
    assert 11 in seq and 13 not in seq
    for absent in [9, 13, "10", True]:
        with pytest.raises(KeyError):
            seq[absent]


def test_frames_are_read_when_asked_with_reads_errors(tmp_path):
    zykio.write(tmp_path / "p.1.zyk", frame_data(1))
    (tmp_path / "p.2.zyk").write_bytes(b"not a zyk file at all, long enough to be a header")
    seq = zykio.sequence(tmp_path / "p.#.zyk")  # opening reads no frame
    items = seq.items()
    assert next(items)[0] == 1
    with pytest.raises(zykio.ZykError) as from_sequence:
        next(items)
    with pytest.raises(zykio.ZykError) as from_read:
        zykio.read(tmp_path / "p.2.zyk")
    assert str(from_sequence.value) == str(from_read.value)
    (tmp_path / "p.1.zyk").unlink()
    with pytest.raises(FileNotFoundError):
        seq[1]


def test_a_name_with_a_field_that_is_a_file_and_no_pattern_is_that_file(tmp_path, zykhost):
    for name in ["a#b.zyk", "x%d.zyk", "take#1.0002.zyk"]:
        path = tmp_path / name
        zykhost.run("--fountain", 5, "ZYKExporter", path, "nParticle1", check=True)
        assert sorted(p.name for p in tmp_path.iterdir()) == [name]  # written as named
        assert len(zykio.read(path)) == 5
        assert zykio.is_pattern(path) and zykio.names_one_file(path)
        with pytest.raises(ValueError) as caught:
            zykio.sequence(path)
        assert str(caught.value) == ("%s: the name is a file, not a frame pattern (no frame "
                                     "of it exists): zykio.read reads it" % path)
        path.unlink()
    # A frame on disk makes the name a pattern again, whatever file it names.
    make_files(tmp_path, ["a#b.zyk", "a7b.zyk"])
    assert not zykio.names_one_file(tmp_path / "a#b.zyk")
    assert zykio.sequence(tmp_path / "a#b.zyk").frames == [7]
    # A name without a field is one file whether it exists or not; a folder is no file.
    assert zykio.names_one_file(tmp_path / "none.zyk")
    (tmp_path / "d#.zyk").mkdir()
    assert not zykio.names_one_file(tmp_path / "d#.zyk")
    with pytest.raises(FileNotFoundError, match="taken as a frame pattern"):
        zykio.sequence(tmp_path / "d#.zyk")


@pytest.mark.parametrize("field, width", [
    ("%05000d", 4096), ("%04096d", 4096), ("%04095d", 4095), ("%0" + "9" * 5000 + "d", 4096),
    ("%0" + "0" * 5000 + "7d", 7),  # leading zeros count for nothing
])
def test_a_field_width_is_held_at_4096_as_in_the_cpp_tools(tmp_path, field, width):
    pattern = str(tmp_path / ("f.%s.zyk" % field))
    assert zykio.is_pattern(pattern)
    with pytest.raises(FileNotFoundError, match="no frame of this sequence exists"):
        zykio.sequence(pattern)
    # The frame's name as the rule writes it (no such name fits on a disk).
    assert _Pattern(pattern).name(-3) == "f.-%s3.zyk" % ("0" * (width - 2))


def test_a_frame_wider_than_twenty_digits_is_found(tmp_path):
    # Leading zeros do not count against the 64 bits of a frame (from_chars in C++).
    make_files(tmp_path, ["f.%030d.zyk" % 7, "f.%030d.zyk" % -8, "f.%031d.zyk" % 9,
                          "f.%030d.zyk" % 10**19])  # past 64 bits: no frame
    seq = zykio.sequence(str(tmp_path / "f.%030d.zyk"), frames=(7, 7))
    assert seq.frames == [7]
    assert zykio.sequence(str(tmp_path / "f.%030d.zyk"), frames=(-8, -8)).frames == [-8]
    with pytest.raises(FileNotFoundError, match="frame 9 of"):
        zykio.sequence(str(tmp_path / "f.%030d.zyk"), frames=(7, 9, 2))
    assert zykio.pattern_of(tmp_path / ("f.%030d.zyk" % 7)) == str(tmp_path / ("f.%s.zyk"
                                                                              % ("#" * 30)))
