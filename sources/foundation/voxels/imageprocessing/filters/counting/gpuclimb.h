#pragma once

#include <glm/glm.hpp>

#include <vector>

class Climber;
class VolumeTexture;

/// The climb of `Climber::ClimbOnCPU` over the distance field of a tile on the graphics card, one climber per cell,
/// followed by `Climber::FilterPoints`. `rasterSize` is the field's size. Frame thread only.
std::vector<glm::vec3> ClimbOnGPU(Climber& climber, const VolumeTexture& field, const glm::ivec3& rasterSize,
                                  const glm::vec3& origin, const glm::vec3& levelScale);

/// The unfiltered end points of that climb, in start order of the processor's climb.
std::vector<glm::vec3> ClimbEndsOnGPU(const Climber& climber, const VolumeTexture& field, const glm::ivec3& rasterSize,
                                      const glm::vec3& origin, const glm::vec3& levelScale);
