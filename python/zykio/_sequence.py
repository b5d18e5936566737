"""Frame sequences: one ZYK file per frame, named by a pattern.

    seq = zykio.sequence("out.####.zyk")          # or "out.%04d.zyk"; frames=(1, 48, 2)
    seq.frames, len(seq), seq.path(7)
    for frame in seq: seq[frame]                  # each frame read when asked
    for frame, p in seq.items(): ...
    for frame, p in seq.read_ahead(threads=4): ...  # frames read ahead on threads, in order
    seq.read_all(threads=0)                       # {frame: array}, on every core

The frame field is the last run of "#" or printf-style "%d" / "%0Nd" in the file-name part
(after the last separator; the folder part is taken as it is); "%%" is a literal "%". A frame
is written as printf("%0*d", N, frame), N the run's length or the field's width (the sign
counts in the width, so -1 in "####" is "-001", and 12345 is never cut). A file on disk is a
frame when its name is the pattern with the field replaced by an optional "-" and digits
that format back to exactly that name ("out.01.zyk" is not a frame of "out.####.zyk").

The frames are the matching regular files in frame order (a folder, FIFO or device of a
frame's name is none, and is never opened); frames=(A, B[, STEP]) (a tuple) or "A:B[:STEP]"
limits them to A..B, every STEP-th from A; a list or range is refused. Every frame of the
range asked for (or, without a limit, from the lowest to the highest on disk) must exist: a
gap is a FileNotFoundError that names the missing file, never skipped; a frame of the range
that is there but no regular file is a NotRegularFileError "PATH: not a regular file (frame
F)". No frame on disk is a FileNotFoundError "PATTERN: no frame of this sequence exists (the
name was taken as a frame pattern)", unless the name is itself an existing regular file: then
it is no pattern but that file (names_one_file), which zykio.read reads and sequence() refuses
with a ValueError. A "%0Nd" width past MAX_WIDTH (4096) is held at 4096, as in the C++ tools.

is_pattern(name) says whether a name holds a frame field by this rule, names_one_file(name)
whether it is read as one file; pattern_of(path) gives
the pattern of the sequence that a frame file belongs to ("cache/f.0007.zyk" ->
"cache/f.####.zyk", the field as wide as the number is written), or None.
"""

import errno
import operator
import os
import re

from ._read_ahead import ReadAhead
from ._reader import read
from ._regular_file import NotRegularFileError
from ._regular_file import is_regular as _is_regular

# One token of a file-name part: "%%", a printf field, a run of "#", or one other character.
_TOKEN = re.compile(r"(%%)|%(?:0(\d+))?d|(#+)|.", re.S)
_FRAME_TEXT = re.compile(r"-?[0-9]+\Z")
# The last run of digits in a name, with the "-" before it if there is one.
_LAST_NUMBER = re.compile(r"(-?)([0-9]+)(?!.*[0-9])", re.S)
_INT64 = 1 << 63  # larger numbers are no frames: the C++ tools count frames in 64 bits
# Wider fields make names longer than any file system keeps; they are held at this width.
MAX_WIDTH = 4096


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


def _width(digits):
    """A "%0Nd" field's width, held at MAX_WIDTH as the C++ rule holds it (without building a
    number of all the digits)."""
    digits = digits.lstrip("0")
    return MAX_WIDTH if len(digits) > 4 else min(int(digits or "0"), MAX_WIDTH)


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
            tokens.append((token, _width(digits) if digits is not None else 1))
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


def names_one_file(name):
    """True when `name` (str or path-like) is read as the one file it names, not as a
    sequence: it holds no frame field, or it holds one but no frame of it is on disk and the
    name is itself an existing regular file ("a#b.zyk", as zykhost writes it when asked)."""
    text = os.fsdecode(os.fspath(name))
    if not is_pattern(text):
        return True
    return _is_regular(text) and not _Pattern(text).frames_on_disk()[0]


