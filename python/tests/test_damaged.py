"""Damaged files: the package and the C++ reader (zykinfo --check) give the same message."""

import struct
import tracemalloc
import zlib

import pytest

import zykio
from zyk_bytes import bomb, entries, header, records, unterminated, zyk_file

CHANNELS = [("Position", "float32", 3), ("ID", "uint16", 1)]  # 14-byte records
GOOD = records(CHANNELS, 5).tobytes()
BIG = records(CHANNELS, 3000).tobytes()
FILE = zyk_file(CHANNELS, 5, GOOD)
BODY = 68 + 2 * 44


def patched(offset, fmt, value, data=FILE):
    return data[:offset] + struct.pack(fmt, value) + data[offset + struct.calcsize(fmt):]


def with_count(count, body):
    return header(count, entries(CHANNELS)) + body


def preset_dictionary_stream():
    # A zlib header whose FDICT bit is set (CMF 0x78, FLG 0xBB: a multiple of 31), then the
    # dictionary's Adler-32 and a stream.
    return b"\x78\xbb" + struct.pack(">I", zlib.adler32(b"dict")) + zlib.compress(GOOD)[2:]


# (case, file bytes, allow_unclosed, problem; None where the text depends on zlib's
# progress, which both readers must then agree on).
CASES = [
    ("empty", b"", False, "truncated header (0 of 56 bytes)"),
    ("short header", FILE[:3], False, "truncated header (3 of 56 bytes)"),
    ("header cut after magic", FILE[:20], False, "truncated header (20 of 56 bytes)"),
    ("magic", b"\xc1" + FILE[1:], False, "not a ZYK file (bad magic number)"),
    ("short wrong magic", b"PK", False, "not a ZYK file (bad magic number)"),
    ("header length", patched(8, "<i", 57), False, "unsupported header length 57 (expected 56)"),
    ("signature", FILE[:12] + b"c" + FILE[13:], False, "not a ZYK file (bad signature)"),
    ("version", patched(44, "<i", 2), False, "unsupported version 2 (expected 1)"),
    ("unclosed", patched(48, "<q", -1), False, "file was not closed (particle count is -1)"),
    ("negative count", patched(48, "<q", -2), False, "bad particle count -2"),
    ("negative count allowed unclosed", patched(48, "<q", -7), True, "bad particle count -7"),
    ("prefix cut", FILE[:60], False, "truncated channel table (4 of 12 bytes of its prefix)"),
    ("reserved", patched(56, "<i", 5), False, "bad reserved field 5 (expected 4)"),
    ("channel count", patched(60, "<i", -1), False, "bad channel count -1"),
    ("entry length", patched(64, "<i", 40), False,
     "unsupported channel entry length 40 (expected 44)"),
    ("channel count beyond the file", patched(60, "<i", 65537), False,
     "truncated channel table (3 of 65537 entries)"),
    ("table cut", FILE[:68 + 44 + 10], False, "truncated channel table (1 of 2 entries)"),
    ("data type", patched(68 + 32, "<i", 11), False, 'channel "Position": bad data type 11'),
    ("arity", patched(68 + 36, "<i", -1), False, 'channel "Position": bad arity -1'),
    ("offset", patched(112 + 40, "<i", 13), False,
     'channel "ID": offset 13, expected 12 (channels must follow each other)'),
    ("duplicate", FILE[:112] + b"Position".ljust(32, b"\0") + FILE[144:], False,
     'duplicate channel "Position"'),
    ("odd name quoted", patched(112 + 32, "<i", -3, FILE[:112] + b"\xc3\x01 \x7f~" + FILE[117:]),
     False, 'channel "\\xC3\\x01 \\x7F~": bad data type -3'),
    ("long name", patched(112 + 32, "<i", 12, FILE[:112] + b"N" * 32 + FILE[144:]), False,
     'channel "%s": bad data type 12' % ("N" * 32)),
    ("long record moves the next channel", patched(68 + 36, "<i", 300000), False,
     'channel "ID": offset 12, expected 1200000 (channels must follow each other)'),
    ("record longer than the body could be",
     header(1, [(b"Big", 5, 2**31 - 1, 0)]) + zlib.compress(GOOD), False,
     "body holds 0 records and 70 bytes, header says 1"),
    ("long records, fewer than promised",
     header(2, entries([("Long", "float32", 300000)])) + zlib.compress(bytes(1200000)), False,
     "body holds 1 records, header says 2"),
    ("count overflow", patched(48, "<q", 2**62), False,
     "particle count 4611686018427387904 is too large for records of 14 bytes"),
    ("no body", FILE[:BODY], False, "no compressed body"),
    ("fewer records", patched(48, "<q", 6), False, "body holds 5 records, header says 6"),
    ("more records", patched(48, "<q", 4), False,
     "body holds more than 4 records, header says 4"),
    ("no records expected", patched(48, "<q", 0), False,
     "body holds more than 0 records, header says 0"),
    ("bomb", with_count(5, bomb(GOOD, 1024)), False,
     "body holds more than 5 records, header says 5"),
    ("part record", with_count(6, zlib.compress(GOOD + b"abc")), False,
     "body holds 5 records and 3 bytes, header says 6"),
    ("huge count", patched(48, "<q", 10**15), False, "body holds 5 records, header says %d" % 10**15),
    ("body cut", zyk_file(CHANNELS, 3000, BIG)[:BODY + 20000], False, None),
    ("trailer cut", FILE[:-4], False,
     "truncated compressed body (no end of stream after the last record)"),
    ("unterminated beyond count", with_count(4, unterminated(GOOD)), False,
     "body holds more than 4 records, header says 4"),
    ("unterminated at count", with_count(5, unterminated(GOOD)), False,
     "truncated compressed body (no end of stream after the last record)"),
    ("unterminated short", with_count(9, unterminated(GOOD)), False,
     "truncated compressed body (5 of 9 records)"),
    ("checksum", FILE[:-1] + bytes([FILE[-1] ^ 1]), False,
     "corrupt compressed body: incorrect data check"),
    ("zlib header", FILE[:BODY] + b"\x79" + FILE[BODY + 1:], False,
     "corrupt compressed body: incorrect header check"),
    ("deflate block", FILE[:BODY + 2] + b"\xff" + FILE[BODY + 3:], False, None),
    ("preset dictionary", with_count(5, preset_dictionary_stream()), False,
     "corrupt compressed body: it asks for a preset dictionary"),
    ("trailing data", FILE + b"\0", False, "data after the end of the compressed body"),
    ("second stream", FILE + zlib.compress(b""), False,
     "data after the end of the compressed body"),
    ("zero-byte records with data",
     header(3, entries([("Empty", "float32", 0)])) + zlib.compress(b"x"), False,
     "body holds data, but records are 0 bytes long"),
    ("unclosed part record", with_count(-1, zlib.compress(GOOD + b"abc")), True,
     "body ends inside a record (3 of 14 bytes)"),
    ("unclosed trailing data", with_count(-1, zlib.compress(GOOD) + b"junk"), True,
     "data after the end of the compressed body"),
    ("unclosed zero-byte records with data",
     header(-1, entries([("Empty", "uint8", 0)])) + zlib.compress(b"x"), True,
     "body holds data, but records are 0 bytes long"),
    ("unclosed corrupt", with_count(-1, zlib.compress(GOOD)[:-1] + b"\0"), True,
     "corrupt compressed body: incorrect data check"),
]


