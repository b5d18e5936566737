"""Times the Python package against its floors, and measures its peak memory.

    /usr/bin/python3 bench/python/zykio_bench.py FILE.zyk [--repeat N] [--threads 1,2,4,...]

FILE is any closed ZYK file, e.g. a 10^7-particle export:
    build/release/bin/zykhost --fountain 10000000 ZYKExporter /tmp/f.zyk nParticle1

Prints, with the machine's core count:
  - zykio.read(FILE) against zlib.decompress of the same body (already in memory) plus
    numpy.frombuffer: the floor for pure Python;
  - zykio.write of the result (a structured array, and the same fields as a mapping of
    separate arrays) against one zlib.compress call on the same records;
  - zykio.write(..., threads=T) of the structured array for each T of --threads (default
    1, 2, 3, 4, 6, 8, 12 and every usable core) against threads=1 in the same round: time,
    speed-up, efficiency (speed-up / T), size against the one-thread file, with the load
    average during the rounds; and at every core, the same from separate arrays;
  - the peak memory growth of read() beyond its result, of a pass of blocks(65536) and of
    write() beyond the arrays it writes (at one thread and at every core), each measured in
    a fresh interpreter (peak resident size less the size before).
Timings are the best of N runs (default 3), the threads table's the medians of N rounds.
The machine's load is printed: other work on it slows the runs on many threads first.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))
import zykio  # noqa: E402

MIB = 1 << 20


def best_of(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def status_bytes(field):
    """A size from /proc/self/status: VmRSS now, VmHWM the peak of this process image."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no %s in /proc/self/status" % field)


def memory_probe(mode, path):
    """Run in a child: prints the peak growth in bytes and the size of what was kept."""
    kept = 0
    if mode.startswith("write"):
        threads = int(mode.split(":")[1]) if ":" in mode else 1
        records = zykio.read(path)
        fields = {name: np.ascontiguousarray(records[name]) for name in records.dtype.names}
        del records
        with open("/proc/self/clear_refs", "w") as clear:
            clear.write("5")  # starts VmHWM again from the present size
        before = status_bytes("VmRSS")
        with tempfile.TemporaryDirectory() as scratch:
            zykio.write(Path(scratch) / "out.zyk", fields, threads=threads)
        print(status_bytes("VmHWM") - before, 0)
        return
    before = status_bytes("VmRSS")
    if mode == "read":
        kept = zykio.read(path).nbytes
    else:
        with zykio.open(path) as f:
            for block in f.blocks(1 << 16):
                pass
    peak = status_bytes("VmHWM")
    print(peak - before, kept)


def probe(mode, path):
    out = subprocess.run([sys.executable, __file__, "--probe", mode, str(path)],
                         check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def thread_counts(listed, cores):
    if listed:
        return [int(t) for t in listed.split(",")]
    return sorted({t for t in (1, 2, 3, 4, 6, 8, 12) if t < cores} | {1, cores})


def load():
    return "%.1f" % os.getloadavg()[0] if hasattr(os, "getloadavg") else "?"


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def write_on_threads(repeat, records, fields, counts, scratch):
    """The threads table. Each round writes at one thread and then at every count, so each
    count is paired with a one-thread run close to it in time; the table gives the median
    over the rounds of each count's time and of its time over its round's one thread."""
    out = Path(scratch) / "threads.zyk"
    zykio.write(out, records)
    size_one = out.stat().st_size
    times = {threads: [] for threads in counts}
    ratios = {threads: [] for threads in counts}
    sizes = {}
    loads = []
    for _ in range(repeat):
        loads.append(os.getloadavg()[0])
        single = timed(lambda: zykio.write(out, records))
        for threads in counts:
            took = timed(lambda: zykio.write(out, records, threads=threads))
            times[threads].append(took)
            ratios[threads].append(took / single)
            sizes[threads] = out.stat().st_size
        loads.append(os.getloadavg()[0])
    print("Threads: %d rounds, load average (1 min) %.1f to %.1f during them"
          % (repeat, min(loads), max(loads)))
    print("threads  time s   vs 1 thread  speed-up  efficiency  size vs 1 thread")
    for threads in counts:
        ratio = statistics.median(ratios[threads])
        print("%7d  %6.3f   %10.3fx  %8.2f  %9.0f %%  %+15.4f %%"
              % (threads, statistics.median(times[threads]), ratio, 1 / ratio,
                 100 / ratio / threads, 100 * (sizes[threads] / size_one - 1)))
    cores = zykio._writer.usable_cores()
    took = best_of(repeat, lambda: zykio.write(out, fields, threads=cores))
    print("%7d  %6.3f   from separate arrays, best of %d (load %.1f)"
          % (cores, took, repeat, os.getloadavg()[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", help="thread counts to time, e.g. 1,2,4,8,15")
    parser.add_argument("--probe", help=argparse.SUPPRESS)
    args, rest = parser.parse_known_args()
    if args.probe:
        memory_probe(args.probe, rest[0] if rest else args.file)
        return

    path = Path(args.file)
    with zykio.open(path) as f:
        count, dtype, body_offset = f.count, f.dtype, f.body_offset
    body = path.read_bytes()[body_offset:]
    cores = zykio._writer.usable_cores()
    print("Machine: %d cores (%d usable), load %s; NumPy %s, zlib %s, Python %s"
          % (os.cpu_count(), cores, load(), np.__version__, zlib.ZLIB_RUNTIME_VERSION,
             sys.version.split()[0]))
    print("File: %s, %d records of %d bytes, body %.1f MiB compressed, %.1f MiB inflated"
          % (path, count, dtype.itemsize, len(body) / MIB, count * dtype.itemsize / MIB))
    print()

    floor = best_of(args.repeat, lambda: np.frombuffer(zlib.decompress(body), dtype))
    read = best_of(args.repeat, lambda: zykio.read(path))
    print("read     zykio.read %7.3f s   zlib.decompress + frombuffer %7.3f s   ratio %.3f"
          % (read, floor, read / floor))

    records = zykio.read(path)
    raw = records.tobytes()
    body = None  # frees it before the write timings
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "out.zyk"
        compress = best_of(args.repeat, lambda: zlib.compress(raw))
        write = best_of(args.repeat, lambda: zykio.write(out, records))
        fields = {name: np.ascontiguousarray(records[name]) for name in dtype.names}
        write_fields = best_of(args.repeat, lambda: zykio.write(out, fields))
        same = out.read_bytes() == path.read_bytes()
        print("write    zykio.write %6.3f s   zlib.compress %7.3f s   ratio %.3f"
              % (write, compress, write / compress))
        print("write    from separate arrays %6.3f s   ratio %.3f   (same file as the input: "
              "%s)" % (write_fields, write_fields / compress, "yes" if same else "no"))
        print()
        write_on_threads(args.repeat, records, fields, thread_counts(args.threads, cores),
                         scratch)
    records = raw = fields = None  # frees them before the memory probes

    grown, kept = probe("read", path)
    print()
    print("memory   read: peak growth %.1f MiB = result %.1f MiB + %.1f MiB"
          % (grown / MIB, kept / MIB, (grown - kept) / MIB))
    grown, _ = probe("blocks", path)
    print("memory   blocks(65536): peak growth %.1f MiB" % (grown / MIB))
    grown, _ = probe("write", path)
    print("memory   write from separate arrays: peak growth %.1f MiB beyond them" % (grown / MIB))
    grown, _ = probe("write:%d" % cores, path)
    print("memory   the same on %d threads: peak growth %.1f MiB beyond them"
          % (cores, grown / MIB))


if __name__ == "__main__":
    main()
