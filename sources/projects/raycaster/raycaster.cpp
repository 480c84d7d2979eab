/*
 * Turns the ray profiles of a cast into sheet measurements and keeps them as sites. The octree
 * driver hands profiles to `SetRayProfiles`, which only stores them and raises `m_needsMeasure`;
 * the next `Update` measures, draws and, when the preview is skipped, stores the site with its
 * labels. A box is a matrix that maps the cube from -1 to 1 into the project's coordinates, so its
 * columns are half edges. In a followed session the box comes from the shared world state instead,
 * and the cast runs to its end within one `Update`. `Reset` drops the box and profiles but leaves
 * the stored sites.
 */
#include "projects/raycaster/raycaster.h"

#include "application/usergeometrysync.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "hud/hud.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projectfileio/project.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/raycaster/raycasterdrawing.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <chrono>

namespace
{
constexpr float k_raysPerVoxel = 0.8f;
constexpr float k_boxLineSize = 0.003f;
constexpr int k_pictureSize = 1024;
constexpr int k_noRayMap = 3;
constexpr int k_colourMapUnit = 5;
constexpr int k_labelDPI = 96;
constexpr int k_messageMilliseconds = 2000;
constexpr std::chrono::seconds k_longestSharedCast(10);

/// The largest square box in the volume that looks down its z axis.
glm::mat4 GetLaunchBox(const ITransformation& placement)
{
    // The quarter turn about x lays the box's own y axis, its height, along the volume's z. With
    // half extents (40, 30, 10) the scale is (30, 10, 30): a 60 by 60 square through the full
    // depth of 20.
    const auto [low, high] = placement.GetBounds();
    const glm::vec3 half = (high - low) / 2.0f;
    const float halfSide = std::min(half.x, half.y);
    const glm::mat4 lookingDown =
        glm::rotate(glm::translate(glm::mat4(1), low + half), glm::half_pi<float>(), {1, 0, 0});
    return glm::scale(lookingDown, {halfSide, half.z, halfSide});
}

// Rejects the zero matrix that stands for no box, flat boxes, and infinite or NaN ones. Double
// precision keeps tiny boxes usable: three half edges of 1e-13 give 1e-39, which is no longer a
// normal float.
bool IsUsableBox(const glm::mat4& box) { return std::isnormal(glm::determinant(glm::dmat4(box))); }

// Initialising this constant is what registers the feature; nothing here reads it.
const bool k_registered = ProjectFeatureRegistry::Register<RayCaster>(
    "ray caster", [](const ProjectServices& services) -> ProjectFeatureRegistry::Feature {
        return std::make_unique<RayCaster>(services.core);
    });
} // namespace

void RayCaster::Update(const FeatureFrame& frame) { Update(frame.seconds); }

RayCaster::RayCaster(Core* core) : m_core(core) {}

// Leaves `m_isSitePending`, `m_pendingTransform`, the slab and `m_measurement` alone.
// `KeepMeasurement` relies on the last of these.
void RayCaster::Reset()
{
    m_profiles = {};
    m_needsMeasure = false;
    m_transform = glm::mat4(0);
}

void RayCaster::SetPendingTransform(bool pending, const glm::mat4& box)
{
    m_pendingTransform = pending ? std::optional(box) : std::nullopt;
}

glm::vec3 RayCaster::GetBoxDimensions() const
{
    // Each column is half an edge, hence the factor 2: half edges of 30, 10 and 30 give 60, 20 and
    // 60.
    const glm::mat3 axes(m_transform);
    return 2.0f * glm::vec3(glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2]));
}

// Measures the present profiles again with the new limits, without another cast. With no profiles
// yet, the flag waits for them.
void RayCaster::SetSlabLimits(glm::vec2 limits)
{
    m_slab = limits;
    m_needsMeasure = true;
}

glm::vec2 RayCaster::ComputeRayGridSize(const glm::vec3& sampleSpacing)
{
    // The edge along x counted in samples, times the rays per voxel: a half edge of 50 at spacing
    // 1 is 100 voxels and 80 rays, while 500 voxels would ask for 400 and get 256. As `1.0f` is
    // the first argument of `std::max`, a NaN from 0/0 also ends as 1.
    const float rays = std::round(k_raysPerVoxel * glm::length(2.0f * glm::vec3(m_transform[0]) / sampleSpacing));
    return m_rayGridSize = glm::vec2(std::min(std::max(1.0f, rays), float(GetMaxRaysPerSide())));
}