def read_whole(path, allow_unclosed):
    zykio.read(path, allow_unclosed=allow_unclosed)


def read_blocks(path, allow_unclosed):
    with zykio.open(path, allow_unclosed=allow_unclosed) as f:
        for _ in f.blocks(2):
            pass


def skip_all(path, allow_unclosed):
    with zykio.open(path, allow_unclosed=allow_unclosed) as f:
        f.skip()


def read_columns(path, allow_unclosed):
    zykio.read(path, allow_unclosed=allow_unclosed, columns=True)


def read_no_channel(path, allow_unclosed):
    # No field to fill, yet the body is read and checked to its end.
    zykio.read(path, allow_unclosed=allow_unclosed, channels=[])


@pytest.mark.parametrize("reader", [read_whole, read_blocks, skip_all, read_columns,
                                    read_no_channel],
                         ids=["read", "blocks", "skip", "columns", "no channel"])
@pytest.mark.parametrize("case, data, allow_unclosed, problem", CASES,
                         ids=[case[0] for case in CASES])
def test_both_readers_give_the_same_message(tmp_path, zykinfo, reader, case, data,
                                            allow_unclosed, problem):
    path = tmp_path / "damaged.zyk"
    path.write_bytes(data)
    options = ["--unclosed"] if allow_unclosed else []
    checked = zykinfo.run("--check", *options, path)
    assert checked.returncode == 1, checked.stdout
    cpp_message = checked.stderr.decode()
    assert cpp_message.startswith("zykinfo: %s: " % path)

    with pytest.raises(zykio.ZykError) as raised:
        reader(path, allow_unclosed)
    assert "zykinfo: %s\n" % raised.value == cpp_message
    assert raised.value.file_name == str(path)
    if problem is not None:
        assert raised.value.problem == problem


