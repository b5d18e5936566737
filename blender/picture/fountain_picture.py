"""Renders the README's picture of the fountain: frame 36 of the 48-frame fountain sequence,
imported with Frame the Camera and Add a Light, motion blur from the particles' velocity, in
Cycles on the CPU.

Run by scripts/blender-picture:
    blender -b --factory-startup --python fountain_picture.py -- SEQUENCE_FIRST_FILE OUT.png
with the add-on installed from ZYK_ADDON_ZIP into BLENDER_USER_SCRIPTS.
"""

import os
import sys

import bpy
from mathutils import Vector

WIDTH, HEIGHT = 960, 540
SAMPLES = 128
FRAME = 36


def main(first_file, out):
    bpy.ops.preferences.addon_install(filepath=os.environ["ZYK_ADDON_ZIP"], overwrite=True)
    bpy.ops.preferences.addon_enable(module="zyk_import")
    bpy.ops.wm.read_homefile(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = SAMPLES
    scene.cycles.use_denoising = False  # Debian's Blender has no denoiser
    scene.render.resolution_x, scene.render.resolution_y = WIDTH, HEIGHT
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("World")
    world.color = (0.03, 0.035, 0.045)
    scene.world = world
    # The camera's direction: from the front right, a little above the fountain's middle;
    # Frame the Camera then moves it to see every frame.
    camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    camera.rotation_euler = (Vector((0, 0, 2.4)) - Vector((6.5, -9.0, 4.2))).to_track_quat(
        "-Z", "Y").to_euler()
    scene.collection.objects.link(camera)
    scene.camera = camera
    # Motion blur: half a frame's shutter, along each particle's velocity.
    scene.render.use_motion_blur = True
    scene.render.motion_blur_shutter = 0.5
    scene.frame_set(FRAME)
    bpy.ops.import_scene.zyk(filepath=first_file, radius=0.02, frame_camera=True,
                             add_light=True)
    scene.render.filepath = out
    bpy.ops.render.render(write_still=True)


main(*sys.argv[sys.argv.index("--") + 1:])