def pattern_of(path):
    """The pattern of the sequence that the file `path` is a frame of, or None
    (why_no_pattern says why).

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


def why_no_pattern(path):
    """Why the numbered file `path` has no pattern, in a few words for a message: "a "#"
    after its frame number cannot be written in a frame pattern", or "it is no frame of the
    pattern its name gives". None when pattern_of gives one, or when the name holds no number
    (a file of its own, nothing to explain)."""
    if pattern_of(path) is not None:
        return None
    name = _split_folder(os.fsdecode(os.fspath(path)))[1]
    match = _LAST_NUMBER.search(name)
    if match is None:
        return None
    if "#" in name[match.end(2):]:
        return "a \"#\" after its frame number cannot be written in a frame pattern"
    return "it is no frame of the pattern its name gives"


def without_frame_field(name):
    """A pattern's file-name part with its frame field (the last) left out, the rest as the
    literal text it stands for ("%%" as "%"): "out.####.zyk" -> "out..zyk". A name without a
    frame field comes back as it is."""
    text = os.fsdecode(os.fspath(name))
    field = _frame_field(_split_folder(text)[1])
    return _split_folder(text)[1] if field is None else field[0] + field[2]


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
        if not _FRAME_TEXT.match(middle) or len(middle.lstrip("-").lstrip("0")) > 19:
            return None  # no digits, or more than 64 bits hold (leading zeros aside)
        frame = int(middle)
        if not -_INT64 <= frame < _INT64 or self.name(frame) != file_name:
            return None
        return frame

    def frames_on_disk(self):
        """(the frames whose files are regular files, in order; the set of frames whose
        names are on disk as something else: a folder, a FIFO, a device)."""
        try:
            entries = os.scandir(self.folder or ".")
        except (FileNotFoundError, NotADirectoryError):
            return [], set()
        frames, others = [], set()
        with entries:
            for entry in entries:
                frame = self.frame_of(entry.name)
                if frame is None:
                    continue
                if entry.is_file():
                    frames.append(frame)
                elif _exists(entry):
                    others.add(frame)
        return sorted(frames), others


def _exists(entry):
    """Whether a folder entry is there when followed (a dangling link is not)."""
    try:
        entry.stat()
    except OSError:
        return False
    return True


def _frame_range(frames):
    """(A, B, STEP) of a frames=... argument; ValueError for anything but a tuple (A, B) or
    (A, B, STEP) of integers or a text "A:B[:STEP]". A list or a range is refused, not read
    as A, B, STEP: frames=[1, 4, 7] would otherwise quietly mean frame 1 alone."""
    numbers = []
    if isinstance(frames, str):
        parts = frames.split(":")
        numbers = [int(part) for part in parts if _FRAME_TEXT.match(part)]
        if len(numbers) != len(parts):
            numbers = []
    elif isinstance(frames, tuple):
        try:
            numbers = [operator.index(number) for number in frames]
        except TypeError:
            numbers = []
    if len(numbers) not in (2, 3):
        raise ValueError("frames: %r is not (A, B), (A, B, STEP) or \"A:B[:STEP]\" (integers; "
                         "a list or range of frames is not taken)" % (frames,))
    first, last, step = (numbers + [1])[:3]
    if first > last or step < 1:
        raise ValueError("frames: %r needs A <= B and STEP >= 1" % (frames,))
    return first, last, step


class Sequence:
    """The frames of a pattern, each read when asked (see the top of this module).

    pattern: as given; frames: the frame numbers in order. Iterating gives the frames,
    seq[frame] the structured array of that frame's file (zykio.read, with its errors; with
    columns= or channels= given, what read gives with them),
    items() (frame, array) pairs, each read when reached.
    """

    def __init__(self, pattern, frames=None, columns=False, channels=None):
        self.pattern = pattern
        self._read_options = {"columns": columns, "channels": channels}  # for zykio.read
        self._text = os.fsdecode(os.fspath(pattern))
        self._pattern = _Pattern(self._text)
        on_disk, others = self._pattern.frames_on_disk()
        if not on_disk:
            if _is_regular(self._text):
                raise ValueError("%s: the name is a file, not a frame pattern (no frame of it "
                                 "exists): zykio.read reads it" % self._text)
            raise SequenceError("%s: no frame of this sequence exists (the name was taken as "
                                "a frame pattern)" % self._text, self._text)
        if frames is None:
            wanted = range(on_disk[0], on_disk[-1] + 1)
        else:
            first, last, step = _frame_range(frames)
            wanted = range(first, last + 1, step)
        present = set(on_disk)
        for frame in wanted:
            if frame not in present:
                path = self._pattern.path(frame)
                if frame in others:
                    raise NotRegularFileError(path, frame)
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
        path = self.path(frame)
        try:
            return read(path, **self._read_options)
        except NotRegularFileError as error:  # made a FIFO, say, since the sequence was found
            if error.frame is not None:
                raise
            raise NotRegularFileError(error.filename, frame) from None

    def keys(self):
        return list(self.frames)

    def items(self):
        for frame in self.frames:
            yield frame, self[frame]

    def read_ahead(self, threads=1, frames_ahead=None, **read_options):
        """(frame, array) pairs in frame order, the next frames read on `threads` worker
        threads meanwhile (0: every core), at most `frames_ahead` of them read or held ahead
        (default twice the threads). A frame's error is raised at its turn; close() or
        dropping the iterator stops the workers. read_options go to each frame's read."""
        return ReadAhead(self.frames, lambda frame: self._read(frame, **read_options),
                         threads, frames_ahead, self._text)

    def read_all(self, threads=1, **read_options):
        """{frame: array} of every frame, in frame order, read on `threads` threads."""
        with self.read_ahead(threads, len(self.frames), **read_options) as frames:
            return dict(frames)

    def _read(self, frame, **read_options):
        # seq[frame] with the read's keywords.
        try:
            return read(self.path(frame), **read_options)
        except NotRegularFileError as error:
            if error.frame is not None:
                raise
            raise NotRegularFileError(error.filename, frame) from None

    def __repr__(self):
        return "<zykio.Sequence %r frames=%d>" % (self._text, len(self.frames))


def sequence(pattern, frames=None, columns=False, channels=None):
    """The frames of a file-name pattern ("out.####.zyk", "out.%04d.zyk") on disk.

    frames=(A, B), (A, B, STEP) (a tuple) or "A:B[:STEP]" limits them; anything else (a
    list, a range) is a ValueError. Raises FileNotFoundError when no frame exists or a frame
    of the range is missing, NotRegularFileError (an OSError) for a frame of the range that
    is on disk as something other than a regular file, ValueError for a pattern without a
    frame field, for a name that is no pattern but an existing file (names_one_file) and for
    a bad frames argument. columns= and channels= are zykio.read's, for every frame read.
    """
    return Sequence(pattern, frames, columns, channels)
