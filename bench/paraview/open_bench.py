"""Times ParaView opening a ZYK file through the plug-in against zykio's own reading of it.

    pvpython bench/paraview/open_bench.py [FILE.zyk] [--repeat N] [--build build/dev]

Without FILE it exports a 10^6-particle fountain with the build's zykhost. Prints the best of
N (default 5) of:
  - zykio: `zykinfo --check FILE`, which inflates and checks every record (the process's
    start included, a few milliseconds);
  - ParaView: a new reader's OpenDataFile(FILE) and UpdatePipeline(), in this pvpython, the
    plug-in already loaded: every record read into VTK arrays, points and vertex cells;
  - ParaView's data information of that output (what its Information panel shows: bounds,
    the range of every array and component), which ParaView computes once per output;
and the ratios to zykio's time. The machine's load is printed: other work on it slows both.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def best_of(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file", nargs="?")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--build", default="build/dev")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    plugin = os.path.join(args.build, "lib", "zyk", "paraview", "ZykReader", "ZykReader.so")

    path = args.file
    if path is None:
        path = os.path.join(tempfile.mkdtemp(), "fountain.zyk")
        subprocess.run([os.path.join(bin_dir, "zykhost"), "--fountain", "1000000",
                        "ZYKExporter", path, "nParticle1"], check=True)

    from paraview import servermanager, simple

    simple.LoadPlugin(plugin, remote=False, ns=vars(simple))

    def zykio_check():
        subprocess.run([os.path.join(bin_dir, "zykinfo"), "--check", path], check=True,
                       stdout=subprocess.DEVNULL)

    points = []
    information = []

    def paraview_open():
        reader = simple.OpenDataFile(path)
        reader.UpdatePipeline()
        start = time.perf_counter()
        points.append(reader.GetDataInformation().GetNumberOfPoints())
        information.append(time.perf_counter() - start)
        simple.Delete(reader)

    zykio_time = best_of(args.repeat, zykio_check)
    total = best_of(args.repeat, paraview_open)
    information_time = min(information)
    paraview_time = total - information_time  # near enough: the best runs of both
    print("Machine: %d CPUs, load %s" % (os.cpu_count(), open("/proc/loadavg").read().split()[0]))
    print("File: %s, %d particles, %.1f MB" % (path, points[-1], os.path.getsize(path) / 1e6))
    print("zykio (zykinfo --check):      %.3f s" % zykio_time)
    print("ParaView (open and update):   %.3f s" % paraview_time)
    print("ratio ParaView / zykio:       %.2f" % (paraview_time / zykio_time))
    print("ParaView's data information:  %.3f s (with it, %.2f times zykio)"
          % (information_time, (paraview_time + information_time) / zykio_time))
    return 0


if __name__ == "__main__":
    sys.exit(main())
