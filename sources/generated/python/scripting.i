// The functions that move rasters between the library and NumPy, and the helpers of scripts.

%header_file("generated/python/bridge/pythonbridge.h")