void RayCaster::SetRayProfiles(const Profiles& sums, const Profiles&, const Profiles& counts)
{
    if (sums.empty() || sums.front().empty())
        return;

    m_profiles = RayProfiles(sums, counts);
    m_needsMeasure = true;
    // The order matters: `m_castBox` must take the box that was really cast, and `m_castWasWider`
    // must look at the pending box, before the last line empties it and makes it the current one.
    m_castBox = m_transform;
    m_castWasWider = m_pendingTransform.has_value();
    m_transform = std::exchange(m_pendingTransform, std::nullopt).value_or(m_transform);
}

bool RayCaster::UsesColourMap() const
{
    // Probes one voxel of the chosen slice, so an empty image or a mode beyond its depth answers
    // false. `UploadColourMapSlice` does no such check and needs this to be true first.
    return HasResults() && m_rayMapMode != k_noRayMap && m_colourMapImage.Contains({0, 0, m_rayMapMode}, glm::ivec3(1));
}

void RayCaster::UploadColourMapSlice()
{
    if (!m_colourMapTexture)
        m_colourMapTexture = ZR::GLTexture::Create();

    const glm::ivec3 size = m_colourMapImage.GetSize();
    glActiveTexture(GL_TEXTURE0 + k_colourMapUnit);
    glBindTexture(GL_TEXTURE_2D, m_colourMapTexture.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 m_colourMapImage.GetScanLinePtr(0, m_rayMapMode));
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
}

void RayCaster::Update(float)
{
    VoxelProject* project = m_core->GetCurrentProject();
    // An export drops the results on show first, which keeps the preview box and thickness lines
    // out of its picture.
    if (HasResults() && (!project || IsExportPending()))
        Reset();
    if (!project)
        return;

    if (HasResults())
        ShowResults(*project);
    if (std::exchange(m_isExportRequested, false))
        ExportSites(*project);
    if (IsFollowingWorldState(*m_core))
        FollowSession(*project);
    // The flag is spent on the first `Update` that has a project, whatever the setting says, so
    // turning the setting on later casts nothing.
    if (!std::exchange(m_isLaunchCastDone, true) && ConfigManager::GetBoolVariable("rayCastOnLaunch"))
        CastOnLaunch(*project);
    DrawSites(*project);
}

void RayCaster::ShowResults(VoxelProject& project)
{
    DrawPreview(m_transform, nullptr);

    // Remembered here because `Measure` clears the flag.
    const bool isNew = m_needsMeasure;
    if (isNew)
        Measure(project);
    if (m_showRays)
        DrawThicknessLines(*project.GetGrFront(), m_faces);

    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // While following a session, the measurement stays on show until `FollowSession` sees that it
    // was saved.
    if (isNew && m_skipPreview && !IsFollowingWorldState(*m_core))
    {
        if (client.GetState() == MultiplayerClient::Recording)
            client.UpdateIsRayCasterSaved(true);
        KeepMeasurement(m_transform);
    }
}

void RayCaster::Measure(VoxelProject& project)
{
    // Cleared before the early return, so a cast that found no sheet is not measured again every
    // frame. The measurement then holds just the box, not the numbers of the previous one.
    m_needsMeasure = false;
    m_measurement = {.transform = m_transform};
    m_faces = SheetFaces::Find(m_profiles, m_slab, m_castBox);
    if (!m_faces.HasThickness() || !IsUsableBox(m_transform))
        return;

    ProjectIO::Project file = project.GetProjectFile();
    // Integer division: a filter size of 5 gives radius 2, and size 1 gives 0. The filter runs
    // before `Reframe`, so rays at the rim of the requested box are filtered with neighbours from
    // the wider cast.
    const int radius = file.GetMedianFilterSize() / 2;
    m_faces.ApplyMedianFilter(radius);
    if (m_castWasWider)
        m_faces.Reframe(radius + 1, m_transform);
    m_measurement = Site::Measure(m_faces, m_slab, file);
}

