#pragma once

#include "foundation/voxels/raster.h"

#include <glm/glm.hpp>

#include <array>
#include <string>

class Core;
struct CardRecord;

/// What can become of a picture taken with the hand-held camera; its bottom row comes first. Frame thread only: the
/// files are written in the background.
namespace CameraOutputs
{
/// Returns the path within the user's pictures: the time, in a folder named after the project if there is one.
std::string SaveCapturePng(Core& core, const Raster& picture);
/// The same, and with a project open also stores the card.
std::string SaveCaptureCard(Core& core, const CardRecord& card, const Raster& picture);
/// For everyone in the room.
void ShowCaptureOnTV(Core& core, const Raster& picture);

/// Outlines the camera's view. `corners` are in clip space: a face in the order of a Z, then the opposite one.
void DrawFrustum(Core& core, const glm::mat4& pose, const glm::mat4& inverseProjection,
                 const std::array<glm::vec3, 8>& corners);
} // namespace CameraOutputs
