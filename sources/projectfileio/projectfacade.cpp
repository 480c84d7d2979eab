// The members of `Project` that only pass a call on to `ProjectMeta`.

#include "projectfileio/project.h"

#include "projectfileio/projectimplinterface.h"

namespace ProjectIO
{
// `m_impl` is dereferenced without a test, here and in the members below, so it has to point to an
// implementation before any of them is called. Arguments go through unchanged: whether an empty or
// already registered name is acceptable is decided behind `m_impl`.
void Project::AddExperiment(const std::string& experiment) { m_impl->AddExperiment(experiment); }

// `ProjectMeta::SetExperiment` is virtual, unlike the other experiment members, so this call lands
// in the override of the kind of project if it has one.
void Project::SetExperiment(const std::string& experiment) { m_impl->SetExperiment(experiment); }

std::string Project::GetCurrentExperiment() { return m_impl->GetCurrentExperiment(); }

void Project::DeleteExperiment(const std::string& experiment) { m_impl->DeleteExperiment(experiment); }

// The result has to be handed back: a caller that drops it cannot tell a refused copy from a
// finished one.
bool Project::CopyExperiment(const std::string& source, const std::string& target)
{
    return m_impl->CopyExperiment(source, target);
}

// All three arguments are strings, so a call with two of them swapped still compiles. The order is
// prefix, source, target, as in `ProjectMeta`.
bool Project::CopyAnnotations(const std::string& prefix, const std::string& source, const std::string& target)
{
    return m_impl->CopyAnnotations(prefix, source, target);
}

// A frame that was set takes precedence over the default one, which is derived from the voxel size
// at the time of asking and so follows later changes of that size.
void Project::SetCoordinateFrame(const CoordinateFrame& frame) { m_impl->SetCoordinateFrame(frame); }

std::string Project::GetCitation() { return m_impl->GetCitation(); }

// The citation and the settings after it, down to the live acquisition ones, take no experiment.
// They are stored under keys of the whole project, so a change made in one experiment shows in the
// others too.
void Project::SetCitation(const std::string& citation) { m_impl->SetCitation(citation); }

glm::vec3 Project::GetAcquisitionCoordinate() { return m_impl->GetAcquisitionCoordinate(); }

void Project::SetAcquisitionCoordinate(const glm::vec3& coordinate) { m_impl->SetAcquisitionCoordinate(coordinate); }

float Project::GetSampleWeight() { return m_impl->GetSampleWeight(); }

void Project::SetSampleWeight(float grams) { m_impl->SetSampleWeight(grams); }

float Project::GetGrayLevelDensityRatio() { return m_impl->GetGrayLevelDensityRatio(); }

void Project::SetGrayLevelDensityRatio(float ratio) { m_impl->SetGrayLevelDensityRatio(ratio); }

bool Project::GetUseDensityRatio() { return m_impl->GetUseDensityRatio(); }

// The switch has a key of its own beside the ratio's, so a ratio can stay stored while its use is
// off.
void Project::SetUseDensityRatio(bool use) { m_impl->SetUseDensityRatio(use); }

unsigned short Project::GetMedianFilterSize() { return m_impl->GetMedianFilterSize(); }

// The type has no negative values: an `int` of -1 is converted at the call and arrives as 65535
// where `unsigned short` has 16 bits. A caller that holds a signed value has to check it first.
void Project::SetMedianFilterSize(unsigned short size) { m_impl->SetMedianFilterSize(size); }

// The channel goes on as it came. The database key of an estimate ends in a channel counted from
// 1, so take care which count a caller uses.
uint64_t Project::GetTotalGrayLevelEstimate(int channel) { return m_impl->GetTotalGrayLevelEstimate(channel); }

// `ProjectMeta` also has `SetBlockHash`, which has no forward among these members: through them
// the hash can be read but not changed.
std::string Project::GetBlockHash() { return m_impl->GetBlockHash(); }

std::string Project::GetLiveAcquisitionDirectory() { return m_impl->GetLiveAcquisitionDirectory(); }

void Project::SetLiveAcquisitionDirectory(const std::string& directory)
{
    m_impl->SetLiveAcquisitionDirectory(directory);
}

int Project::GetLiveFilesPerImage() { return m_impl->GetLiveFilesPerImage(); }

void Project::SetLiveFilesPerImage(int count) { m_impl->SetLiveFilesPerImage(count); }

void Project::ApplyWindowDefaults(const std::string& experiment) { m_impl->ApplyWindowDefaults(experiment); }

void Project::ApplyContrastDefaults(const std::string& experiment) { m_impl->ApplyContrastDefaults(experiment); }

// Neither this nor `ApplyMIPModel` takes an experiment, whereas the window and contrast defaults
// go to the one that is named.
void Project::ApplyAbsorptionModel() { m_impl->ApplyAbsorptionModel(); }

void Project::ApplyMIPModel() { m_impl->ApplyMIPModel(); }

// The planes come back by value, so changing the returned vector does not change the project.
std::vector<glm::vec4> Project::GetCutplanes(const std::string& experiment) { return m_impl->GetCutplanes(experiment); }

int Project::GetNumberOfCounts(const std::string& experiment) { return m_impl->GetNumberOfCounts(experiment); }

// Deleting reports nothing back; `GetNumberOfCounts` is the way to see what is left.
void Project::DeleteCounts(const std::string& experiment) { m_impl->DeleteCounts(experiment); }

int Project::GetNumberOfMeasurements(const std::string& experiment)
{
    return m_impl->GetNumberOfMeasurements(experiment);
}

void Project::DeleteMeasurements(const std::string& experiment) { m_impl->DeleteMeasurements(experiment); }

void Project::DeleteTraces(const std::string& experiment) { m_impl->DeleteTraces(experiment); }

int Project::GetNumberOfOnionSeries(const std::string& experiment)
{
    return m_impl->GetNumberOfOnionSeries(experiment);
}

void Project::DeleteOnionSeries(const std::string& experiment) { m_impl->DeleteOnionSeries(experiment); }

int Project::GetNumberOfSkeletonNodes(const std::string& experiment)
{
    return m_impl->GetNumberOfSkeletonNodes(experiment);
}

void Project::DeleteSkeletons(const std::string& experiment) { m_impl->DeleteSkeletons(experiment); }

// Concerns the one mesh operation that `ProjectMeta` currently holds, as do the three getters
// below. Once another operation has replaced it, they report on that one instead.
void Project::CancelMeshIO() { m_impl->CancelMeshIO(); }

float Project::GetMeshIOPercentage() { return m_impl->GetMeshIOPercentage(); }

std::string Project::GetMeshIOName() { return m_impl->GetMeshIOName(); }

// Each getter asks anew, so the percentage, the name and this pair can stem from different
// moments, or from different operations if one was replaced in between.
std::pair<int, int> Project::GetMeshIOItemizedProgress() { return m_impl->GetMeshIOItemizedProgress(); }

std::map<std::string, std::pair<int, int>> Project::GetMeshNamesAndSizes(const std::string& experiment)
{
    return m_impl->GetMeshNamesAndSizes(experiment);
}

void Project::RenameMesh(const std::string& experiment, const std::string& oldName, const std::string& newName)
{
    m_impl->RenameMesh(experiment, oldName, newName);
}

void Project::DeleteMeshByName(const std::string& experiment, const std::string& mesh)
{
    m_impl->DeleteMeshByName(experiment, mesh);
}

void Project::DeleteAllMeshes(const std::string& experiment) { m_impl->DeleteAllMeshes(experiment); }

// The colour travels as a single `int`, the same form in which `GetMeshColors` returns it for each
// mesh name.
bool Project::SetMeshColor(const std::string& experiment, const std::string& mesh, const int& color)
{
    return m_impl->SetMeshColor(experiment, mesh, color);
}

std::map<std::string, int> Project::GetMeshColors(const std::string& experiment)
{
    return m_impl->GetMeshColors(experiment);
}

bool Project::RandomizeMeshColors(const std::string& experiment) { return m_impl->RandomizeMeshColors(experiment); }

bool Project::ExportMeshReviewJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportMeshReviewJSON(experiment, path);
}

