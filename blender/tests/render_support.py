"""What the render tests share: a small Cycles CPU render on black with a sun, a camera
looking at a point, a PNG's pixels, and the colour a pixel is."""

import bpy
import numpy as np
from mathutils import Vector

SIZE = 96


def set_up_render(scene, width=SIZE, height=SIZE, samples=4):
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = samples
    scene.cycles.use_denoising = False
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.view_settings.view_transform = "Standard"  # colours as they are
    world = bpy.data.worlds.new("World")
    world.color = (0.0, 0.0, 0.0)
    scene.world = world
    sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
    sun.data.energy = 3.0
    sun.rotation_euler = (1.2, 0.0, 0.3)  # from the front, above
    scene.collection.objects.link(sun)


def add_camera(scene, location, target, orthographic_scale=None):
    camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    camera.location = location
    direction = Vector(target) - Vector(location)
    camera.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    if orthographic_scale:
        camera.data.type = "ORTHO"
        camera.data.ortho_scale = orthographic_scale
    scene.collection.objects.link(camera)
    scene.camera = camera


def rendered_pixels(path):
    """A PNG as rows of RGB floats, the top row first, decoded by Blender's image API."""
    image = bpy.data.images.load(str(path))
    width, height = image.size
    pixels = np.empty(width * height * 4, np.float32)
    image.pixels.foreach_get(pixels)
    bpy.data.images.remove(image)
    return pixels.reshape(height, width, 4)[::-1, :, :3]


def dominant(rgb):
    """Which of red, green, blue, yellow a pixel is, or "dark" / "other"."""
    r, g, b = rgb
    if max(rgb) < 0.05:
        return "dark"
    for name, (wr, wg, wb) in [("red", (1, 0, 0)), ("green", (0, 1, 0)), ("blue", (0, 0, 1)),
                               ("yellow", (1, 1, 0))]:
        on = [c for c, w in zip(rgb, (wr, wg, wb)) if w]
        off = [c for c, w in zip(rgb, (wr, wg, wb)) if not w]
        if min(on) > 0.1 and all(c < 0.3 * min(on) for c in off):
            return name
    return "other"


# Maya positions (Y up) and colours. The orthographic camera looks along Blender's +Y at
# 4 units across 96 pixels, so Maya (x, y, 0) lands at column 48 + 24 x, row 48 - 24 y.
PARTICLES = [((-1.0, 0.0, 0.0), (1, 0, 0)), ((0.0, 0.0, 0.0), (0, 1, 0)),
             ((1.0, 0.0, 0.0), (0, 0, 1)), ((0.0, 1.0, 0.0), (1, 1, 0))]


def pixel_of(maya_x, maya_y):
    return int(round(SIZE / 2 - SIZE / 4 * maya_y)), int(round(SIZE / 2 + SIZE / 4 * maya_x))
