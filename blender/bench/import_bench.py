"""Benchmark of the add-on: importing 10^6 particles against the floor (zykio.read plus
setting the positions alone), the import with each option on, the same file through
Blender's own PLY importer, and a frame change of a 10^5-particle sequence (playback_bench.py
plays a big sequence).

    scripts/bench-blender        (builds the zip, installs it in a scratch folder, runs this)

Prints the best of a few runs of each. Targets: the import within 2x the floor; a frame
change (a frame not yet read: read, convert, write into the mesh, evaluate the points) under
0.1 s. Not a test: it asserts nothing.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import addon_utils
import bpy
import numpy as np

REPO = Path(__file__).resolve().parents[2]
BIN = Path(os.environ.get("ZYK_BIN", REPO / "build" / "dev" / "bin"))
ZIP = Path(os.environ.get("ZYK_ADDON_ZIP", REPO / "build" / "blender" / "zyk_import.zip"))
RUNS = 5

bpy.ops.preferences.addon_install(filepath=str(ZIP), overwrite=True)
bpy.ops.preferences.addon_enable(module="zyk_import")
assert addon_utils.check("zyk_import") == (True, True)
from zyk_import import frame_follower, import_zyk, zykio  # noqa: E402


def best(*steps, prepare=lambda: None):
    """The best time of each step over RUNS rounds, the steps taking turns in each round
    (so that a busy moment of the machine weighs on all of them alike)."""
    times = [[] for _ in steps]
    for _ in range(RUNS):
        for step, taken in zip(steps, times):
            prepare()
            start = time.perf_counter()
            step()
            taken.append(time.perf_counter() - start)
    return [min(taken) for taken in times]


def empty_scene():
    bpy.ops.wm.read_homefile(use_empty=True)


def floor(path):
    records = zykio.read(path)
    mesh = bpy.data.meshes.new("floor")
    mesh.vertices.add(len(records))
    # Native float32 (not zykio's "<f4"): foreach_set copies a buffer of its own format whole.
    positions = np.empty(records["Position"].shape, np.float32)
    positions[...] = records["Position"]
    mesh.vertices.foreach_set("co", positions.reshape(-1))
    mesh.update()


def import_bench(folder):
    path = folder / "million.zyk"
    subprocess.run([str(BIN / "zykhost"), "--fountain", "1000000", "ZYKExporter", str(path),
                    "nParticle1"], check=True)
    read, floor_time, load, whole = best(
        lambda: zykio.read(path), lambda: floor(path),
        lambda: import_zyk.load(bpy.context, str(path)),
        lambda: bpy.ops.import_scene.zyk(filepath=str(path)), prepare=empty_scene)
    print("import of 10^6 particles (%d bytes, %s):" % (path.stat().st_size, ", ".join(
        "%s %s" % (c.name, c.type) for c in zykio.open(path).channels)))
    print("  zykio.read                    %.3f s" % read)
    print("  floor (read + positions)      %.3f s" % floor_time)
    print("  import_zyk.load               %.3f s  = %.2f x the floor" % (load,
                                                                         load / floor_time))
    print("  the operator (with undo step) %.3f s  = %.2f x the floor" % (whole,
                                                                         whole / floor_time))
    options_bench(path)
    ply_bench(path)


# Each import option on its own; set_frame_range acts on a sequence only, so it imports a
# 2-frame sequence of the file (off and on) where the others import the one file.
OPTIONS = [("motion blur", {"use_motion_blur": True}),
           ("frame the camera", {"frame_camera": True}),
           ("add a light", {"add_light": True}),
           ("instancing (ico sphere)", {"use_instances": True})]


def fresh_scene():
    # A sequence's frames stay in the add-on's cache: each import reads its files anew.
    empty_scene()
    frame_follower._cache.clear()


def options_bench(path):
    pair = [path.with_name("pair.0001.zyk"), path.with_name("pair.0002.zyk")]
    for frame in pair:
        if not frame.exists():
            os.link(path, frame)
    steps = [lambda: bpy.ops.import_scene.zyk(filepath=str(path))]
    steps += [lambda options=options: bpy.ops.import_scene.zyk(filepath=str(path), **options)
              for _, options in OPTIONS]
    steps += [lambda on=on: bpy.ops.import_scene.zyk(filepath=str(pair[0]), set_frame_range=on)
              for on in (False, True)]
    times = best(*steps, prepare=fresh_scene)
    print("  the operator with each option on (the same file):")
    print("    every option off              %.3f s" % times[0])
    for (name, _), taken in zip(OPTIONS, times[1:]):
        print("    %-29s %.3f s" % (name, taken))
    print("    a 2-frame sequence, set frame range off %.3f s, on %.3f s" % tuple(times[-2:]))


def ply_bench(path):
    ply = path.with_suffix(".ply")
    subprocess.run([str(BIN / "zykconvert"), str(path), str(ply)], check=True,
                   stdout=subprocess.DEVNULL)
    zyk, blender_ply = best(lambda: bpy.ops.import_scene.zyk(filepath=str(path)),
                            lambda: bpy.ops.import_mesh.ply(filepath=str(ply)),
                            prepare=empty_scene)
    print("  the same file as PLY (%d bytes, zykconvert) through Blender's own PLY importer "
          "(import_mesh.ply): %.3f s, against %.3f s for this import in the same run"
          % (ply.stat().st_size, blender_ply, zyk))


def frame_change_bench(folder, count=100_000, frames=8):
    path = folder / "f.zyk"
    subprocess.run([str(BIN / "zykhost"), "--fountain", str(count), "ZYKExporter", str(path),
                    "nParticle1"], check=True)
    base = zykio.read(path)
    for frame in range(1, frames + 1):
        moved = base.copy()
        moved["Position"] += moved["Velocity"].astype(np.float32) * np.float32(frame / 24)
        zykio.write(folder / ("seq.%04d.zyk" % frame), moved)
    empty_scene()
    scene = bpy.context.scene
    scene.frame_set(1)
    bpy.ops.import_scene.zyk(filepath=str(folder / "seq.0001.zyk"))
    bpy.context.evaluated_depsgraph_get()

    def play(order):
        times = []
        for frame in order:
            start = time.perf_counter()
            scene.frame_set(frame)  # the handler, then the depsgraph evaluates the points
            times.append(time.perf_counter() - start)
        return times

    # Frames 1..8 in turn hold no more than 4 in the cache: every change reads its file.
    fresh = play(list(range(2, frames + 1)) + list(range(1, frames + 1)))
    cached = play([7, 8, 7, 8, 7, 8])
    print("frame change of a 10^5-particle sequence (%d bytes a frame):"
          % (folder / "seq.0001.zyk").stat().st_size)
    print("  a frame read from its file    median %.4f s, worst %.4f s"
          % (np.median(fresh), max(fresh)))
    print("  a frame still in the cache    median %.4f s" % np.median(cached))


with tempfile.TemporaryDirectory(prefix="zyk-bench-") as scratch:
    print("Blender %s, Python %s, NumPy %s, %d cores usable, load %s" % (
        bpy.app.version_string, sys.version.split()[0], np.__version__,
        len(os.sched_getaffinity(0)), " ".join("%.1f" % load for load in os.getloadavg())))
    import_bench(Path(scratch))
    frame_change_bench(Path(scratch))
