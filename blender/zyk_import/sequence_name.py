"""The sequence a chosen file belongs to: its frame number in the name, as a pattern.

The frame number is the last run of digits in the file-name part, a "-" before it counted
as its sign when no letter or digit precedes that "-" (so "fountain-0001.zyk" is frame 1 of
"fountain-####.zyk", "out.-001.zyk" frame -1 of "out.####.zyk"). A name that holds "#" or a
"%d" field already is a pattern itself.
"""

import os
import re

_LAST_NUMBER = re.compile(r"(-?)([0-9]+)(?!.*[0-9])", re.S)
_FIELD = re.compile(r"#|%(?:0[0-9]+)?d")


def is_pattern(path):
    name = os.path.basename(path)
    return _FIELD.search(name.replace("%%", "")) is not None


def pattern_of(path):
    """The pattern of the sequence `path` is a frame of, or None when its name has no digits
    (or has a "#" after them, which no pattern can say)."""
    folder, name = os.path.split(path)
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
    width = match.end(2) - start
    escaped = before.replace("%", "%%") + "#" * width + after.replace("%", "%%")
    return os.path.join(folder, escaped)


def display_name(path):
    """An object name for a file or a pattern: its name without extension (and frame field)."""
    name = os.path.basename(path)
    stem = name[:name.rfind(".")] if "." in name[1:] else name
    if is_pattern(path):
        stem = _FIELD.sub("", stem.replace("%%", "%")).strip("._- ")
    return stem or name
