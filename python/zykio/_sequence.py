"""Frame sequences: one ZYK file per frame, named by a pattern.

    seq = zykio.sequence("out.####.zyk")          # or "out.%04d.zyk"; frames=(1, 48, 2)
    seq.frames, len(seq), seq.path(7)
    for frame in seq: seq[frame]                  # each frame read when asked
    for frame, p in seq.items(): ...

The frame field is the last run of "#" or printf-style "%d" / "%0Nd" in the file-name part
(after the last separator; the folder part is taken as it is); "%%" is a literal "%". A frame
is written as printf("%0*d", N, frame), N the run's length or the field's width (the sign
counts in the width, so -1 in "####" is "-001", and 12345 is never cut). A file on disk is a
frame when its name is the pattern with the field replaced by an optional "-" and digits
that format back to exactly that name ("out.01.zyk" is not a frame of "out.####.zyk").

The frames are the matching files in frame order; frames=(A, B[, STEP]) or "A:B[:STEP]"
limits them to A..B, every STEP-th from A. Every frame of the range asked for (or, without a
limit, from the lowest to the highest on disk) must exist: a gap is a FileNotFoundError that
names the missing file, never skipped.

is_pattern(name) says whether a name holds a frame field by this rule; pattern_of(path) gives
the pattern of the sequence that a frame file belongs to ("cache/f.0007.zyk" ->
"cache/f.####.zyk", the field as wide as the number is written), or None.
"""

import errno
import operator
import os
import re

from ._reader import read

# One token of a file-name part: "%%", a printf field, a run of "#", or one other character.
_TOKEN = re.compile(r"(%%)|%(?:0(\d+))?d|(#+)|.", re.S)
_FRAME_TEXT = re.compile(r"-?[0-9]+\Z")
# The last run of digits in a name, with the "-" before it if there is one.
_LAST_NUMBER = re.compile(r"(-?)([0-9]+)(?!.*[0-9])", re.S)
_INT64 = 1 << 63  # larger numbers are no frames: the C++ tools count frames in 64 bits


class SequenceError(FileNotFoundError):
    """No such frame on disk: str() is the message alone, filename the file (or pattern)."""

    def __init__(self, message, filename):
        super().__init__(errno.ENOENT, message, filename)

    def __str__(self):
        return self.strerror


def _split_folder(text):
    """(the folder part with its separator, the file-name part)."""
    cut = text.rfind("/")
    for separator in (os.sep, os.altsep):
        if separator:
            cut = max(cut, text.rfind(separator))
    return text[:cut + 1], text[cut + 1:]


def _frame_field(name):
    """(text before, field width, text after) of a file-name part's frame field, or None
    when it holds none. The texts are literal: "%%" is one "%", earlier fields as written."""
    tokens = []  # (literal text, field width or None)
    for match in _TOKEN.finditer(name):
        percent, digits, hashes = match.groups()
        token = match.group(0)
        if percent:
            tokens.append(("%", None))
        elif hashes:
            tokens.append((token, len(hashes)))
        elif token.startswith("%") and len(token) > 1:
            tokens.append((token, int(digits) if digits is not None else 1))
        else:
            tokens.append((token, None))
    fields = [i for i, (_, width) in enumerate(tokens) if width is not None]
    if not fields:
        return None
    last = fields[-1]
    # Fields before the last one are literal text, as they stand.
    before = "".join(token for token, _ in tokens[:last])
    after = "".join(token for token, _ in tokens[last + 1:])
    return before, tokens[last][1], after


def is_pattern(name):
    """True when the file-name part of `name` (str or path-like) holds a frame field: a run
    of "#" or a "%d" / "%0Nd" field ("%%" is a literal "%"; the folder part does not count)."""
    return _frame_field(_split_folder(os.fsdecode(os.fspath(name)))[1]) is not None


def pattern_of(path):
    """The pattern of the sequence that the file `path` is a frame of, or None.

    The frame number is the last run of digits in the file-name part, with a "-" before it
    as its sign when no letter or digit precedes that "-" ("f-0001.zyk" is frame 1 of
    "f-####.zyk", "f.-001.zyk" frame -1 of "f.####.zyk"). The field is as wide as the number
    is written, sign and leading zeros included ("f.0007.zyk" -> "f.####.zyk", "f.7.zyk" ->
    "f.#.zyk"); a "%" elsewhere in the name becomes "%%". None when the name holds no digit,
    holds a "#" after the number (no pattern can say it), or is not a frame of the pattern
    it would give ("f.-0.zyk").
    """
    text = os.fsdecode(os.fspath(path))
    folder, name = _split_folder(text)
    match = _LAST_NUMBER.search(name)
    if match is None:
        return None
    sign, digits = match.groups()
    start = match.start(2)
    if sign and (match.start(1) == 0 or not name[match.start(1) - 1].isalnum()):
        start = match.start(1)
    before, after = name[:start], name[match.end(2):]
    if "#" in after:
        return None
    pattern = folder + (before.replace("%", "%%") + "#" * (match.end(2) - start)
                        + after.replace("%", "%%"))
    if _Pattern(pattern).frame_of(name) is None:
        return None
    return pattern


