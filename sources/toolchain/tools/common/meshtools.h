#pragma once

#include "toolchain/hands.h"

#include <memory>
#include <optional>

class MeshSet;
class SurfaceMesh;
class Tool;
class VoxelProject;

/// What the mesh tools share: the laser with which they point at a project's surface meshes, and when they have
/// nothing to work on.
namespace MeshTools
{
constexpr float k_maxLength = 100;
constexpr float k_width = 0.002f;

struct Hit
{
    Hands::Ray ray;
    float distance = 0; ///< Along the ray; the largest float if no mesh was hit.
    std::shared_ptr<SurfaceMesh> mesh;
};

/// Whether the menus are open and the hand points at them, so that neither laser nor pick is wanted.
bool IsPointingAtMenus(const Core& core, const ControllerPtr& controller);

/// Picks the nearest mesh of the set along the hand's ray and draws the laser up to it, or 100 units long; with
/// `share`, a session sees it too. Nothing, and no laser, while the hand points at the open menus or has no controller.
std::optional<Hit> Aim(const Tool& tool, const MeshSet& set, const glm::ivec3& color, bool share);

/// A project without meshes, announced, shown or on their way, greys the mesh tools out; no project does not.
bool HasNoMeshes(const VoxelProject* project);
} // namespace MeshTools
