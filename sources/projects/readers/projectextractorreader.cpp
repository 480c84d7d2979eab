/*
 * Opens the loaded project, cut to its region if one is shown, as a source for a new project, and
 * carries the look of the chosen channels over to that project. The reader takes what it needs
 * from the `Core` during construction. CopyColorsToROIProject is a separate step that writes
 * colours and render settings straight into the target's database.
 */
#include "projects/readers/projectextractorreader.h"

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "projects/voxelproject/voxelproject.h"

#include <algorithm>

namespace
{
constexpr int k_channelCount = ProjectIO::FourChannels;
constexpr std::string_view k_colorKey = "colorSwitch::";

ProjectIO::Project GetLoadedProject(Core* core)
{
    const VoxelProject* loaded = core ? BaseProject::ToVoxelProject(core->GetProject()) : nullptr;
    return loaded && loaded->IsOpen() ? loaded->GetProjectFile() : ProjectIO::Project();
}

/// The voxels of the loaded project's region, if it shows one.
std::optional<VoxelBox> GetRegion(Core* core)
{
    const VoxelProject* loaded = core ? BaseProject::ToVoxelProject(core->GetProject()) : nullptr;
    if (!loaded || !loaded->IsOpen() || !loaded->GetROIManager()->GetShowRoi())
        return std::nullopt;

    // The region comes as fractions of the volume: 0.25 on an axis of 200 voxels becomes 50.
    const auto [min, max] = loaded->GetROIManager()->GetNormalizedRoiForMarchingCubes();
    const glm::vec3 extent = loaded->GetProjectFile().GetProjectDimensionsInUnitVoxels();
    return VoxelBox{glm::round(min * extent), glm::round(max * extent)};
}

/// Entry i becomes entry `channels[i]`; the others stay.
template <class Values>
Values Reorder(const Values& values, const std::vector<int>& channels)
{
    // Reads come from `values` and writes go to the copy, so a swap such as {1, 0} works. An index
    // outside 0 to 3 leaves its entry alone. `values` needs at least four entries.
    Values reordered = values;
    for (int i = 0; i < std::min<int>(std::ssize(channels), k_channelCount); ++i)
        if (channels[i] >= 0 && channels[i] < k_channelCount)
            reordered[i] = values[channels[i]];
    return reordered;
}

std::vector<int> GetColorIds(const VoxelProject& project, int preset)
{
    // Presets are told apart by how many characters their key has lost.
    const ProjectIO::DBAccessor database = project.GetProjectFile().GetDBAccessor();
    std::vector<int> ids =
        database.GetIntList(database.ScopedKey(k_colorKey.substr(std::clamp<int>(preset, 0, k_colorKey.size()))));
    // A short or missing list is filled up with the project's own colour for each channel, which
    // also gives Reorder the four entries it needs.
    while (std::ssize(ids) < k_channelCount)
        ids.push_back(project.GetColorIdForChannel(static_cast<int>(ids.size())));
    return ids;
}

void ReorderParameters(RenderSchemes::Render& render, const std::vector<int>& channels)
{
    for (const char* name :
         {"RGBA Threshold Low", "RGBA Threshold High", "RGBA Window Low", "RGBA Window High", "Contrast"})
        if (auto* parameter = render.FindVect4(name))
            parameter->value = Reorder(parameter->value, channels);

    // The brightness of four channels is split over two parameters, so they are joined for
    // reordering and split again. If either is missing, both stay as they are.
    auto* firstThree = render.FindVect3("Brightness");
    auto* fourth = render.FindFloat("Brightness  Ch. 4");
    if (!firstThree || !fourth)
        return;
    const glm::vec4 brightness = Reorder(glm::vec4(firstThree->value, fourth->value), channels);
    firstThree->value = brightness;
    fourth->value = brightness.w;
}
} // namespace

ProjectExtractorReader::ProjectExtractorReader(Core* core) : ProjectBoxReader(GetLoadedProject(core), GetRegion(core))
{
}

void ProjectExtractorReader::CopyColorsToROIProject(VoxelProject* source, ProjectIO::Project target, int shaderPreset,
                                                    const std::vector<int>& channels)
{
    if (!source || !source->IsOpen())
        return;

    ProjectIO::DBAccessor database = target.GetDBAccessor();
    // Whichever preset was read, the target gets the colours under the full key, which is that of
    // preset 0. They are written even if there is no current render.
    database.PutIntList(database.ScopedKey(k_colorKey), Reorder(GetColorIds(*source, shaderPreset), channels));

    const RenderSchemes::Render* current = source->GetRenderSchemes()->GetCurrentRender();
    if (!current)
        return;
    // Works on a copy, so that the source project keeps its own channel order.
    RenderSchemes::Render render = *current;
    ReorderParameters(render, channels);
    database.PutString(database.ScopedKey("activeRenderer"), render.GetName());
    for (const auto& [name, text] : render.ToMap())
        database.PutString(database.ScopedKey("renders::" + render.GetName() + "::" + name), text);
}

DataProvider GetProjectExtractorDataProvider(Core* core)
{
    return DataProvider(std::make_shared<ProjectExtractorReader>(core));
}
