"""A damaged file or a missing one, as a pvpython user sees it: one ParaView error whose text
is zykio's message naming the file, an empty output, and the session goes on."""

import os
import subprocess
import pytest

import zykio
from conftest import write_frame

SESSION = r"""
import sys
from paraview import simple, servermanager
simple.LoadPlugin(sys.argv[1], remote=False, ns=vars(simple))
import os
# As a user would: a file through OpenDataFile, which refuses a name that is no file itself.
if os.path.isfile(sys.argv[2]):
    bad = simple.OpenDataFile(sys.argv[2])
else:
    bad = simple.ZYKReader(FileNames=[sys.argv[2]])
bad.UpdatePipeline()
print("points after the error:", servermanager.Fetch(bad).GetNumberOfPoints())
good = simple.OpenDataFile(sys.argv[3])
good.UpdatePipeline()
print("points of the good file:", servermanager.Fetch(good).GetNumberOfPoints())
"""


def zykio_message(path):
    try:
        zykio.read(str(path))
    except (zykio.ZykError, OSError) as error:
        return str(error)
    raise AssertionError("zykio reads %s" % path)


def damage(kind, good, path):
    data = good.read_bytes()
    if kind == "truncated":
        path.write_bytes(data[:-7])
    elif kind == "bad magic":
        path.write_bytes(b"\0\0\0\0" + data[4:])
    elif kind == "extra bytes":
        path.write_bytes(data + b"tail")


CASES = ["truncated", "bad magic", "extra bytes", "missing file", "no frame of a pattern"]


@pytest.mark.parametrize("kind", CASES)
def test_one_error_naming_the_file_and_paraview_goes_on(tmp_path, kind):
    good = tmp_path / "good.zyk"
    write_frame(good, 1, [1, 2, 3])
    if kind == "no frame of a pattern":
        opened = tmp_path / "s.####.zyk"
        expected = ("%s: no frame of this sequence exists (the name was taken as a frame pattern)"
                        % opened)
    elif kind == "missing file":
        opened = tmp_path / "gone.zyk"
        expected = "%s: cannot open for reading (No such file or directory)" % opened
    else:
        opened = tmp_path / "bad.zyk"
        damage(kind, good, opened)
        expected = zykio_message(opened)
        assert expected.startswith(str(opened) + ": ")
    session = tmp_path / "session.py"
    session.write_text(SESSION)
    run = subprocess.run(["pvpython", str(session), os.environ["ZYK_PARAVIEW_PLUGIN"],
                          str(opened), str(good)], capture_output=True, text=True, timeout=60)
    output = run.stdout + run.stderr
    assert run.returncode == 0, output
    errors = [line for line in output.splitlines() if "ERR|" in line or "ERROR" in line]
    assert len(errors) == 1, output
    assert errors[0].replace("\x1b[0m", "").endswith("): " + expected), output
    assert "points after the error: 0" in output
    assert "points of the good file: 3" in output
