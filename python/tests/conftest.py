"""Shared fixtures: the built C++ programs that the tests run against the package.

ZYK_BIN names the folder of zykhost, zykinfo and zyk_test_writer (default: build/dev/bin
of this checkout). A missing program fails the test that needs it; nothing is skipped.
"""

import os
import subprocess
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BIN = Path(os.environ.get("ZYK_BIN", REPO / "build" / "dev" / "bin"))


class Program:
    """A built program; run() returns the finished process (text output)."""

    def __init__(self, name):
        self.path = BIN / name
        if not os.access(self.path, os.X_OK):
            pytest.fail("%s is not built: build the dev preset (cmake --workflow --preset dev) "
                        "or point ZYK_BIN at the folder that holds it" % self.path,
                        pytrace=False)

    def run(self, *args, input=None, check=False):
        result = subprocess.run([str(self.path), *map(str, args)], input=input,
                                capture_output=True, timeout=120)
        if check and result.returncode != 0:
            pytest.fail("%s %s failed (%d): %s" % (self.path.name, " ".join(map(str, args)),
                                                   result.returncode, result.stderr.decode()))
        return result


@pytest.fixture(scope="session")
def zykinfo():
    return Program("zykinfo")


@pytest.fixture(scope="session")
def zykhost():
    return Program("zykhost")


@pytest.fixture(scope="session")
def test_writer():
    return Program("zyk_test_writer")
