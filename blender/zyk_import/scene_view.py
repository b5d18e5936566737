"""A first render that shows the import: a camera that sees every frame's points, and a
light when the scene has none.

The bounds come from the Position channel alone (and the radius channel when one is chosen)
of every file the import shows, so a sequence's camera sees all its frames. The camera keeps
its direction and moves (an orthographic one also zooms) until the bounds, a little larger,
fill the picture at the scene's resolution.
"""

import bpy
import numpy as np
from mathutils import Vector

from . import zykio

MARGIN = 1.1  # the bounds grow by this about their centre, so no point touches the edge
NEW_CAMERA_ROTATION = (1.1, 0.0, 0.8)  # from the front right, above: the factory camera's


def bounds(paths, convert, radius, radius_channel="", scale=1.0):
    """The (low, high) corners in Blender's axes of every finite position in the files
    `paths`, grown by the point radius (the largest of a radius channel times the scale);
    None when no file holds a finite position. convert(xyz (N, 3)) gives Blender's axes."""
    low, high, largest = None, None, 0.0
    channels = ["Position"] + ([radius_channel] if radius_channel else [])
    for path in paths:
        columns = zykio.read(path, columns=True, channels=channels)
        positions = columns["Position"]
        positions = positions[np.isfinite(positions).all(axis=1)]
        if len(positions) == 0:
            continue
        low = positions.min(axis=0) if low is None else np.minimum(low, positions.min(axis=0))
        high = positions.max(axis=0) if high is None else np.maximum(high, positions.max(axis=0))
        if radius_channel:
            radii = np.asarray(columns[radius_channel], np.float64)
            radii = radii[np.isfinite(radii)]
            if len(radii):
                largest = max(largest, float(radii.max()) * scale)
    if low is None:
        return None
    # The box's eight corners in Blender's axes: the conversion turns axes, so its bounds
    # are those of the turned corners.
    corners = np.array([[(low, high)[(i >> k) & 1][k] for k in range(3)] for i in range(8)],
                       np.float64)
    turned = np.asarray(convert(corners), np.float64).reshape(-1, 3)
    pad = largest if radius_channel else radius
    return turned.min(axis=0) - pad, turned.max(axis=0) + pad


def _corners(low, high):
    centre = (Vector(low) + Vector(high)) / 2
    # A box of no size (one point, no radius) still gets a view of some size.
    half = (Vector(high) - Vector(low)) / 2 * MARGIN
    size = max(half.length, 1e-3)
    half = Vector(max(h, size * 0.01) for h in half)
    return centre, [centre + Vector((sx * half.x, sy * half.y, sz * half.z))
                    for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]


def frame_camera(context, low, high):
    """Places the scene's camera (a new one when it has none, which becomes the scene's) to
    see the box low..high; returns the camera object and whether it is new."""
    scene = context.scene
    camera = scene.camera
    made = camera is None
    if made:
        camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
        camera.rotation_euler = NEW_CAMERA_ROTATION
        context.collection.objects.link(camera)
        scene.camera = camera
    centre, corners = _corners(low, high)
    flat = [c for corner in corners for c in corner]
    # Blender's own "frame selected" for cameras: the location (and orthographic scale) that
    # sees every coordinate at the scene's aspect, with the camera's rotation kept.
    context.view_layer.update()
    location, ortho_scale = camera.camera_fit_coords(context.evaluated_depsgraph_get(), flat)
    camera.location = location
    if camera.data.type == "ORTHO":
        camera.data.ortho_scale = ortho_scale
    reach = max((corner - Vector(location)).length for corner in corners)
    distance = (centre - Vector(location)).length
    camera.data.clip_start = min(camera.data.clip_start, max(distance - reach, 1e-4) / 2)
    camera.data.clip_end = max(camera.data.clip_end, (distance + reach) * 1.5)
    return camera, made


def has_light(scene):
    return any(obj.type == "LIGHT" for obj in scene.objects)


def add_light(context):
    """A sun from the front right, above, of 3 W/m^2: enough for the points' colours."""
    light = bpy.data.lights.new("ZYK Light", "SUN")
    light.energy = 3.0
    obj = bpy.data.objects.new("ZYK Light", light)
    obj.rotation_euler = (0.9, 0.0, 0.6)
    context.collection.objects.link(obj)
    return obj
