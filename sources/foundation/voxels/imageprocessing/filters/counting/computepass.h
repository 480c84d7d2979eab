#pragma once

#include "zrframework/zrgl/zrgl.h"

#include <glm/glm.hpp>

#include <string>

class Raster;
class VolumeTexture;
namespace ZR
{
class Program;
}

/// What the counting's compute programs share: their units, groups of 4 x 4 x 4 cells, and reading results back.
namespace ComputePass
{
/// Image units, and the texture unit of the sampler "u_voxels".
constexpr int k_outputImage = 1;
constexpr int k_fieldImage = 2;
constexpr int k_samplerUnit = 6;

/// The program of that file, made current.
const ZR::Program& GetProgram(const std::string& file);
/// One invocation for each cell of `cells`, then a barrier for images and texture reads.
void Dispatch(const glm::ivec3& cells);
/// Into the raster, whose rows are padded to 4 bytes as the texture's are read.
void ReadBack(const VolumeTexture& texture, GLenum format, GLenum type, Raster& raster);
} // namespace ComputePass
