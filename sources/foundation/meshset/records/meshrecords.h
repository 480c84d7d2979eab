#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"
#include "foundation/voxels/raster.h"
#include "zrframework/zrserialisation.h"

#include <string>
#include <vector>

// The two large values that a project keeps for a mesh; docs/mesh-records.md has their layout. Packing throws
// `std::runtime_error` for what is too large, and unpacking for a record that contradicts itself.

struct MeshRecord
{
    std::string vertexBlock;
    int32_t vertexBytes = 0;
    int32_t stride = 0;
    std::string indexBlock;
    int32_t indexBytes = 0;
    int32_t indexSize = -1;
    MeshBox box;

    static MeshRecord Pack(const MeshGeometry& geometry);
    /// Every index of the result names a vertex.
    MeshGeometry Unpack() const;

    void Serialise(ZRSerialisation::Serialiser& s)
    {
        s(vertexBlock, vertexBytes, stride, indexBlock, indexBytes, indexSize, box.min, box.max);
    }
};

struct MaterialRecord
{
    Raster::DataType type = Raster::R8;
    glm::ivec3 size{0};
    std::string payload;
    std::vector<glm::vec3> colors; ///< Unused.

    static MaterialRecord Pack(const Raster& layers);
    /// An invalid raster if there is no payload.
    Raster Unpack() const;

    void Serialise(ZRSerialisation::Serialiser& s) { s(type, size, payload, colors); }
};
