"""The default view draws the particles (vertex cells), and Color with Map Scalars off draws
the fixture's own colours where they are."""

import numpy as np
import pytest

import zykio
from conftest import as_numpy

# Four squares of particles in the XY plane, each of one colour: ParaView's default camera
# looks down -Z with Y up, so (-1, -1) is at the bottom left.
SQUARES = {(-1, -1): (1, 0, 0), (1, -1): (0, 1, 0), (-1, 1): (0, 0, 1), (1, 1): (1, 1, 0)}
SIZE = 300


def screenshot(pv, view, path):
    from paraview.vtk.vtkIOImage import vtkPNGReader

    pv.SaveScreenshot(str(path), view, ImageResolution=[SIZE, SIZE],
                      OverrideColorPalette="BlackBackground")
    reader = vtkPNGReader()
    reader.SetFileName(str(path))
    reader.Update()
    image = reader.GetOutput()
    pixels = as_numpy(image.GetPointData().GetScalars())[:, :3]
    return pixels.reshape(SIZE, SIZE, 3)[::-1]  # row 0 at the top


@pytest.fixture()
def squares(tmp_path):
    grid = np.stack(np.meshgrid(np.linspace(-0.3, 0.3, 25), np.linspace(-0.3, 0.3, 25)),
                    axis=-1).reshape(-1, 2)
    positions, colours = [], []
    for (x, y), colour in SQUARES.items():
        positions.append(np.column_stack([grid[:, 0] + x, grid[:, 1] + y, np.zeros(len(grid))]))
        colours.append(np.tile(np.array(colour, dtype=np.float32), (len(grid), 1)))
    path = tmp_path / "squares.zyk"
    zykio.write(str(path), {"Position": np.concatenate(positions).astype(np.float32),
                            "Color": (np.concatenate(colours), "float16")})
    return path


def test_default_view_and_colours_where_they_belong(pv, squares, tmp_path):
    reader = pv.OpenDataFile(str(squares))
    view = pv.CreateView("RenderView")
    display = pv.Show(reader, view)
    view.ResetCamera()
    pixels = screenshot(pv, view, tmp_path / "default.png")
    drawn = pixels.max(axis=2) > 40  # the background is black
    assert drawn.mean() > 0.05, "the default view draws next to nothing"

    display.MapScalars = 0
    pixels = screenshot(pv, view, tmp_path / "colours.png")
    half = SIZE // 2
    quarters = {(-1, 1): pixels[:half, :half], (1, 1): pixels[:half, half:],
                (-1, -1): pixels[half:, :half], (1, -1): pixels[half:, half:]}
    for corner, quarter in quarters.items():
        lit = quarter[quarter.max(axis=2) > 40]
        assert len(lit) > 0.1 * half * half, corner
        # Lit pixels keep the colour's hue (shading may darken them).
        colour = np.array(SQUARES[corner], dtype=float)
        mean = lit.mean(axis=0) / 255
        assert np.abs(mean / mean.max() - colour).max() < 0.1, (corner, mean)
