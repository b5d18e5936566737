"""Spacing the read-ahead's reads evenly in time, so that its frames come one by one.

A worker starts the next frame's read when the handler takes a frame. When the handler is
faster than the reads, it waits at every frame and the starts follow its takes: reads
started together (as the first ones are) end together, and the ones they free start
together again. The frames then come in bursts, the handler shows a burst quickly and waits
for the next one at one frame change for the time of a whole read. Starting the reads in
turn, each at least a read's time divided by the workers after the one before, makes the
frames come about that long apart, which is as often as the workers can read them: the wait
is shared out over the frame changes.
"""

import collections
import threading
import time


class Stopped(Exception):
    """A read left undone: its read-ahead stopped while it waited for its turn."""


class ReadPacing:
    """Runs reads on `threads` workers in turns: each read starts at least the spacing after
    the one before, the spacing being the shortest of the last `threads` reads' times
    divided by `threads` (none before a read has ended). The shortest, not a mean: the first
    reads, all started at once, take far longer than the later ones."""

    def __init__(self, threads):
        self._threads = threads
        self._turns = threading.Condition()
        self._issued = 0  # turns handed out
        self._serving = 0  # the turn that starts next
        self._last_start = 0.0  # time.monotonic() of the last read's start
        self._recent = collections.deque(maxlen=threads)  # the last reads' times
        self._stopped = False

    def spacing(self):
        with self._turns:
            return self._spacing()

    def _spacing(self):
        return min(self._recent) / self._threads if self._recent else 0.0

    def _wait_turn(self):
        with self._turns:
            turn = self._issued
            self._issued += 1
            while True:
                if self._stopped:
                    raise Stopped
                now = time.monotonic()
                if turn == self._serving:
                    due = self._last_start + self._spacing()
                    if now >= due:
                        break
                    # Woken early by a read that ends (the spacing changes) or by stop().
                    self._turns.wait(due - now)
                else:
                    self._turns.wait()
            self._serving += 1
            self._last_start = now
            self._turns.notify_all()

    def run(self, read, *arguments):
        """read(*arguments) when its turn comes; Stopped when stop() came first."""
        self._wait_turn()
        began = time.monotonic()
        result = read(*arguments)
        with self._turns:
            self._recent.append(time.monotonic() - began)
            self._turns.notify_all()
        return result

    def stop(self):
        """Reads waiting for their turn start no more (they raise Stopped at once)."""
        with self._turns:
            self._stopped = True
            self._turns.notify_all()