// `box` is taken by value because callers pass `m_transform`, which the `Reset` inside `StoreSite`
// zeroes before the labels are placed.
void RayCaster::KeepMeasurement(glm::mat4 box)
{
    StoreSite();
    CreateSiteLabels(box);
    Reset();
    SetAreMenusDirty({true, true});
}

void RayCaster::FollowSession(VoxelProject& project)
{
    const glm::mat4 shared = m_core->GetWorldState()->Values().rayCasterTransform;
    // The identity matrix stands for no sites; `DeleteSites` sends it.
    if (shared == glm::mat4(1))
    {
        m_sites.clear();
        ClearResultLabels();
        Reset();
        SetAreMenusDirty({true, true});
        return;
    }

    // The shared box stays the same for many frames. Comparing it with the last site too prevents
    // a second cast after storing, when `Reset` has zeroed `m_transform`.
    const bool isKnown = shared == m_transform || (!m_sites.empty() && shared == m_sites.back().transform);
    if (!isKnown && !m_pendingTransform && IsUsableBox(shared))
    {
        m_transform = shared;
        if (!m_core->HasAttachedProject())
            CastNow(project);
    }
    // The saved flag may stay true for many frames; `m_isSitePending`, which `StoreSite` clears,
    // makes this happen once per cast.
    if (m_core->GetWorldState()->Values().isRayCasterSaved && m_isSitePending && HasResults())
        KeepMeasurement(shared);
}

/// At one fixed level of detail, so that everyone in the session gets the same numbers.
void RayCaster::CastNow(VoxelProject& project)
{
    OctreeDriver& octree = *project.GetOctree();
    m_isSitePending = true;
    // Emptied so that `HasResults` below tells whether this cast delivered anything.
    m_profiles = {};
    octree.SetCreateHistogram(true, 0, false);
    octree.SetGetIntenVsDis(true);

    const int maxLevel = ConfigManager::GetIntVariable("maxLevel");
    ConfigManager::SetIntVariable("maxLevel", 1);
    const std::shared_ptr device = m_core->GetVRSelector()->GetVR();
    const auto deadline = std::chrono::steady_clock::now() + k_longestSharedCast;
    // Blocks the frame thread until the driver has finished its cast or the deadline passes.
    // Without profiles by then, nothing is measured and the site stays pending.
    while (octree.GetGetIntenVsDis() && std::chrono::steady_clock::now() < deadline)
    {
        octree.Update();
        octree.Draw(device->GetEyeDepthTexture(0), device->IsMultisampled(), m_core->GetCamera());
    }
    ConfigManager::SetIntVariable("maxLevel", maxLevel);

    if (HasResults())
        Measure(project);
    SetAreMenusDirty({true, true});
}

void RayCaster::CastOnLaunch(VoxelProject& project)
{
    m_transform = GetLaunchBox(*project.GetTransformation());
    m_isSitePending = true;
    project.CastRays();
    SetAreMenusDirty({true, true});
}

void RayCaster::StoreSite()
{
    if (!std::exchange(m_isSitePending, false))
        return;
    // Must come before `Reset`, which zeroes the box that the site keeps.
    m_sites.push_back(m_measurement);
    m_sites.back().transform = m_transform;
    Reset();
    SetAreMenusDirty({true, true});
}

void RayCaster::DeleteSites()
{
    m_core->GetMultiplayerClient()->UpdateRayCasterTransform(glm::mat4(1));
    m_sites.clear();
}

void RayCaster::CreateSiteLabels(const glm::mat4& box)
{
    VoxelProject* project = m_core->GetCurrentProject();
    if (!project)
        return;

    ProjectIO::Project file = project->GetProjectFile();
    const SheetReport report(file);
    const auto ratio = float(report.GetDensityRatio());
    // A ratio is stored only if the project has none in use, the sample has gray values, and the
    // ratio is finite.
    if (!file.GetUseDensityRatio() && m_measurement.coreGraySum > 0 && std::isfinite(ratio))
        file.SetGrayLevelDensityRatio(ratio);

    m_resultLabels.push_back(CreateLabel(report.Describe(m_measurement), "Small", box));
    // The number is read before the label is added: with two labels present, the new one says "3".
    m_siteNumberLabels.push_back(CreateLabel(std::to_string(m_siteNumberLabels.size() + 1), "Medium", box));
}

