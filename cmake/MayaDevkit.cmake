# Builds the plug-in against a real Maya devkit (filled in by the host module).
