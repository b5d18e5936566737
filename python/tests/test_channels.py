"""The package's well-known channels, colour rule and direction rule are the tools': the
C++ table, printed by zyk_test_channels, row for row, and both rules on every type and
arity."""

import json

from conftest import Program
from zykio import TYPES, _channels


def test_the_table_and_the_rules_are_the_tools():
    cpp = json.loads(Program("zyk_test_channels").run(check=True).stdout)
    python_rows = [dict(row._asdict(), ply=list(row.ply),
                        ply_also=[list(spelling) for spelling in row.ply_also])
                   for row in _channels.WELL_KNOWN]
    assert cpp["channels"] == python_rows
    for name, by_type in cpp["colour_full"].items():
        assert sorted(by_type) == sorted(TYPES)
        for type_name, fulls in by_type.items():
            assert fulls == [_channels.colour_full(name, type_name, arity)
                             for arity in range(6)], (name, type_name)
    assert cpp["turning"] == {name: _channels.turning(name) for name in cpp["turning"]}
    # The rule as written, so that a change made the same way on both sides shows too.
    assert cpp["colour_full"]["Color"]["uint16"] == [0, 0, 0, 65535, 65535, 0]
    assert cpp["colour_full"]["Colour"]["float32"] == [0] * 6


def test_a_direction_turns_under_any_of_its_names():
    cases = {"Position": "scaled", "position": "scaled", "P": "scaled",
             "Velocity": "scaled", "velocity": "scaled", "v": "scaled",
             "Normal": "unit", "normal": "unit", "N": "unit",
             "vx": None, "Color": None, "Cd": None, "id": None, "Other": None, "": None}
    assert {name: _channels.turning_under_any_name(name) for name in cases} == cases