def test_a_failed_reader_keeps_failing_with_its_message(tmp_path):
    path = tmp_path / "short.zyk"
    path.write_bytes(patched(48, "<q", 6))
    with zykio.open(path) as f:
        assert len(f.read(5)) == 5
        for _ in range(2):
            with pytest.raises(zykio.ZykError, match="body holds 5 records, header says 6"):
                f.read(1)


def test_a_missing_file_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        zykio.read(tmp_path / "missing.zyk")
    with pytest.raises(zykio.NotRegularFileError) as folder:  # no more an IsADirectoryError
        zykio.open(tmp_path)
    assert str(folder.value) == "%s: not a regular file" % tmp_path
    assert issubclass(zykio.ZykError, ValueError)


ACCESSES = {"read": lambda f: f.read(), "blocks": lambda f: list(f.blocks(2)),
            "skip": lambda f: f.skip(), "columns": lambda f: f.read_columns()}


@pytest.mark.parametrize("access", ACCESSES.values(), ids=ACCESSES.keys())
@pytest.mark.parametrize("data, problem", [
    (with_count(5, bomb(GOOD, 1024)), "body holds more than 5 records, header says 5"),
    (header(3, entries([("Empty", "float32", 0)])) + bomb(b"", 1024),
     "body holds data, but records are 0 bytes long"),
], ids=["records", "zero-byte records"])
def test_a_bomb_is_inflated_to_one_byte_past_the_promised_records(tmp_path, access, data,
                                                                   problem):
    # A body of 1 MiB that inflates to 1 GiB of zeros after the records; each MiB of zeros
    # takes about 1 KiB, the five records 82 bytes.
    path = tmp_path / "bomb.zyk"
    path.write_bytes(data)
    with zykio.open(path) as f:
        with pytest.raises(zykio.ZykError) as raised:
            access(f)
        assert raised.value.problem == problem
        assert f._body.total_in < 256


@pytest.mark.parametrize("access", [ACCESSES["read"], ACCESSES["blocks"], ACCESSES["columns"]],
                         ids=["read", "blocks", "columns"])
def test_a_record_longer_than_the_body_could_be_is_not_allocated(tmp_path, access):
    path = tmp_path / "long.zyk"
    path.write_bytes(header(1, [(b"Big", 10, 2**30, 0)]) + zlib.compress(GOOD))
    tracemalloc.start()
    try:
        with zykio.open(path) as f:
            assert f.dtype.itemsize == 2**30
            with pytest.raises(zykio.ZykError, match="body holds 0 records and 70 bytes"):
                access(f)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < 16 << 20
