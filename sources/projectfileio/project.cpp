/*
 * Forwards calls on a project handle to the implementation object that its copies share, so a
 * change made through one copy shows in the others. Some settings, such as the voxel size and the
 * creation time, bypass that object's own methods and are read or written by key through its
 * database accessor. A first conversion goes through Init, AddBlock and FinilizeConversion; a
 * project that grows live goes through DefineGeometry, then rounds of WriteBlock and CommitFrames.
 */
#include "projectfileio/project.h"

#include "projectfileio/database/database.h"
#include "projectfileio/kinds/imarisproject.h"
#include "projectfileio/kinds/mouselightproject.h"
#include "projectfileio/kinds/standardproject.h"
#include "projectfileio/projectkeys.h"
#include "projectfileio/timestamp.h"
#include "zrframework/sha256.h"

namespace ProjectIO
{
Project::Project() : Project(nullptr) {}

// A null pointer is replaced by a fresh StandardProject, so the other members can dereference
// m_impl without a check.
Project::Project(ProjectImplInterfacePtr implementation) : m_impl(std::move(implementation))
{
    if (!m_impl)
        m_impl = std::make_shared<StandardProject>();
    // A project that FindOrOpen opened has had SetPointer called already. One that failed to open,
    // or was made directly with make_shared, gets its pointer here.
    if (!m_impl->Lock())
        m_impl->SetPointer(m_impl);
}

// Drops one reference only. For a project opened through the registry, the deleter that runs with
// the last reference also releases its path.
Project::~Project() = default;

Project Project::CreateTestProject() { return {}; }

Project Project::CreateImaris() { return {std::make_shared<ImarisProject>()}; }

Project Project::CreateMouselight() { return {std::make_shared<MouselightProject>()}; }

// Acts on the shared implementation, hence on every copy of the handle. The reference is kept, so
// the registry still counts the path as open until the last copy goes.
void Project::Close() { m_impl->Terminate(); }

void Project::Wait() { m_impl->Wait(); }

ProjectStatus Project::GetStatus() const { return m_impl->GetStatus(); }

std::string Project::GetProjectName() const { return m_impl->GetProjectName(); }

fs::path Project::GetPathToQzgFile() const { return m_impl->GetPathToQzgFile(); }

std::string Project::GetProjectHash() const { return m_impl->GetProjectHash(); }

DBAccessor Project::GetDBAccessor() const { return m_impl->GetDBAccessor(); }

DataType Project::GetDataType() const { return m_impl->GetDataType(); }

Channels Project::GetChannelCount() const { return m_impl->GetChannelCount(); }

int Project::GetFrameCount() const { return m_impl->GetFrameCount(); }

glm::ivec3 Project::GetBlockSize() const { return m_impl->GetBlockSize(); }

int Project::GetPyramidHeight() const { return m_impl->GetPyramidHeight(); }

int Project::GetTreeK() const { return m_impl->GetTreeK(); }

Geometry Project::GetGeometry() const { return m_impl->GetGeometry(); }

Raster::DataType Project::GetRasterType() const { return m_impl->GetRasterType(); }

CoordinateFrame Project::GetCoordinateFrame() const { return m_impl->GetCoordinateFrame(); }

// Const covers the handle's pointer, not what it points to, so even a const handle gives out a
// mask file that can be changed.
MaskFile& Project::GetMaskFile() const { return m_impl->GetMaskFile(); }

std::string Project::GetLastError() const { return m_impl->GetLastError(); }

std::vector<std::string> Project::GetNotices() const { return m_impl->GetNotices(); }

glm::mat4 Project::GetSWCTransform() { return m_impl->GetSWCTransform(); }

glm::vec3 Project::GetProjectDimensions() const { return m_impl->GetProjectDimensions(GetVoxelSize()); }

glm::ivec3 Project::GetProjectDimensionsInUnitVoxels() const { return m_impl->GetExtent(); }

glm::vec3 Project::GetVoxelSize() const { return m_impl->GetVoxelSize(); }

// Looks for the key and not at the value, so a stored size that equals the default still counts.
bool Project::HasVoxelSize() const { return GetDBAccessor().HasKey(Keys::k_voxelSize); }

void Project::SetVoxelSize(glm::vec3 size) { GetDBAccessor().PutVec3(Keys::k_voxelSize, size); }

std::string Project::GetVoxelUnit() const { return GetDBAccessor().GetString(Keys::k_voxelUnit); }

// Goes through the implementation, unlike the voxel size, because the spelling of micrometres is
// unified there; writing the key directly would skip that.
void Project::SetVoxelUnit(const std::string& unit) { m_impl->SetVoxelUnit(unit); }

std::string Project::GetProjectCreationTime() const { return GetDBAccessor().GetString(Keys::k_creationTime); }

void Project::SetProjectCreationTime() { GetDBAccessor().PutString(Keys::k_creationTime, FormatTimestamp()); }

void Project::SetSourceDisplayTexts(const std::string& window, const std::string& contrast)
{
    DBAccessor db = GetDBAccessor();
    // The first text stored wins, and an empty one leaves the key free for a later call. Calls
    // with ("a", "") and then ("b", "c") leave window "a" and contrast "c".
    if (!window.empty() && !db.HasKey(Keys::k_sourceWindow))
        db.PutString(Keys::k_sourceWindow, window);
    if (!contrast.empty() && !db.HasKey(Keys::k_sourceContrast))
        db.PutString(Keys::k_sourceContrast, contrast);
}

void Project::CreateBlockHash()
{
    // Without frames there is no root block to read, and a hash stored earlier stays as it is.
    if (GetFrameCount() == 0)
        return;
    // Block path 0 is the root. The empty reservation means that the raster's bytes are not taken
    // out of one, and the block stays in the cache.
    const Raster root = GetBlockSynchronous(0, 0, {}, true);
    // A damaged root comes back invalid and must not be hashed.
    if (root.Valid())
        m_impl->SetBlockHash(sha256(root.GetData(), root.GetDataSize()));
}

// The implementation takes the block path before the frame. Both are int, so the compiler would
// not notice a mix-up: GetBlock(2, 9, true) here becomes GetBlock(9, 2, true) there.
Raster Project::GetBlock(int frame, int blockPath, bool load) { return m_impl->GetBlock(blockPath, frame, load); }

Raster Project::GetBlock(int frame, int blockPath, bool load, std::function<bool()> stillNeeded)
{
    return m_impl->GetBlock(blockPath, frame, load, std::move(stillNeeded));
}

Raster Project::GetBlockSynchronous(int frame, int blockPath, MemoryReservation reservation, bool keepInCache)
{
    return m_impl->GetBlockSynchronous(blockPath, frame, reservation, keepInCache);
}

bool Project::DoesBlockExist(int frame, int blockPath) { return m_impl->DoesBlockExist(blockPath, frame); }

MemoryReserver Project::GetReserver() { return m_impl->GetReserver(); }

size_t Project::GetCacheSize() { return m_impl->GetCacheSize(); }

size_t Project::GetMaxCacheSize() { return m_impl->GetMaxCacheSize(); }

void Project::SetMaxCacheSize(size_t bytes) { m_impl->SetMaxCacheSize(bytes); }

void Project::SetMinCacheSize(size_t bytes) { m_impl->SetMinCacheSize(bytes); }

void Project::Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount, int pyramidHeight)
{
    m_impl->Init(dataType, channels, blockSize, frameCount, pyramidHeight);
}

