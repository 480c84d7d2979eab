#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"
#include "foundation/voxels/raster.h"

#include <string>

/// Readers of model files. The parts of a file become one mesh, in the file's own units and axes. What cannot be read
/// throws `std::runtime_error`, with a whole sentence for the log.
namespace MeshFiles
{
struct Model
{
    MeshAttributes attributes;
    /// A slice for each value of the tags, top row first, while v = 0 is an image's bottom. Invalid if there are none.
    Raster materials;
};

using Loader = Model (*)(const std::string& path);

/// By the extension, in any letter case; null for an unknown one.
Loader FindLoader(const std::string& path);

/// A vertex count, the coordinates in eighths, and indices to the end of the file.
Model LoadNgMesh(const std::string& path);
Model LoadOBJ(const std::string& path);
/// Without node transforms or colours; textured only if every part has an embedded image.
Model LoadFBX(const std::string& path);
/// The first primitive of each mesh, without node transforms.
Model LoadGLB(const std::string& path);
/// Flat-shaded: no two triangles share a vertex.
Model LoadSTEP(const std::string& path);

/// What the mesh of a file is called in the project.
std::string GetMeshName(const std::string& path);
/// A colour component from 0 to 1, rounded down. What lies outside is clamped.
uint8_t ToColorByte(float component);
/// The tag for a material's image: the first layer stands in for none, and for those that a tag cannot name.
uint8_t ToLayerTag(int layer);
} // namespace MeshFiles
