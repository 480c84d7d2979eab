#pragma once

#include "foundation/voxels/raster.h"

#include <string>
#include <vector>

#ifndef SWIG
using PyObject = struct _object;
#endif

// Any thread may call these, with or without the interpreter lock. In a process without an interpreter the first call
// that needs one starts it, and it runs until the process ends. Failure throws std::runtime_error; for a caller that
// holds the lock, the Python error is left set as well.

namespace Pytevoran
{
/// A new reference to an array that holds a copy of the voxels, as (z, y, x) or (z, y, x, channel). Several channels
/// need the channel axis.
PyObject* GetRasterAsNumpyArray(const Raster& raster, bool channelAxis = true);

/// Reserved for hosts that still call it: runs nothing and returns no text.
std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments);
} // namespace Pytevoran

/// A copy of an array of shape (z, y, x) or (z, y, x, 1 to 4), with any strides, whose elements are uint8, uint16,
/// uint32, float16 or float32 in the machine's byte order.
Raster GetRasterFromNumpyArray(PyObject* array);

/// Appends the installation's folder "python" to the module search path.
void InitSkimage();

/// Supervoxels of the voxels that `mask` selects, as SegmentSupervoxels makes them: 16-bit labels 1 to n of the data's
/// size, 0 outside the mask, or an empty raster for arguments that cannot be segmented.
Raster SLIC(const Raster& data, const Raster& mask, const glm::vec3& voxelSize, float compactness, int segmentCount);

// No scripting package ships with the library, so these two give no text and zero.

std::string GetPackageVersionString(std::string package);
double GetExpectedTevoranPythonPackageVersion();
