#pragma once

#include <glm/mat4x4.hpp>

#include <memory>
#include <span>
#include <string>

namespace ZR
{
class IMaterialFactory;
class RenderProxy;
class SceneNode;
} // namespace ZR

/// A model of the data archive, dressed in the materials and uploaded. If it is missing, an empty root.
std::unique_ptr<ZR::SceneNode> LoadModel(ZR::IMaterialFactory& materials, const std::string& path,
                                         bool instanced = false);

/// Makes the proxy of an instanced model draw once for each matrix. Instances beyond its colours are white.
void SetInstances(ZR::RenderProxy& proxy, std::span<const glm::mat4> matrices);
