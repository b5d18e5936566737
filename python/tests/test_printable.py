"""Names in messages: the package's escaping against the table of cases that the C++ rule
is tested against too (common/tests/printable_cases.tsv)."""

from pathlib import Path

import pytest

from zykio import _format, _printable

CASES = Path(__file__).resolve().parents[2] / "common" / "tests" / "printable_cases.tsv"


def read_cases():
    cases = []
    for line in CASES.read_text(encoding="utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        hex_bytes, shown = line.split("\t")
        cases.append((bytes.fromhex(hex_bytes), shown))
    return cases


@pytest.mark.parametrize("data, shown", read_cases())
def test_the_table_of_cases(data, shown):
    assert _printable.printable(data) == shown


def test_the_table_was_read():
    assert len(read_cases()) >= 20


def test_quoted_is_the_rule_in_double_quotes():
    assert _format.quoted(b"caf\xc3\xa9\n\x80") == '"café\\n\\x80"'
