#pragma once

#include "foundation/voxels/octree/octreehost.h"
#include "foundation/voxels/raster.h"
#include "projects/features/projectfeature.h"
#include "projects/raycaster/sheet/sheetsite.h"
#include "zrframework/zrgl/zrglname.h"

#include <memory>

class Core;
class GeometryRenderer;
class UserGeometrySync;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// Measures the thickness, porosity and weight of a porous sheet in the current volume, at numbered sites.
///
/// Place a box across the sheet (`SetTransform`, `SetSitePending`) and have the project `CastRays`. The octree driver
/// casts them as it next draws, and the `Update` after that measures. Sites last as long as the project is open.
/// Frame thread only.
class RayCaster : public IRayProfileTarget, public ProjectFeature
{
public:
    using Site = SheetSite;

    explicit RayCaster(Core* core);

    void Update(float seconds);
    /// Drops the box and its results; sites stay.
    void Reset();

    /// The zero matrix stands for no box.
    glm::mat4 GetTransform() const override { return m_transform; }
    void SetTransform(const glm::mat4& box) override { m_transform = box; }
    void SetPendingTransform(bool pending, const glm::mat4& box) override;
    /// The edges of the box, in the project's unit.
    glm::vec3 GetBoxDimensions() const;
    /// The part of the box that is measured, as fractions of its height from the top.
    glm::vec2 GetSlabLimits() const { return m_slab; }
    void SetSlabLimits(glm::vec2 limits);

    glm::vec2 ComputeRayGridSize(const glm::vec3& sampleSpacing) override;
    glm::vec2 GetRayGridSize() const override { return m_rayGridSize; }
    void SetRayGridSize(const glm::vec2& size) override { m_rayGridSize = size; }
    int GetMaxRaysPerSide() const override { return 256; }
    void SetRayProfiles(const Profiles& sums, const Profiles& secondValues, const Profiles& counts) override;

    /// Chooses the slice of the colour-map image that tints the box. While there is no image, nothing does.
    void SetRayMapMode(int mode) { m_rayMapMode = mode; }
    bool UsesColourMap() const override;
    void UploadColourMapSlice() override;

    bool HasResults() const { return !m_profiles.rays.empty(); }
    /// Intensity against depth, for a histogram widget.
    std::vector<glm::vec4> GetProfileTable() const { return m_profiles.ToHistogram(); }
    /// Whether the measurement of the present box is yet to be stored.
    bool IsSitePending() const { return m_isSitePending; }
    void SetSitePending(bool pending) { m_isSitePending = pending; }
    /// Whether each measurement is stored at once, instead of staying on show.
    bool GetSkipPreview() const { return m_skipPreview; }
    void SetSkipPreview(bool skip) { m_skipPreview = skip; }
    bool GetShowRays() const { return m_showRays; }
    void SetShowRays(bool show) { m_showRays = show; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }

    /// Does nothing unless a site is pending.
    void StoreSite();
    /// Labels the last measurement at `box`. A project without a density ratio of its own takes this sample's.
    void CreateSiteLabels(const glm::mat4& box);
    const std::vector<Site>& GetSites() const { return m_sites; }
    void DeleteSites();
    void ClearResultLabels() { m_resultLabels.clear(); }

    /// The next `Update` writes the sites as CSV, and the frame after it a picture, to "RayCaster" in the documents.
    void RequestExport() { m_isExportRequested = true; }
    bool IsExportPending() const { return m_isExportRequested || !m_pictureRequest.expired(); }

    /// `box` is in the project's coordinates. With `sync` the other users of a session see it too.
    void DrawPreview(const glm::mat4& box, UserGeometrySync* sync);

private:
    void Update(const FeatureFrame& frame) override;

    struct Label
    {
        glm::ivec2 pixelSize;
        std::shared_ptr<ZR::Texture> texture;
        glm::mat4 transform;
    };

    void ShowResults(VoxelProject& project);
    void Measure(VoxelProject& project);
    void KeepMeasurement(glm::mat4 box);
    void FollowSession(VoxelProject& project);
    void CastNow(VoxelProject& project);
    void CastOnLaunch(VoxelProject& project);
    void ExportSites(VoxelProject& project);
    Label CreateLabel(const std::string& text, const char* style, const glm::mat4& box) const;
    void DrawSites(VoxelProject& project) const;

    Core* m_core;
    glm::mat4 m_transform{0};
    /// The box that was asked for, while a wider one is being cast.
    std::optional<glm::mat4> m_pendingTransform;
    glm::vec2 m_slab{0, 1};
    glm::vec2 m_rayGridSize{3};

    RayProfiles m_profiles;
    /// The box that the profiles were cast through, and whether that was wider than `m_transform`.
    glm::mat4 m_castBox{0};
    bool m_castWasWider = false;
    SheetFaces m_faces;
    Site m_measurement;

    Raster m_colourMapImage;
    ZR::GLTexture m_colourMapTexture;
    int m_rayMapMode = 0;

    std::vector<Site> m_sites;
    std::vector<Label> m_resultLabels;
    std::vector<Label> m_siteNumberLabels;
    /// Lives as long as the capture manager holds the request.
    std::weak_ptr<void> m_pictureRequest;

    std::pair<bool, bool> m_areMenusDirty{false, false};
    bool m_needsMeasure = false;
    bool m_isSitePending = false;
    bool m_isExportRequested = false;
    bool m_isLaunchCastDone = false;
    bool m_showRays = true;
    bool m_skipPreview = true;
};
