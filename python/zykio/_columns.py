"""Reading chosen channels: each one as an array of its own (columns), or the chosen fields
alone as a packed structured array, without building the records of the whole file.

The body is read as read() reads it, through the same Reader, but in blocks of at most
`block_bytes` of records; each block's fields are copied into the result and the block is
dropped. Memory is the result plus a block or two, whatever the file's size and however many
channels it holds. The end of the body is checked as read() checks it, with the same errors.

A column is C-contiguous and owns its data: shape (N,) for a channel of arity 1, (N, arity)
for any other arity, arity 0 included ((N, 0): no values, but the count survives, as in the
sub-array field of length 0 that read() gives).
"""

import numpy as np

from . import _format, _types
from ._format import ZykError


def element_dtype(channel):
    """The NumPy type of one element of a channel, in the file's byte order."""
    return _types.DTYPES[_types.NAMES.index(channel.type)]


def _shape(channel, count):
    return (count,) if channel.arity == 1 else (count, channel.arity)


def chosen_channels(reader, names):
    """The reader's channels named in `names`, in that order (all, in table order, for None).

    A name that the file does not hold is a ZykError naming the file and the channel; a name
    given twice, or anything but a list of names, is refused before the body is read.
    """
    if names is None:
        return list(reader.channels)
    if isinstance(names, (str, bytes)):
        raise TypeError("channels: a list of channel names, not the one name %r" % (names,))
    by_name = {channel.name: channel for channel in reader.channels}
    chosen = []
    for name in names:
        if not isinstance(name, str):
            raise TypeError("channels: %r is not a channel name (a str)" % (name,))
        if name not in by_name:
            raise ZykError(reader.name, "no channel " + _format.quoted(_format.name_bytes(name)))
        if by_name[name] in chosen:
            raise ValueError("%s: channel %s is asked for twice"
                             % (reader.name, _format.quoted(_format.name_bytes(name))))
        chosen.append(by_name[name])
    return chosen


def packed_dtype(channels):
    """The structured type of the chosen fields alone, packed in the order given."""
    moved, offset = [], 0
    for channel in channels:
        moved.append(channel._replace(offset=offset))
        offset += element_dtype(channel).itemsize * channel.arity
    return _format.record_dtype(moved)


def read_chosen(reader, names, columns, block_bytes):
    """The rest of the reader's records, the channels `names` only (all for None): a dict of
    name -> column when `columns`, else a packed structured array of those fields."""
    chosen = chosen_channels(reader, names)
    return reader._read_rest(lambda left: _gather(reader, chosen, columns, left, block_bytes))


def _gather(reader, chosen, columns, left, block_bytes):
    size = reader.record_size
    if size > 0 and left > reader._most_records():
        # A damaged count: the body cannot hold so many records. Reading through what it
        # holds ends in the error that read() gives there, and nothing is allocated.
        reader.skip(left)
        left = 0  # not reached: only a closed file's count can be so wrong, and skip raised

    if columns:
        result = {c.name: np.empty(_shape(c, left), element_dtype(c)) for c in chosen}
        targets = result
        empty = all(array.nbytes == 0 for array in result.values())
    else:
        result = np.empty(left, packed_dtype(chosen))
        targets = {c.name: result[c.name] for c in chosen}
        empty = result.dtype.itemsize == 0

    if empty or size == 0:
        done = reader.skip(left)  # nothing to copy; the body is still read and checked
    else:
        per_block = max(block_bytes // size, 1)
        done = 0
        while done < left:
            block = reader.read(min(per_block, left - done))
            if len(block) == 0:
                break
            for name, target in targets.items():
                target[done:done + len(block)] = block[name]
            done += len(block)
            block = None  # dropped before the next one is made

    if done == left:
        return result
    # Fewer records than counted (an unclosed file cut shorter since it was counted).
    if columns:
        return {name: np.ascontiguousarray(array[:done]) for name, array in result.items()}
    return result[:done].copy()
