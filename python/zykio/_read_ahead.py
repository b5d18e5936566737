"""Reading a list of frames on worker threads, ahead of the one the caller takes.

    with ReadAhead(paths, zykio.read, threads=4, frames_ahead=8) as frames:
        for path, records in frames:
            ...

ReadAhead(items, read) calls read(item) for each item on `threads` worker threads and yields
(item, result) in the items' order. At most `frames_ahead` items are being read or held
unclaimed at any time (the one last yielded is the caller's and does not count), so memory
stays that many results whatever the list's length. A read's exception is raised when its
item's turn comes, after every earlier item was yielded; the read-ahead then stops. close()
(or leaving the `with` block, or dropping the iterator) stops the workers: reads not started
are dropped, the ones under way finished, and no worker thread is left running.

The threads run at once where read() releases the interpreter lock, as CPython's zlib and
file reads do. The Blender add-on plays a sequence back through this class.
"""

import collections
import concurrent.futures
import operator

from ._writer import _workers

THREAD_NAME = "zykio-read-ahead"  # the workers' name prefix, as threading.enumerate shows it


def frames_ahead_of(frames_ahead, threads, name):
    """The read-ahead window for `frames_ahead`: None is two frames per thread (a worker can
    start its next frame while a slow one before it holds the caller up), else a whole
    number of at least 1; a bool is refused."""
    if frames_ahead is None:
        return 2 * threads
    try:
        if isinstance(frames_ahead, bool):
            raise TypeError
        frames_ahead = operator.index(frames_ahead)
    except TypeError:
        raise TypeError("%s: frames_ahead is a whole number, not %r"
                        % (name, frames_ahead)) from None
    if frames_ahead < 1:
        raise ValueError("%s: frames_ahead is 1 or more, not %d" % (name, frames_ahead))
    return frames_ahead


class ReadAhead:
    """An iterator of (item, read(item)) in order, read on worker threads (see the module).

    threads: 1 or more, 0 for every core, at most the cores the process may run on (as the
    writer takes it); frames_ahead: the most items read or held ahead of the caller (None:
    twice the threads); name: what the messages for bad arguments start with.
    """

    def __init__(self, items, read, threads=1, frames_ahead=None, name="read_ahead"):
        threads = _workers(threads, name)
        self._window = frames_ahead_of(frames_ahead, threads, name)
        self._items = iter(list(items))
        self._read = read
        self._pending = collections.deque()  # (item, future), in order
        self._closed = False
        # More threads than the window holds would never all be busy.
        self._pool = concurrent.futures.ThreadPoolExecutor(min(threads, self._window),
                                                           thread_name_prefix=THREAD_NAME)
        self._fill()

    def _fill(self):
        while len(self._pending) < self._window:
            item = next(self._items, _END)
            if item is _END:
                return
            self._pending.append((item, self._pool.submit(self._read, item)))

    def __iter__(self):
        return self

    def __next__(self):
        if self._closed or not self._pending:
            self.close()
            raise StopIteration
        item, future = self._pending.popleft()
        try:
            result = future.result()
        except BaseException:
            self.close()
            raise
        self._fill()
        return item, result

    def close(self):
        """Stops the workers: drops the reads not started, waits for those under way."""
        if self._closed:
            return
        self._closed = True
        for _, future in self._pending:
            future.cancel()
        self._pending.clear()
        self._pool.shutdown(wait=True)

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()

    def __del__(self):
        # Dropped without close(): an iterator left half-way must not leave threads behind.
        if hasattr(self, "_pool"):
            self.close()


_END = object()
