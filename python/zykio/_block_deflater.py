"""One zlib stream compressed by several threads: blocks of the input, each deflated alone.

Each block of BLOCK_BYTES is a raw deflate stream primed with the previous block's last
32 KiB (the window, through zdict), so it compresses almost as well as one stream does. A
block ends with a sync flush, which leaves it on a byte boundary, the last with Z_FINISH;
joined between the zlib header and the Adler-32 of the whole input they make one standard
zlib stream. CPython's zlib releases the GIL while it compresses, so the blocks compress
at once on a ThreadPoolExecutor. At most two blocks per worker are in flight: memory stays
a few blocks per thread whatever the input's size.
"""

import collections
import concurrent.futures
import zlib

BLOCK_BYTES = 1 << 18  # input bytes per block; tests make it small to get many blocks
WINDOW_BYTES = 1 << 15  # what deflate may refer back to: the next block's dictionary


def zlib_header(level, memory_level, strategy):
    """The two bytes a zlib stream of these settings starts with."""
    return zlib.compressobj(level, zlib.DEFLATED, 15, memory_level, strategy).flush()[:2]


def deflate_block(settings, dictionary, data, mode):
    """One block as raw deflate, primed with `dictionary`, ended by a flush of `mode`."""
    level, memory_level, strategy = settings
    if dictionary:
        deflater = zlib.compressobj(level, zlib.DEFLATED, -15, memory_level, strategy,
                                    zdict=dictionary)
    else:
        deflater = zlib.compressobj(level, zlib.DEFLATED, -15, memory_level, strategy)
    return deflater.compress(data) + deflater.flush(mode)


class BlockDeflater:
    """compress() and flush() as a zlib compressobj has them, on `workers` threads.

    Each hands the compressed blocks that are ready, in order, to `output` (a file's write)
    as they come, so that no more than one block waits to be written, and returns b"".
    The first block that failed raises its error from the call that reaches it; after that
    the deflater is of no further use (end() it).
    """

    def __init__(self, workers, level, memory_level, strategy, output):
        self._output = output
        self._settings = (level, memory_level, strategy)
        self._header = zlib_header(level, memory_level, strategy)
        self._pool = concurrent.futures.ThreadPoolExecutor(workers, "zykio-deflate")
        self._in_flight = collections.deque()
        self._most_in_flight = 2 * workers
        self._block = bytearray()
        self._dictionary = b""
        self._checksum = zlib.adler32(b"")

    def compress(self, data):
        """Takes `data` (any bytes-like object; copied) and outputs what is ready."""
        view = memoryview(data).cast("B")
        start = 0
        while start < len(view):
            if len(self._block) == BLOCK_BYTES:
                # Only now, with more input to come, is the full block known not to be last.
                self._submit(zlib.Z_SYNC_FLUSH)
            take = min(BLOCK_BYTES - len(self._block), len(view) - start)
            self._block += view[start:start + take]
            start += take
        self._collect(wait=False)
        return b""

    def flush(self, mode=zlib.Z_FINISH):
        """Compresses what is left and outputs every block still unwritten. Z_FINISH ends
        the stream with the checksum; Z_SYNC_FLUSH leaves it open, everything so far
        readable."""
        self._submit(mode)
        self._collect(wait=True)
        if mode == zlib.Z_FINISH:
            self._output(self._checksum.to_bytes(4, "big"))
        return b""

    def end(self):
        """Stops the workers; blocks not yet started are dropped."""
        self._pool.shutdown(wait=True, cancel_futures=True)
        self._in_flight.clear()

    def _submit(self, mode):
        block, self._block = self._block, bytearray()
        self._checksum = zlib.adler32(block, self._checksum)
        self._in_flight.append(self._pool.submit(deflate_block, self._settings,
                                                 self._dictionary, block, mode))
        self._dictionary = self._window_after(block)
        while len(self._in_flight) > self._most_in_flight:
            self._output_oldest()

    def _window_after(self, block):
        if len(block) >= WINDOW_BYTES:
            return bytes(block[-WINDOW_BYTES:])
        return (self._dictionary + block)[-WINDOW_BYTES:]  # a short block, as a flush leaves

    def _collect(self, wait):
        while self._in_flight and (wait or self._in_flight[0].done()):
            self._output_oldest()

    def _output_oldest(self):
        compressed = self._in_flight[0].result()
        self._in_flight.popleft()
        if self._header:
            self._output(self._header)
            self._header = b""
        self._output(compressed)
