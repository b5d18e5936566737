"""Benchmark of a big sequence playing forward: a 48-frame sequence of 10^6 fountain particles
stepped frame by frame (scene.frame_set, as playback does: the handler, then the points
evaluated), with the read-ahead at its default, 8 and off, as fast as it goes; then with the
read-ahead at its default, stepped at 12 and 24 frames a second as playback at the scene's
rate steps (every frame played, each due 1/rate after the one before).

    scripts/bench-blender   (runs this on the cores of ZYK_PLAY_CORES, default 0-3)

Prints frames a second after the first frames, the median and worst frame change, the
converted frames in memory at most and the process's resident memory. Targets: 10 frames a
second or more, a frame change at most 0.1 s, the frames held within the budget (the read-ahead's
frames plus the cache's). The sequence comes from the release build's zykhost (ZYK_RELEASE_BIN,
default build/release/bin), or from ZYK_BENCH_SEQUENCE (a folder of f.0001.zyk ...) when set.
Not a test: it asserts nothing.
"""

import gc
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
RELEASE_BIN = Path(os.environ.get("ZYK_RELEASE_BIN", REPO / "build" / "release" / "bin"))
ZIP = Path(os.environ.get("ZYK_ADDON_ZIP", REPO / "build" / "blender" / "zyk_import.zip"))
FRAMES = 48
PLAYBACK_RATES = (12, 24)  # frames a second, as the scene's rate would ask
FIRST_FRAMES = 4  # not counted in the frames a second: the read-ahead is starting

bpy.ops.preferences.addon_install(filepath=str(ZIP), overwrite=True)
bpy.ops.preferences.addon_enable(module="zyk_import")
assert addon_utils.check("zyk_import") == (True, True)
from zyk_import import frame_follower, read_ahead  # noqa: E402
from zyk_import.point_data import PointData  # noqa: E402


def resident_mib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def frames_in_memory():
    gc.collect()
    return sum(type(thing) is PointData for thing in gc.get_objects())


def play(folder, budget, rate=None):
    """Steps the sequence forward as fast as it goes, or at `rate` frames a second (as
    playback at the scene's rate does when every frame is played: a frame is due 1/rate after
    the one before, or at once when it is late)."""
    preferences = bpy.context.preferences.addons["zyk_import"].preferences
    preferences.read_ahead_frames = budget
    bpy.ops.wm.read_homefile(use_empty=True)
    frame_follower._cache.clear()
    scene = bpy.context.scene
    scene.frame_set(1)
    bpy.ops.import_scene.zyk(filepath=str(folder / "f.0001.zyk"))
    bpy.context.evaluated_depsgraph_get()
    times, held, resident = [], 0, 0.0
    start = time.perf_counter()
    for frame in range(2, FRAMES + 1):
        if frame == 2 + FIRST_FRAMES:
            start = time.perf_counter()
        if rate and frame > 2 + FIRST_FRAMES:
            time.sleep(max(0.0, start + (frame - 2 - FIRST_FRAMES) / rate - time.perf_counter()))
        before = time.perf_counter()
        scene.frame_set(frame)  # the handler, then the depsgraph evaluates the points
        times.append(time.perf_counter() - before)
        if frame % 8 == 0:  # counting walks every object: not on every frame
            held = max(held, frames_in_memory())
            resident = max(resident, resident_mib())
    fps = (FRAMES - 1 - FIRST_FRAMES) / (time.perf_counter() - start)
    steady = times[FIRST_FRAMES:]
    print("  %s, read-ahead %2d frames: %5.1f frames/s after the first %d; frame change median "
          "%.3f s, worst %.3f s, %d of %d over 0.1 s (the first %d: %s); converted frames in memory at most %d "
          "(budget %d + cache %d), resident %.0f MiB"
          % ("at %d frames/s" % rate if rate else "as fast as it goes", budget, fps, FIRST_FRAMES, np.median(steady), max(steady), sum(t > 0.1 for t in steady), len(steady), FIRST_FRAMES,
             " ".join("%.2f" % t for t in times[:FIRST_FRAMES]), held, budget,
             frame_follower.CACHED_FRAMES, resident))
    read_ahead.stop_all()


def sequence_folder(scratch):
    if os.environ.get("ZYK_BENCH_SEQUENCE"):
        return Path(os.environ["ZYK_BENCH_SEQUENCE"])
    subprocess.run([str(RELEASE_BIN / "zykhost"), "--fountain", "1000000", "--frames",
                    "1:%d" % FRAMES, "ZYKExporter", str(scratch / "f.####.zyk"), "nParticle1"],
                   check=True, stdout=subprocess.DEVNULL)
    return scratch


with tempfile.TemporaryDirectory(prefix="zyk-bench-") as scratch:
    folder = sequence_folder(Path(scratch))
    print("Blender %s, Python %s, %d cores usable, load %s" % (
        bpy.app.version_string, sys.version.split()[0], len(os.sched_getaffinity(0)),
        " ".join("%.1f" % load for load in os.getloadavg())))
    print("a %d-frame sequence of 10^6 particles (%d bytes a frame) stepped forward:"
          % (FRAMES, (folder / "f.0001.zyk").stat().st_size))
    for budget in (read_ahead.DEFAULT_FRAMES, 8, 0):
        play(folder, budget)
    for rate in PLAYBACK_RATES:
        play(folder, read_ahead.DEFAULT_FRAMES, rate)