bool Project::AddBlock(Raster block, int frame, int blockPath, MemoryReservation reservation, bool keepInCache)
{
    return m_impl->AddBlock(std::move(block), blockPath, frame, reservation, keepInCache);
}

bool Project::WriteBlock(const Raster& block, int frame, int blockPath)
{
    return m_impl->WriteBlock(block, blockPath, frame);
}

bool Project::DefineGeometry(DataType dataType, Channels channels, const Geometry& geometry)
{
    return m_impl->DefineGeometry(dataType, channels, geometry);
}

// With a count of 3, blocks written for frame 3 are counted only after CommitFrames(4);
// CommitFrames(2) would not lower the count.
bool Project::CommitFrames(int frameCount) { return m_impl->CommitFrames(frameCount); }

bool Project::RepeatPreviousFrame(int frame) { return m_impl->RepeatPreviousFrame(frame); }

void Project::AbortWriting() { m_impl->AbortWriting(); }

void Project::FinilizeConversion() { m_impl->FinalizeConversion(); }

std::vector<glm::ivec2> Project::GetThresholds(const std::string& experiment, int preset)
{
    // Thresholds are one pair per channel in the data's own values, hence the type and channel
    // count.
    return m_impl->GetThresholds(experiment, preset, GetDataType(), GetChannelCount());
}

void Project::CopyShaderSettingsFromProject(Project& source) { m_impl->CopyShaderSettingsFrom(*source.m_impl); }

bool Project::SetMaskRaster(Raster mask, int regionId, const std::string& experiment)
{
    // The mask is stored at block size, which is zero until the project has a geometry, so that
    // must be defined first.
    return m_impl->SetMaskRaster(std::move(mask), regionId, experiment, GetBlockSize());
}

std::vector<int> Project::GetRoiIDList() { return m_impl->GetRoiIDList(); }
} // namespace ProjectIO
