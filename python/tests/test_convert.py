"""Conversions at their edges, and the compatibility rule that write() applies."""

import itertools
import math

import numpy as np
import pytest

import zykio
from zykio import _types

HALF_CASES = [  # (float32 value, float16 bits)
    (1.0, 0x3C00), (0.1, 0x2E66), (-0.0, 0x8000), (65504.0, 0x7BFF), (65519.0, 0x7BFF),
    (65520.0, 0x7C00), (70000.0, 0x7C00), (-65520.0, 0xFC00), (math.inf, 0x7C00),
    (2049.0, 0x6800), (2051.0, 0x6802), (1e-8, 0x0000), (2.0**-24, 0x0001),
    (2.0**-25, 0x0000), (3 * 2.0**-25, 0x0002), (2.0**-14 - 2.0**-25, 0x0400),
]


@pytest.mark.parametrize("value, expected", HALF_CASES)
def test_floats_round_to_the_nearest_even_half(value, expected):
    for source in (np.float32, np.float64):
        bits = zykio.convert(np.array([value], source), "float16").view(np.uint16)[0]
        assert bits == expected, (source, value)


@pytest.mark.parametrize("values, source, expected", [
    ([1 + 2.0**-11 + 2.0**-30], np.float64, [0x3C00]),  # float32 first, then a tie: even
    ([2049, 65519, 65520, 65535], np.uint16, [0x6800, 0x7BFF, 0x7C00, 0x7C00]),
    ([-2049, 32767], np.int16, [0xE800, 0x7800]),
])
def test_values_go_to_half_through_float32(values, source, expected):
    bits = zykio.convert(np.array(values, source), "float16").view(np.uint16)
    assert bits.tolist() == expected


def test_half_keeps_nan_and_copies_halves_bit_for_bit():
    assert np.isnan(zykio.convert(np.array([math.nan], np.float32), "float16")[0])
    every_half = np.arange(1 << 16, dtype=np.uint16).view(np.float16)
    assert zykio.convert(every_half, "float16").view(np.uint16).tolist() == list(range(1 << 16))


@pytest.mark.parametrize("source", [np.float16, np.float32, np.float64])
@pytest.mark.parametrize("type_name, values, expected", [
    ("int32", [2.75, -2.75, 1e10, -1e10, math.nan, math.inf, -math.inf],
     [2, -2, 2147483647, -2147483648, 0, 2147483647, -2147483648]),
    ("uint16", [-1.0, 65535.9, 65536.0, 1e9, -0.5, math.nan], [0, 65535, 65535, 65535, 0, 0]),
    ("int8", [127.9, 128.0, -128.9, -129.0, math.nan], [127, 127, -128, -128, 0]),
    ("uint8", [255.5, 256.0, -math.inf, math.nan], [255, 255, 0, 0]),
    ("int16", [32767.5, 32768.0, -32768.5, -1e30], [32767, 32767, -32768, -32768]),
    ("uint32", [3.0e9, 4294967296.0, -3.0], [3000000000, 4294967295, 0]),
    ("int64", [9.3e18, -9.3e18, -0.9], [2**63 - 1, -2**63, 0]),
    ("uint64", [1.5 * 2**63, 2.0**64, math.inf], [13835058055282163712, 2**64 - 1, 2**64 - 1]),
])
def test_floats_into_integers_truncate_and_saturate(source, type_name, values, expected):
    with np.errstate(over="ignore"):
        array = np.array(values, np.float64).astype(source)
    result = zykio.convert(array, type_name)
    assert result.dtype == np.dtype(type_name).newbyteorder("<")
    # A float16 holds these values only roughly; its own value decides the expectation.
    if source is np.float16:
        expected = [convert_reference(float(v), type_name) for v in array]
    assert result.tolist() == expected


def convert_reference(value, type_name):
    info = np.iinfo(type_name)
    if math.isnan(value):
        return 0
    return int(min(max(math.trunc(value) if math.isfinite(value) else value, info.min),
                   info.max))


@pytest.mark.parametrize("values, source, type_name, expected", [
    ([40000, 65535], np.uint16, "int16", [-25536, -1]),
    ([300, 255], np.uint16, "uint8", [44, 255]),
    ([300], np.uint16, "int8", [44]),
    ([65535], np.uint16, "uint64", [65535]),
    ([-1, -32768], np.int16, "int64", [-1, -32768]),
    ([0.1], np.float64, "float32", [np.float32(0.1)]),
    ([16777217], np.int64, "float32", [16777216.0]),
])
def test_other_pairs(values, source, type_name, expected):
    assert zykio.convert(np.array(values, source), type_name).tolist() == expected


def test_convert_refuses_what_it_cannot_name():
    with pytest.raises(ValueError, match="Invalid data type 'float128'"):
        zykio.convert([1.0], "float128")
    with pytest.raises(TypeError, match="cannot convert elements of type bool"):
        zykio.convert([True], "uint8")


def test_the_type_table_and_the_rule_are_the_librarys(cpp_types):
    assert _types._TABLE == cpp_types.table
    assert zykio.TYPES == cpp_types.names
    for destination, source in itertools.product(range(_types.TYPE_COUNT), repeat=2):
        assert _types.is_compatible(destination, source) == cpp_types.is_compatible(
            _types.NAMES[destination], _types.NAMES[source]), (source, destination)


@pytest.mark.parametrize("source", zykio.TYPES)
def test_write_applies_the_compatibility_rule(tmp_path, cpp_types, source):
    values = np.array([0, 1, 2], dtype=source)
    for destination in zykio.TYPES:
        path = tmp_path / ("%s_%s.zyk" % (source, destination))
        if cpp_types.is_compatible(destination, source):
            zykio.write(path, {"V": (values, destination)})
            assert zykio.read(path)["V"].tolist() == [0, 1, 2]
        else:
            with pytest.raises(TypeError) as raised:
                zykio.write(path, {"V": (values, destination)})
            assert str(raised.value) == (
                '%s: Incompatible types for channel "V", cannot convert from type: "%s"to: "%s"'
                % (path, source, destination))
            assert not path.exists()
