"""Installing from the command line as docs/blender.md says: the add-on stays enabled for later
Blender sessions, which import with it from a script."""

import os
import subprocess
import sys
import tempfile
import tomllib
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bpy  # noqa: E402

import support  # noqa: E402

INSTALL = ("import bpy; bpy.ops.preferences.addon_install(filepath=%r); "
           "bpy.ops.preferences.addon_enable(module='zyk_import'); bpy.ops.wm.save_userpref()")
IMPORT = ("import bpy; bpy.ops.import_scene.zyk(filepath=%r); "
          "print('vertices', len(bpy.context.active_object.data.vertices))")


class CommandLineInstall(support.BlenderTest):
    def blender(self, env, code):
        return subprocess.run([bpy.app.binary_path, "-b", "--python-exit-code", "1",
                               "--python-expr", code], env=env, capture_output=True, text=True,
                              timeout=120)

    def test_an_installed_add_on_imports_in_a_later_session(self):
        home = Path(tempfile.mkdtemp(dir=self.folder))
        env = dict(os.environ, BLENDER_USER_SCRIPTS=str(home / "scripts"),
                   BLENDER_USER_CONFIG=str(home / "config"))
        installed = self.blender(env, INSTALL % str(support.ADDON_ZIP))
        self.assertEqual(installed.returncode, 0, installed.stderr)
        self.assertTrue((home / "scripts" / "addons" / "zyk_import" / "zykio" /
                         "_reader.py").is_file())
        path = support.fountain(self.folder / "f.zyk", 50)
        imported = self.blender(env, IMPORT % str(path))
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertIn("vertices 50\n", imported.stdout)



class ExtensionManifest(support.BlenderTest):
    def test_the_zip_holds_a_manifest_that_agrees_with_bl_info(self):
        # Blender 4.2+ reads blender_manifest.toml beside __init__.py (3.4 cannot load it:
        # this checks that it is in the zip, is TOML and says what bl_info says).
        import zyk_import
        with zipfile.ZipFile(support.ADDON_ZIP) as archive:
            manifest = tomllib.loads(
                archive.read("zyk_import/blender_manifest.toml").decode("utf-8"))
            self.assertIn("zyk_import/__init__.py", archive.namelist())
        info = zyk_import.bl_info
        required = {"schema_version", "id", "version", "name", "tagline", "maintainer", "type",
                    "blender_version_min", "license"}
        self.assertLessEqual(required, set(manifest))
        self.assertEqual(manifest["id"], "zyk_import")
        self.assertEqual(manifest["type"], "add-on")
        self.assertEqual(manifest["version"], ".".join(map(str, info["version"])))
        self.assertEqual(manifest["name"], info["name"])
        self.assertEqual(manifest["tagline"], info["description"])
        self.assertGreaterEqual(tuple(map(int, manifest["blender_version_min"].split("."))),
                                (4, 2, 0))
        self.assertTrue(all(item.startswith("SPDX:") for item in manifest["license"]))
        self.assertFalse(manifest["tagline"].endswith("."))


support.run(globals())