RayCaster::Label RayCaster::CreateLabel(const std::string& text, const char* styleName, const glm::mat4& box) const
{
    const glm::ivec4 white(255);
    TextEngine& engine = TextEngine::GetInstance();
    const glm::ivec2 dpi = engine.GetDPI();
    // The text engine is shared, so its DPI is put back before returning. Measuring and drawing
    // the text at the same fixed DPI makes the size fit the texture.
    engine.SetDPI(k_labelDPI, k_labelDPI);

    const int style = engine.GetFontStyleIndex(styleName);
    const glm::ivec2 size = engine.GetTextSize(text, white, style);
    const Label label{size, m_core->GetLabelTextureFactory()->GetTexture(text, white, glm::vec4(0), style, size, false),
                      box};
    engine.SetDPI(dpi.x, dpi.y);
    return label;
}

void RayCaster::ExportSites(VoxelProject& project)
{
    // A peer can set the name.
    std::string fileName = project.GetProjectName() + ZR::FileSystem::GenDateTimeSecStr();
    // Separators would otherwise turn the name into folders: "a/b" becomes "a_b".
    std::ranges::replace_if(
        fileName, [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
    const std::string base = ZR::FileSystem::GetAbsolutePath("RayCaster/" + fileName, ZR::Location::Documents).string();

    const bool written =
        ZR::ReplaceFile(base + ".csv", SheetReport(project.GetProjectFile()).ToCsv(project.GetProjectName(), m_sites));
    m_core->GetHUD()->ShowMessage(written ? "Exported CSV" : "Could not export CSV", k_messageMilliseconds);

    CaptureManager* capture = m_core->GetCaptureManager();
    // The callback copies `capture` and `base` and does not use `this`, so it can run after the
    // ray caster is gone.
    const auto receiver =
        std::make_shared<CaptureCallbackReceiver>(glm::ivec2(k_pictureSize), false, [=](Raster picture) {
            capture->SetIsThumbnailCapture(false);
            WritePngFile(picture, base + ".png", ZR::Location::Documents);
        });
    capture->SetReciever(receiver);
    capture->SetIsThumbnailCapture(true);
    // Held weakly, so `IsExportPending` turns false once the last owner lets the receiver go.
    m_pictureRequest = receiver;
}

void RayCaster::DrawPreview(const glm::mat4& box, UserGeometrySync* sync)
{
    const VoxelProject* project = m_core->GetCurrentProject();
    if (!project)
        return;

    UserGeometrySync local;
    // The room's renderer takes room coordinates, so the box is converted here; `DrawSites` uses
    // the project's own renderer and does not convert.
    const glm::mat4 inRoom = project->GetTransformation()->GetCorrectedTransform() * box;
    DrawCornerColouredBox(*m_core->GetGeometryRenderer(), sync ? *sync : local, inRoom, k_boxLineSize);
    DrawCastMarkers(*m_core->GetGeometryRenderer(), sync ? *sync : local, inRoom, m_slab);
}

/// The exported picture shows the sites' numbers, large, instead of their results.
void RayCaster::DrawSites(VoxelProject& project) const
{
    GeometryRenderer& renderer = *project.GetGrFront();
    UserGeometrySync local;
    for (const Site& site : m_sites)
        DrawCornerColouredBox(renderer, local, site.transform, k_boxLineSize);

    const ITransformation& placement = *project.GetTransformation();
    // At its fit scale a volume gets 0.001 per pixel, at twice that 0.002; an export doubles
    // either.
    const float pixelSize = (IsExportPending() ? 0.002f : 0.001f) * placement.GetScale() / placement.GetFitScale();
    for (const Label& label : IsExportPending() ? m_siteNumberLabels : m_resultLabels)
    {
        renderer.AddVertex(label.transform * glm::vec4(1.3f, 1, 1.3f, 1), pixelSize, glm::ivec4(255));
        renderer.SetTexture(label.texture, label.pixelSize, label.pixelSize / 2);
        renderer.CommitBillboards();
    }
}
