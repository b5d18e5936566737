"""Temporal Particles To Pathlines by ID: one line per particle through its positions."""

import numpy as np

from conftest import as_numpy, fetch, points_of, positions, write_frame

# Each frame lists the particles in another order: only ID can follow them.
ORDERS = {1: [5, 8, 2, 11], 2: [2, 11, 5, 8], 3: [8, 5, 11, 2]}


def test_one_line_per_id_through_each_frame(pv, tmp_path):
    for frame, ids in ORDERS.items():
        write_frame(tmp_path / ("p.%04d.zyk" % frame), frame, ids)
    reader = pv.OpenDataFile([str(tmp_path / ("p.%04d.zyk" % f)) for f in ORDERS])
    lines = pv.TemporalParticlesToPathlines(Input=reader, IdChannelArray="ID", MaskPoints=1,
                                            MaxTrackLength=10, MaxStepDistance=[100, 100, 100])
    for time in reader.TimestepValues:  # the filter builds its lines frame after frame
        data = fetch(lines, time)
    assert data.GetNumberOfLines() == len(ORDERS[1])
    points = points_of(data)
    ids = as_numpy(data.GetPointData().GetArray("ID"))
    cells = data.GetLines()
    offsets = as_numpy(cells.GetOffsetsArray())
    connectivity = as_numpy(cells.GetConnectivityArray())
    seen = set()
    for line in range(data.GetNumberOfLines()):
        members = connectivity[offsets[line]:offsets[line + 1]]
        line_ids = set(ids[members].tolist())
        assert len(line_ids) == 1, line_ids
        particle = line_ids.pop()
        seen.add(particle)
        expected = np.concatenate([positions(f, [particle]) for f in ORDERS])
        assert np.array_equal(points[members], expected), particle
    assert seen == set(ORDERS[1])
