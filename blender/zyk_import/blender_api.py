"""Where Blender's Python API differs between the versions the add-on runs on, chosen by
bpy.app.version: 3.x is run and tested; the 4.x forms follow Blender's 4.x API reference."""

import bpy


def new_group_socket(group, name, in_out, socket_type):
    """Adds an input (in_out "INPUT") or output ("OUTPUT") socket to a node group: through
    the group's interface from 4.0, which removed group.inputs / group.outputs."""
    if bpy.app.version >= (4, 0, 0):
        return group.interface.new_socket(name, in_out=in_out, socket_type=socket_type)
    sockets = group.inputs if in_out == "INPUT" else group.outputs
    return sockets.new(socket_type, name)