class _Pattern:
    """A pattern split around its frame field: folder, text before, field width, text after."""

    def __init__(self, text):
        self.folder, name = _split_folder(text)
        field = _frame_field(name)
        if field is None:
            raise ValueError("%s: the file name holds no frame field (a run of # or %%04d)"
                             % text)
        self.before, self.width, self.after = field

    def name(self, frame):
        return "%s%0*d%s" % (self.before, self.width, frame, self.after)

    def path(self, frame):
        return self.folder + self.name(frame)

    def frame_of(self, file_name):
        """The frame that a file name in the folder stands for, or None."""
        before, after = self.before, self.after
        if len(file_name) <= len(before) + len(after):
            return None
        if not (file_name.startswith(before) and file_name.endswith(after)):
            return None
        middle = file_name[len(before):len(file_name) - len(after)]
        if len(middle) > 21 or not _FRAME_TEXT.match(middle):
            return None
        frame = int(middle)
        if not -_INT64 <= frame < _INT64 or self.name(frame) != file_name:
            return None
        return frame

    def frames_on_disk(self):
        try:
            entries = os.scandir(self.folder or ".")
        except (FileNotFoundError, NotADirectoryError):
            return []
        frames = []
        with entries:
            for entry in entries:
                frame = self.frame_of(entry.name)
                if frame is not None and not entry.is_dir():
                    frames.append(frame)
        return sorted(frames)


def _frame_range(frames):
    """(A, B, STEP) of a frames=... argument; ValueError for one that is not A:B[:STEP]."""
    if isinstance(frames, str):
        parts = frames.split(":")
        numbers = [int(part) for part in parts if _FRAME_TEXT.match(part)]
        if len(numbers) != len(parts):
            numbers = []
    else:
        try:
            numbers = [operator.index(number) for number in frames]
        except TypeError:
            numbers = []
    if len(numbers) not in (2, 3):
        raise ValueError("frames: %r is not A:B or A:B:STEP (integers)" % (frames,))
    first, last, step = (numbers + [1])[:3]
    if first > last or step < 1:
        raise ValueError("frames: %r needs A <= B and STEP >= 1" % (frames,))
    return first, last, step


class Sequence:
    """The frames of a pattern, each read when asked (see the top of this module).

    pattern: as given; frames: the frame numbers in order. Iterating gives the frames,
    seq[frame] the structured array of that frame's file (zykio.read, with its errors),
    items() (frame, array) pairs, each read when reached.
    """

    def __init__(self, pattern, frames=None):
        self.pattern = pattern
        self._text = os.fsdecode(os.fspath(pattern))
        self._pattern = _Pattern(self._text)
        on_disk = self._pattern.frames_on_disk()
        if not on_disk:
            raise SequenceError("%s: no frame of this sequence exists" % self._text, self._text)
        if frames is None:
            wanted = range(on_disk[0], on_disk[-1] + 1)
        else:
            first, last, step = _frame_range(frames)
            wanted = range(first, last + 1, step)
        present = set(on_disk)
        for frame in wanted:
            if frame not in present:
                path = self._pattern.path(frame)
                raise SequenceError("%s: frame %d of the sequence %s is missing"
                                    % (path, frame, self._text), path)
        self.frames = list(wanted)
        self._members = set(self.frames)

    def path(self, frame):
        """The file name of a frame (whether it exists or not)."""
        return self._pattern.path(operator.index(frame))

    def __len__(self):
        return len(self.frames)

    def __iter__(self):
        return iter(self.frames)

    def __contains__(self, frame):
        return frame in self._members

    def __getitem__(self, frame):
        if isinstance(frame, bool) or frame not in self._members:
            raise KeyError(frame)
        return read(self.path(frame))

    def keys(self):
        return list(self.frames)

    def items(self):
        for frame in self.frames:
            yield frame, self[frame]

    def __repr__(self):
        return "<zykio.Sequence %r frames=%d>" % (self._text, len(self.frames))


def sequence(pattern, frames=None):
    """The frames of a file-name pattern ("out.####.zyk", "out.%04d.zyk") on disk.

    frames=(A, B), (A, B, STEP) or "A:B[:STEP]" limits them. Raises FileNotFoundError when
    no frame exists or a frame of the range is missing, ValueError for a pattern without a
    frame field or a bad frames argument.
    """
    return Sequence(pattern, frames)
