"""Times the Python package against its floors, and measures its peak memory.

    /usr/bin/python3 bench/python/zykio_bench.py FILE.zyk [--repeat N]

FILE is any closed ZYK file, e.g. a 10^7-particle export:
    build/release/bin/zykhost --fountain 10000000 ZYKExporter /tmp/f.zyk nParticle1

Prints, with the machine's core count:
  - zykio.read(FILE) against zlib.decompress of the same body (already in memory) plus
    numpy.frombuffer: the floor for pure Python;
  - zykio.write of the result (a structured array, and the same fields as a mapping of
    separate arrays) against one zlib.compress call on the same records;
  - the peak memory growth of read() beyond its result, of a pass of blocks(65536) and of
    write() beyond the arrays it writes, each measured in a fresh interpreter (peak resident
    size less the size before).
Timings are the best of N runs (default 3).
"""

import argparse
import os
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
    if mode == "write":
        records = zykio.read(path)
        fields = {name: np.ascontiguousarray(records[name]) for name in records.dtype.names}
        del records
        with open("/proc/self/clear_refs", "w") as clear:
            clear.write("5")  # starts VmHWM again from the present size
        before = status_bytes("VmRSS")
        with tempfile.TemporaryDirectory() as scratch:
            zykio.write(Path(scratch) / "out.zyk", fields)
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--probe", help=argparse.SUPPRESS)
    args, rest = parser.parse_known_args()
    if args.probe:
        memory_probe(args.probe, rest[0] if rest else args.file)
        return

    path = Path(args.file)
    with zykio.open(path) as f:
        count, dtype, body_offset = f.count, f.dtype, f.body_offset
    body = path.read_bytes()[body_offset:]
    print("Machine: %d cores; NumPy %s, zlib %s, Python %s"
          % (os.cpu_count(), np.__version__, zlib.ZLIB_RUNTIME_VERSION, sys.version.split()[0]))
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
    print("write    from separate arrays %6.3f s   ratio %.3f   (same file as the input: %s)"
          % (write_fields, write_fields / compress, "yes" if same else "no"))
    records = raw = fields = None  # frees them before the memory probes

    grown, kept = probe("read", path)
    print()
    print("memory   read: peak growth %.1f MiB = result %.1f MiB + %.1f MiB"
          % (grown / MIB, kept / MIB, (grown - kept) / MIB))
    grown, _ = probe("blocks", path)
    print("memory   blocks(65536): peak growth %.1f MiB" % (grown / MIB))
    grown, _ = probe("write", path)
    print("memory   write from separate arrays: peak growth %.1f MiB beyond them" % (grown / MIB))


if __name__ == "__main__":
    main()
