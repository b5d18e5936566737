"""The ParaView plug-in's tests, run by pvpython -m pytest (CMakeLists.txt beside this file):
ZYK_PARAVIEW_PLUGIN is the built plug-in, PYTHONPATH holds python/ (zykio)."""

import os

import numpy as np
import pytest

import zykio


@pytest.fixture(scope="session")
def pv():
    """paraview.simple with the plug-in loaded."""
    from paraview import simple

    # The new proxies (ZYKReader) go into paraview.simple, as they do for a script.
    simple.LoadPlugin(os.environ["ZYK_PARAVIEW_PLUGIN"], remote=False, ns=vars(simple))
    return simple


def fetch(source, time=None):
    """The reader's output (a vtkPolyData) at `time`."""
    from paraview import servermanager

    source.UpdatePipeline(time) if time is not None else source.UpdatePipeline()
    return servermanager.Fetch(source)


def error_texts(vtk_object):
    """The list that the texts of vtk_object's errors go into, from now on (they are then
    not printed)."""
    from vtkmodules.util.misc import calldata_type
    from vtkmodules.util.vtkConstants import VTK_STRING

    texts = []

    @calldata_type(VTK_STRING)
    def on_error(caller, event, text):
        texts.append(text)

    vtk_object.AddObserver("ErrorEvent", on_error)
    return texts


def as_numpy(array):
    from paraview.vtk.util.numpy_support import vtk_to_numpy

    return vtk_to_numpy(array)


def points_of(data):
    return as_numpy(data.GetPoints().GetData())


def positions(frame, ids):
    """Positions of a small moving fixture: particle `id` at frame f."""
    ids = np.asarray(ids, dtype=np.float32)
    return np.stack([ids + frame, ids * 2 - frame, np.full_like(ids, frame * 0.5)], axis=1)


def write_frame(path, frame, ids):
    zykio.write(str(path), {"Position": positions(frame, ids),
                            "ID": (np.asarray(ids, dtype=np.uint16), "uint16")})
