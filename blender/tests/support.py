"""What the add-on's tests share: the add-on installed from its zip, a fresh scene per test,
fixture files, and a unittest run that ends Blender with its status.

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python test_x.py
(scripts/test-blender runs them all). ZYK_ADDON_ZIP names the zip (default
build/blender/zyk_import.zip), ZYK_BIN the folder of zykhost (default build/dev/bin).
The zip is installed the way a user installs it, into BLENDER_USER_SCRIPTS, which
scripts/test-blender points at a temporary folder.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import addon_utils
import bpy
import numpy as np

REPO = Path(__file__).resolve().parents[2]
ADDON_ZIP = Path(os.environ.get("ZYK_ADDON_ZIP", REPO / "build" / "blender" / "zyk_import.zip"))
BIN = Path(os.environ.get("ZYK_BIN", REPO / "build" / "dev" / "bin"))


def install_addon():
    """Installs and enables the add-on from its zip, as Preferences > Add-ons > Install does."""
    if not ADDON_ZIP.is_file():
        raise SystemExit("%s is missing: build it with scripts/blender-addon" % ADDON_ZIP)
    if "BLENDER_USER_SCRIPTS" not in os.environ:
        raise SystemExit("set BLENDER_USER_SCRIPTS to a scratch folder (scripts/test-blender "
                         "does) so that the add-on is not installed for the user")
    bpy.ops.preferences.addon_install(filepath=str(ADDON_ZIP), overwrite=True)
    bpy.ops.preferences.addon_enable(module="zyk_import")
    if addon_utils.check("zyk_import") != (True, True):
        raise SystemExit("the add-on did not enable")


install_addon()
from zyk_import import zykio  # noqa: E402  (the copy inside the zip)


class BlenderTest(unittest.TestCase):
    """A test with an empty scene and a scratch folder (self.folder)."""

    def setUp(self):
        bpy.ops.wm.read_homefile(use_empty=True)
        self.folder = Path(tempfile.mkdtemp(prefix="zyk-blender-"))
        self.addCleanup(shutil.rmtree, self.folder, True)

    def import_zyk(self, path, **options):
        """Runs the operator; returns (result, new objects)."""
        before = set(bpy.data.objects)
        result = bpy.ops.import_scene.zyk(filepath=str(path), **options)
        return result, [o for o in bpy.data.objects if o not in before]

    def assertImportFails(self, path, message, **options):
        """The import is cancelled with `message` (a substring) and leaves nothing behind."""
        blocks = datablocks()
        with self.assertRaises(RuntimeError) as caught:
            bpy.ops.import_scene.zyk(filepath=str(path), **options)
        self.assertIn(message, str(caught.exception))
        self.assertEqual(datablocks(), blocks)


@contextlib.contextmanager
def no_hang(seconds=10):
    """Fails, in place of hanging, when what it holds blocks for more than `seconds`."""

    def hung(signum, frame):
        raise TimeoutError("blocked for %d s" % seconds)

    previous = signal.signal(signal.SIGALRM, hung)
    signal.alarm(seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


def datablocks():
    """The names of every object, mesh, material and node group in the file."""
    return {kind: sorted(getattr(bpy.data, kind).keys())
            for kind in ("objects", "meshes", "materials", "node_groups")}


def fountain(path, count, frame=None):
    """A fountain export of `count` particles by the built zykhost and plug-in."""
    zykhost = BIN / "zykhost"
    if not os.access(zykhost, os.X_OK):
        raise SystemExit("%s is not built: cmake --workflow --preset dev" % zykhost)
    args = [str(zykhost), "--fountain", str(count)]
    if frame is not None:
        args += ["--frame", str(frame)]
    subprocess.run(args + ["ZYKExporter", str(path), "nParticle1"], check=True, timeout=120)
    return path


def vertex_positions(mesh):
    co = np.empty(len(mesh.vertices) * 3, np.float32)
    mesh.vertices.foreach_get("co", co)
    return co.reshape(-1, 3)


def attribute_values(mesh, name):
    """An attribute's values as NumPy: (N,) or (N, 3) / (N, 4)."""
    attribute = mesh.attributes[name]
    width = {"FLOAT_VECTOR": 3, "FLOAT_COLOR": 4}.get(attribute.data_type, 1)
    key = {"FLOAT_VECTOR": "vector", "FLOAT_COLOR": "color"}.get(attribute.data_type, "value")
    dtype = np.int32 if attribute.data_type == "INT" else np.float32
    values = np.empty(len(attribute.data) * width, dtype)
    attribute.data.foreach_get(key, values)
    return values.reshape(-1, width) if width > 1 else values


def y_up_to_z_up(xyz):
    """Maya's axes to Blender's, as the import converts them (x, y, z -> x, -z, y)."""
    xyz = np.asarray(xyz, np.float32)
    return np.stack([xyz[:, 0], -xyz[:, 2], xyz[:, 1]], axis=1)


def run(namespace):
    """Runs the test cases of a test script's globals(); a failure ends Blender with status 1."""
    loader = unittest.defaultTestLoader
    suite = unittest.TestSuite(
        loader.loadTestsFromTestCase(case) for case in namespace.values()
        if isinstance(case, type) and issubclass(case, unittest.TestCase))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    sys.stdout.flush()
    if not result.wasSuccessful():
        sys.exit(1)
