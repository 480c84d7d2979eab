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
/// The same, and with a project open also stores the card; then uploads the picture (`UploadCapture`).
std::string SaveCaptureCard(Core& core, const CardRecord& card, const Raster& picture);
/// On a worker: once the saved picture at `path` (within the user's pictures) has been written, queues its upload to
/// the user's cloud storage, if the user is logged in and the headset binds itself. Gives up after 30 s without the
/// file.
void UploadCapture(Core& core, const std::string& path);
/// For everyone in the room.
void ShowCaptureOnTV(Core& core, const Raster& picture);

/// Outlines the camera's view. `corners` are in clip space: a face in the order of a Z, then the opposite one.
void DrawFrustum(Core& core, const glm::mat4& pose, const glm::mat4& inverseProjection,
                 const std::array<glm::vec3, 8>& corners);
} // namespace CameraOutputs
