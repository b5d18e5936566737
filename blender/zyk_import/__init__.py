"""ZYK particles for Blender: File > Import > ZYK particles (.zyk), and bpy.ops.import_scene.zyk.

The import makes one object per chosen file, whose mesh holds one vertex per particle and
every channel as a point attribute, a geometry-nodes modifier that turns the vertices into
points, and a material of their Color. A file whose name holds a frame number imports its whole sequence,
which then follows the scene's frame. The zykio package is bundled in the add-on's zip.
"""

bl_info = {
    "name": "ZYK particles",
    "author": "ZYKExporter",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "File > Import > ZYK particles (.zyk)",
    "description": "Import ZYK particle files and sequences as points with every channel",
    "category": "Import-Export",
}

import os

import bpy
from bpy.props import (BoolProperty, CollectionProperty, EnumProperty, FloatProperty,
                       IntProperty, StringProperty)
from bpy.types import OperatorFileListElement
from bpy_extras.io_utils import ImportHelper, orientation_helper

from . import frame_follower, import_zyk, read_ahead
from .failure import failure_text


class ZYKPreferences(bpy.types.AddonPreferences):
    """The add-on's preferences: how far a playing sequence is read ahead."""

    bl_idname = __package__

    read_ahead_frames: IntProperty(
        name="Frames Read Ahead", default=read_ahead.DEFAULT_FRAMES, min=0,
        max=read_ahead.MAX_FRAMES,
        description="While the scene plays forward, read up to this many of a sequence's "
                    "next frames on worker threads (each held in memory, about 50 MB for "
                    "10^6 fountain particles); 0 reads every frame when it is reached")

    def draw(self, context):
        self.layout.prop(self, "read_ahead_frames")


# Maya's Y up to Blender's Z up by default: a position (x, y, z) becomes (x, -z, y).
@orientation_helper(axis_forward="-Z", axis_up="Y")
class ImportZYK(bpy.types.Operator, ImportHelper):
    """Import ZYK particle files, or the sequences they are frames of, as points"""

    bl_idname = "import_scene.zyk"
    bl_label = "Import ZYK"
    bl_options = {"REGISTER", "UNDO", "PRESET"}

    filename_ext = ".zyk"
    filter_glob: StringProperty(default="*.zyk", options={"HIDDEN"})
    # Several files chosen in the file browser: each its own object.
    files: CollectionProperty(type=OperatorFileListElement, options={"HIDDEN", "SKIP_SAVE"})
    directory: StringProperty(subtype="DIR_PATH", options={"HIDDEN", "SKIP_SAVE"})

    scale: FloatProperty(
        name="Scale", default=1.0, min=1e-6, soft_min=0.001, soft_max=1000.0,
        description="Multiply positions, velocities and a radius channel by this")
    radius: FloatProperty(
        name="Point Radius", default=0.05, min=0.0, soft_max=10.0, precision=4,
        description="The radius of every point, in Blender units, when no radius channel "
                    "is named")
    radius_channel: StringProperty(
        name="Radius Channel", default="",
        description="A channel of arity 1 whose values (times the scale) are each point's "
                    "radius; empty for the fixed Point Radius")
    use_sequence: BoolProperty(
        name="Sequence", default=True,
        description="Import the whole sequence the file is a frame of (the frame number in "
                    "its name); the points follow the scene's frame")
    frame_offset: IntProperty(
        name="Frame Offset", default=0,
        description="The scene shows the sequence's frame F at scene frame F + offset")
    outside: EnumProperty(
        name="Outside the Frames",
        items=(("HOLD", "Hold Nearest Frame",
                "Before the first frame and after the last, show the nearest frame"),
               ("EMPTY", "Show Nothing", "Before the first frame and after the last, show "
                                         "no points")),
        default="HOLD",
        description="What the sequence shows at scene frames it has no file for")
    set_frame_range: BoolProperty(
        name="Set Frame Range", default=True,
        description="Set the scene's frame start and end to the sequence's frames (plus "
                    "the frame offset)")
    use_motion_blur: BoolProperty(
        name="Motion Blur", default=False,
        description="Turn on the scene's motion blur, which Cycles draws along the points' "
                    "velocity attribute")

    # A first render that shows the points, and instancing: passed to the import as keywords.
    frame_camera: BoolProperty(
        name="Frame the Camera", default=False,
        description="Place the scene's camera (a new one if it has none) to see every point "
                    "of every frame, keeping its direction")
    add_light: BoolProperty(
        name="Add a Light", default=False,
        description="Add a sun light when the scene has no light")
    use_instances: BoolProperty(
        name="Instance on Points", default=False,
        description="Put an object on every particle (Geometry Nodes' Instance on Points), "
                    "scaled by the point's radius, in the particle's Color")
    instance_object: StringProperty(
        name="Instance Object", default="",
        description="The object to instance on the particles; empty for a small ico sphere "
                    "of radius 1 before the scaling")

    def draw(self, context):
        layout = self.layout
        layout.use_property_split = True
        layout.prop(self, "axis_forward")
        layout.prop(self, "axis_up")
        layout.prop(self, "scale")
        layout.prop(self, "radius")
        layout.prop(self, "radius_channel")
        layout.prop(self, "use_sequence")
        column = layout.column()
        column.enabled = self.use_sequence
        column.prop(self, "frame_offset")
        column.prop(self, "outside")
        column.prop(self, "set_frame_range")
        layout.prop(self, "use_motion_blur")
        layout.prop(self, "frame_camera")
        layout.prop(self, "add_light")
        layout.prop(self, "use_instances")
        column = layout.column()
        column.enabled = self.use_instances
        column.prop_search(self, "instance_object", bpy.data, "objects")

    def chosen_paths(self):
        """The files chosen: those of `files` in `directory`, else `filepath`."""
        names = [chosen.name for chosen in self.files if chosen.name]
        if not names:
            return [self.filepath]
        return [os.path.join(self.directory, name) for name in names]

    def execute(self, context):
        options = self.as_keywords(ignore=("filepath", "files", "directory", "filter_glob"))
        options["radius_channel"] = options["radius_channel"].strip()
        try:
            objects = import_zyk.load_files(
                context, self.chosen_paths(), lambda text: self.report({"WARNING"}, text),
                **options)
        except Exception as error:  # noqa: BLE001  (any failure: one report naming the file)
            self.report({"ERROR"}, failure_text(error, getattr(error, "zyk_file",
                                                               self.filepath)))
            return {"CANCELLED"}
        self.report({"INFO"}, "Imported %d particles as %s" % (
            sum(len(obj.data.vertices) for obj in objects),
            ", ".join(obj.name for obj in objects)))
        return {"FINISHED"}


def menu_import(self, context):
    self.layout.operator(ImportZYK.bl_idname, text="ZYK particles (.zyk)")


def register():
    bpy.utils.register_class(ZYKPreferences)
    bpy.utils.register_class(ImportZYK)
    bpy.types.TOPBAR_MT_file_import.append(menu_import)
    frame_follower.register()


def unregister():
    frame_follower.unregister()
    bpy.types.TOPBAR_MT_file_import.remove(menu_import)
    bpy.utils.unregister_class(ImportZYK)
    bpy.utils.unregister_class(ZYKPreferences)