bool Project::ImportMeshReviewJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportMeshReviewJSON(experiment, path);
}

std::vector<std::string> Project::GetTags(const std::string& experiment) { return m_impl->GetTags(experiment); }

bool Project::CreateTag(const std::string& experiment, const std::string& tag)
{
    return m_impl->CreateTag(experiment, tag);
}

bool Project::DeleteTag(const std::string& experiment, const std::string& tag)
{
    return m_impl->DeleteTag(experiment, tag);
}

void Project::SetTagOpacity(const std::string& experiment, const std::string& tag, float opacity)
{
    m_impl->SetTagOpacity(experiment, tag, opacity);
}

std::vector<std::string> Project::GetMeshTags(const std::string& experiment, const std::string& mesh)
{
    return m_impl->GetMeshTags(experiment, mesh);
}

// The tag comes before the mesh, here and in `RemoveTagFromMesh`. Both are strings, so the
// compiler does not notice a swapped pair.
bool Project::AddTagToMesh(const std::string& experiment, const std::string& tag, const std::string& mesh)
{
    return m_impl->AddTagToMesh(experiment, tag, mesh);
}

bool Project::RemoveTagFromMesh(const std::string& experiment, const std::string& tag, const std::string& mesh)
{
    return m_impl->RemoveTagFromMesh(experiment, tag, mesh);
}

