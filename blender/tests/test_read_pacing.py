"""The read-ahead's reads start in turns, spaced by a read's time over the workers, so that
frames read together do not come in a burst; a read still waiting for its turn when the
read-ahead stops is never made."""

import concurrent.futures
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import support  # noqa: E402,F401  (installs the add-on)
from zyk_import.read_pacing import ReadPacing, Stopped  # noqa: E402

SLACK = 0.005  # the clocks' and the waits' rounding


class Pacing(unittest.TestCase):
    def run_reads(self, pacing, threads, frames, seconds):
        """Runs reads of `seconds` each through `pacing` on `threads` workers; returns each
        frame's start time, in the order the reads started."""
        started = []
        lock = threading.Lock()

        def read(frame):
            with lock:
                started.append((time.monotonic(), frame))
            time.sleep(seconds)
            return frame

        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            futures = [pool.submit(pacing.run, read, frame) for frame in range(frames)]
            self.assertEqual([future.result() for future in futures], list(range(frames)))
        return started

    def test_reads_start_in_order_a_read_over_the_workers_apart(self):
        threads, seconds = 4, 0.2
        started = self.run_reads(ReadPacing(threads), threads, 12, seconds)
        self.assertEqual([frame for _, frame in started], list(range(12)))
        times = [when for when, _ in started]
        # The first ones start together (no read has ended yet to give a spacing); every
        # read started after the first ended is at least 0.2 / 4 s after the one before.
        first_end = times[0] + seconds
        self.assertLess(times[1] - times[0], seconds / threads)
        later = [(before, after) for before, after in zip(times, times[1:])
                 if after >= first_end]
        self.assertGreaterEqual(len(later), 6)
        for before, after in later:
            self.assertGreaterEqual(after - before, seconds / threads - SLACK)

    def test_the_spacing_follows_the_shortest_recent_read(self):
        pacing = ReadPacing(2)
        self.assertEqual(pacing.spacing(), 0.0)
        for seconds in (0.3, 0.1):
            pacing.run(time.sleep, seconds)
        self.assertGreaterEqual(pacing.spacing(), 0.1 / 2)
        self.assertLess(pacing.spacing(), 0.3 / 2)

    def test_a_read_waiting_for_its_turn_when_stopped_is_not_made(self):
        pacing = ReadPacing(4)
        pacing.run(time.sleep, 1.2)  # the spacing is now 0.3 s
        made = []

        def slow(name):
            made.append(name)
            time.sleep(1.2)

        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            first = pool.submit(pacing.run, slow, "first")
            while not made:
                time.sleep(0.01)
            waiting = pool.submit(pacing.run, slow, "second")  # its turn: 0.3 s after first's
            time.sleep(0.05)
            stopped = time.monotonic()
            pacing.stop()
            with self.assertRaises(Stopped):
                waiting.result()
            self.assertLess(time.monotonic() - stopped, 0.2, "it stops without its wait")
            first.result()  # a read under way is finished
        self.assertEqual(made, ["first"])
        with self.assertRaises(Stopped):
            pacing.run(slow, "after")
        self.assertEqual(made, ["first"])

support.run(globals())
