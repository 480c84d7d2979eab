#pragma once

#include "foundation/voxels/raycasting/volumebox.h"
#include "foundation/voxels/renderschemes/renderschemes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <vector>

class DataSliceRenderer;

/// Whoever wants intensity profiles along a grid of parallel rays. They cross the box from -1 to 1 that `GetTransform`
/// places in the volume, from y = 1 down; ray row * n + column has its column along x and its row along z.
class IRayProfileTarget
{
public:
    /// One list of samples for each ray.
    using Profiles = std::vector<std::vector<float>>;

    virtual ~IRayProfileTarget() = default;

    virtual glm::mat4 GetTransform() const = 0;
    virtual void SetTransform(const glm::mat4& box) = 0;
    /// The box that was asked for, while a wider one is being measured.
    virtual void SetPendingTransform(bool pending, const glm::mat4& box) = 0;

    /// Chooses, stores and returns the grid for voxels of this size.
    virtual glm::vec2 ComputeRayGridSize(const glm::vec3& sampleSpacing) = 0;
    virtual glm::vec2 GetRayGridSize() const = 0;
    virtual void SetRayGridSize(const glm::vec2& size) = 0;
    virtual int GetMaxRaysPerSide() const = 0;

    /// A sample's mean display value, 0 to 255, is its sum over its count. `secondValues` counts the visible voxels.
    virtual void SetRayProfiles(const Profiles& sums, const Profiles& secondValues, const Profiles& counts) = 0;

    /// Whether the box is to be coloured from a map of its own, which `UploadColourMapSlice` binds.
    virtual bool UsesColourMap() const = 0;
    virtual void UploadColourMapSlice() = 0;
};

/// What an `OctreeDriver` asks of and tells the application around it, on the frame thread. As it stands this is no
/// application at all: a viewer that has only a camera.
class OctreeHost
{
public:
    virtual ~OctreeHost() = default;

    /// In the world. Without one, the camera last drawn with stands in.
    virtual std::optional<glm::vec3> GetHeadPosition() const { return std::nullopt; }
    /// Whether anything shows the histogram, so that a new time frame should refresh it.
    virtual bool IsHistogramShown() const { return false; }
    virtual DataSliceRenderer* GetDataSliceRenderer() { return nullptr; }
    virtual IRayProfileTarget* GetRayCaster() { return nullptr; }
    /// For the setting "showSubBoundBoxs"; in object coordinates.
    virtual void OutlineBlock(const VolumeBox&, const glm::ivec4& /*color*/) {}

    /// While the region is locked, measurements are restricted to the current mask.
    virtual bool IsRoiLocked() const { return false; }
    /// Whether the mask tool paints, as opposed to picking, merging, deleting or dilating.
    virtual bool IsPaintMode() const { return true; }
    virtual glm::ivec2 GetColocChannels() const { return {0, 1}; }
    /// The region must shrink to what the card can hold of the new level.
    virtual void OnFixedLevelRaised(int /*level*/) {}

    virtual void OnVariantChanged(const RenderSchemes::Render&) {}
    /// An automatic window or threshold has changed the render's parameters.
    virtual void OnParametersChanged(const RenderSchemes::Render&) {}

    virtual void OnMaskedVolumesChanged() {}
    virtual void OnMasksCounted() {}
    virtual void OnDenseMaskCulled() {}
    virtual void OnIntensityListReady() {}
    /// For each bin and channel, how many voxels of full resolution the mask has there.
    virtual void OnMaskHistogram(uint16_t /*maskID*/, const std::vector<glm::vec4>& /*voxelCounts*/) {}
};