bool Project::SetPDB(const std::string& experiment, const std::string& structure, const glm::mat4& transform)
{
    return m_impl->SetPDB(experiment, structure, transform);
}

std::vector<std::string> Project::GetPDBs(const std::string& experiment) { return m_impl->GetPDBs(experiment); }

bool Project::DeletePDB(const std::string& experiment, const std::string& structure)
{
    return m_impl->DeletePDB(experiment, structure);
}

bool Project::CreateLabel(const std::string& experiment, const std::string& label)
{
    return m_impl->CreateLabel(experiment, label);
}

bool Project::DeleteLabel(const std::string& experiment, const std::string& label)
{
    return m_impl->DeleteLabel(experiment, label);
}

std::vector<std::string> Project::GetLabels(const std::string& experiment) { return m_impl->GetLabels(experiment); }

// The region is passed on explicitly, so the default of 1 that `ProjectMeta` declares has no
// effect on calls made through here.
glm::vec3 Project::GetMinROIPoint(const std::string& experiment, int regionId)
{
    return m_impl->GetMinROIPoint(experiment, regionId);
}

glm::vec3 Project::GetMaxROIPoint(const std::string& experiment, int regionId)
{
    return m_impl->GetMaxROIPoint(experiment, regionId);
}

Raster Project::GetMaskRaster(const std::string& experiment, const glm::ivec3& size, int regionId)
{
    return m_impl->GetMaskRaster(experiment, size, regionId);
}

int Project::GetNumberOfMVDPoints(const std::string& experiment) { return m_impl->GetNumberOfMVDPoints(experiment); }

void Project::DeleteMultivariateData(const std::string& experiment) { m_impl->DeleteMultivariateData(experiment); }

// One call takes all three fields, but each has its own getter, so a reader that needs them
// together has to make three calls.
bool Project::SetDVIDFields(const std::string& experiment, const std::string& server, const std::string& uuid,
                            const std::string& dataTypeName)
{
    return m_impl->SetDVIDFields(experiment, server, uuid, dataTypeName);
}

std::string Project::GetDVIDServer(const std::string& experiment) { return m_impl->GetDVIDServer(experiment); }

std::string Project::GetDVIDUUID(const std::string& experiment) { return m_impl->GetDVIDUUID(experiment); }

std::string Project::GetDVIDDataTypeName(const std::string& experiment)
{
    return m_impl->GetDVIDDataTypeName(experiment);
}
} // namespace ProjectIO
