"""Times reading a sequence on threads with the Python package (seq.read_ahead).

    /usr/bin/python3 bench/python/sequence_read_bench.py 'PATTERN' [--repeat N]
        [--threads 1,2,4,8,...] [--frames-ahead K]

PATTERN names the frames, e.g. 48 frames of 10^6 particles:
    build/release/bin/zykhost --fountain 1000000 --frames 1:48 ZYKExporter 'f.####.zyk' nParticle1

Prints the machine's core count and load, then:
  - one thread's pass over every frame (seq.read_ahead(threads=1)) against the floor for
    pure Python, zlib.decompress of each body (already in memory) plus numpy.frombuffer;
  - seq.read_ahead(threads=T, frames_ahead=K) for each T of --threads (default 1, 2, 4, 8 and
    every usable core; K default twice T), each run paired with a one-thread run in the same
    round: time, speed-up, efficiency (speed-up / T) and the processor time over one thread's,
    with the load average during the rounds (on a loaded machine the processor time says
    whether the work grew or the threads only waited for a free core).
The frames are read once before timing, so every run reads from the page cache. Each frame's
records are dropped as soon as they are taken: memory stays K frames. The table gives the
medians over N rounds (default 3) of each count's time and of its time over its round's one
thread. Other work on the machine slows the runs on many threads first.
"""

import argparse
import os
import statistics
import sys
import time
import zlib
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))
import zykio  # noqa: E402

MIB = 1 << 20


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def timed_with_processor(run):
    """(wall time, this process's processor time) of a run."""
    start, processor = time.perf_counter(), time.process_time()
    run()
    return time.perf_counter() - start, time.process_time() - processor


def thread_counts(listed, cores):
    if listed:
        return [int(t) for t in listed.split(",")]
    return sorted({t for t in (1, 2, 4, 8) if t < cores} | {1, cores})


def read_through(seq, threads, frames_ahead=None):
    with seq.read_ahead(threads=threads, frames_ahead=frames_ahead) as frames:
        for _ in frames:
            pass


def floor(seq):
    """zlib.decompress + frombuffer of every frame's body, the bodies read beforehand one at
    a time (outside the time)."""
    took = 0.0
    for frame in seq:
        path = seq.path(frame)
        with zykio.open(path) as f:
            dtype, body_offset = f.dtype, f.body_offset
        body = Path(path).read_bytes()[body_offset:]
        took += timed(lambda: np.frombuffer(zlib.decompress(body), dtype))
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pattern")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", help="thread counts to time, e.g. 1,2,4,8,15")
    parser.add_argument("--frames-ahead", type=int, help="the read-ahead window (default 2 T)")
    args = parser.parse_args()

    seq = zykio.sequence(args.pattern)
    cores = zykio._writer.usable_cores()
    counts = thread_counts(args.threads, cores)
    print("Machine: %d cores (%d usable), load %.1f; NumPy %s, zlib %s, Python %s"
          % (os.cpu_count(), cores, os.getloadavg()[0], np.__version__,
             zlib.ZLIB_RUNTIME_VERSION, sys.version.split()[0]))
    compressed = sum(os.path.getsize(seq.path(frame)) for frame in seq)
    with zykio.open(seq.path(seq.frames[0])) as f:
        count, size = f.count, f.dtype.itemsize
    print("Sequence: %s, %d frames (the first %d records of %d bytes), %.0f MiB on disk"
          % (args.pattern, len(seq), count, size, compressed / MIB))
    print()

    read_through(seq, cores)  # into the page cache
    one = timed(lambda: read_through(seq, 1))
    bottom = floor(seq)
    print("read     1 thread %7.3f s   zlib.decompress + frombuffer %7.3f s   ratio %.3f"
          % (one, bottom, one / bottom))
    print()

    times = {threads: [] for threads in counts}
    ratios = {threads: [] for threads in counts}
    work = {threads: [] for threads in counts}
    loads = []
    for _ in range(args.repeat):
        loads.append(os.getloadavg()[0])
        for threads in counts:
            single, single_work = timed_with_processor(lambda: read_through(seq, 1))
            took, took_work = timed_with_processor(
                lambda: read_through(seq, threads, args.frames_ahead))
            times[threads].append(took)
            ratios[threads].append(took / single)
            work[threads].append(took_work / single_work)
        loads.append(os.getloadavg()[0])
    print("Threads: %d rounds, frames ahead %s, load average (1 min) %.1f to %.1f during them"
          % (args.repeat, args.frames_ahead or "2 x threads", min(loads), max(loads)))
    print("threads  time s   vs 1 thread  speed-up  efficiency  processor time vs 1 thread")
    for threads in counts:
        ratio = statistics.median(ratios[threads])
        print("%7d  %6.3f   %10.3fx  %8.2f  %9.0f %%  %25.2fx"
              % (threads, statistics.median(times[threads]), ratio, 1 / ratio,
                 100 / ratio / threads, statistics.median(work[threads])))


if __name__ == "__main__":
    main()
