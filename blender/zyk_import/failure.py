"""The one line a failed import or frame reports.

The reader's and the converter's errors (OSError, ValueError) name the file already; any
other error (a fault of the add-on or of Blender) is put after the file's name with its type,
and its traceback printed, so that it is still one line that says which file failed.
"""

import sys
import traceback

EXPECTED = (OSError, ValueError)


def failure_text(error, file_name, frame=None):
    if isinstance(error, EXPECTED):
        return str(error)
    traceback.print_exception(type(error), error, error.__traceback__, file=sys.stderr)
    text = "%s: %s: %s" % (file_name, type(error).__name__, error)
    return text if frame is None else "%s (frame %d)" % (text, frame)
