"""Shared fixtures: the built C++ programs that the tests run against the package.

ZYK_BIN names the folder of zykhost, zykinfo, zyk_test_writer and zyk_test_types (default:
build/dev/bin of this checkout). A missing program fails the test that needs it; nothing is
skipped.
"""

import json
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


class CppTypes:
    """zykio's type table and compatibility rule, as zyk_test_types prints them."""

    def __init__(self, printed):
        facts = json.loads(printed)
        self.table = tuple((t["code"], t["name"], t["size"], t["float"], t["signed"])
                           for t in facts["types"])
        self.names = tuple(row[1] for row in self.table)
        self._rows = facts["compatible"]

    def is_compatible(self, destination, source):
        """Whether the library binds values of type `source` into a `destination` channel
        (type names)."""
        return self._rows[self.names.index(source)][self.names.index(destination)] == "Y"


@pytest.fixture(scope="session")
def cpp_types():
    return CppTypes(Program("zyk_test_types").run(check=True).stdout)
