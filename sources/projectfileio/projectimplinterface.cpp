/*
 * Supplies what the kinds of project have in common: opening and closing the working database,
 * keeping errors and notices, and default answers that a kind can override. Extents follow from
 * the block size and pyramid height that the kind reports. `InitDB` opens the database on demand
 * and turns an exception into a kept message, while the protected `OpenDatabase` lets it through.
 * `Fail`, `AddNotice` and their getters share one mutex, because messages may come from several
 * threads.
 */
#include "projectfileio/projectimplinterface.h"

#include "projectfileio/database/database.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/projectkeys.h"
#include "zrframework/zrlog.h"

#include <leveldb/options.h>

#include <algorithm>
#include <iterator>

namespace ProjectIO
{
// The mask file gets a reference to an object still under construction. The derived kind and the
// error members declared after `m_maskFile` do not exist yet, so the constructor of `MaskFile`
// must not use them.
ProjectImplInterface::ProjectImplInterface() : m_maskFile(std::make_unique<MaskFile>(*this)) {}

ProjectImplInterface::~ProjectImplInterface()
{
    // A running import writes to the database, and the mask file is only ours while we hold the database's lock.
    SetMeshOperation(nullptr);
    // Left to itself, this member would be destroyed after the destructor's body, and so after the
    // database has closed.
    m_maskFile.reset();
    m_db.GetDatabase().Close();
}

Raster ProjectImplInterface::GetBlock(int path, int timePoint, bool request)
{
    return GetBlock(path, timePoint, request, [] { return true; });
}

int ProjectImplInterface::GetTreeK() { return k_treeK; }

std::string ProjectImplInterface::GetProjectHash() { return {}; }

std::string ProjectImplInterface::GetProjectName() { return m_paths.name; }

fs::path ProjectImplInterface::GetPathToQzgFile() { return m_paths.voxels; }

glm::mat4 ProjectImplInterface::GetSWCTransform() { return glm::mat4(1.0f); }

glm::vec3 ProjectImplInterface::GetVoxelSize() { return ProjectIO::GetVoxelSize(m_db); }

// Only an exact match is replaced: the bytes B5 6D, or C2 B5 6D in UTF-8, are stored as CE BC 6D,
// while `nm` is stored as it came.
void ProjectImplInterface::SetVoxelUnit(const std::string& unit)
{
    // File formats spell the micro sign in Latin-1 or as U+00B5, and everything that shows a unit expects U+03BC.
    m_db.PutString(Keys::k_voxelUnit, unit == "\xB5m" || unit == "\u00B5m" ? "\u03BCm" : unit);
}

glm::vec3 ProjectImplInterface::GetProjectDimensions(glm::vec3 scale) { return glm::vec3(GetExtent()) * scale; }

glm::ivec3 ProjectImplInterface::GetExtent() { return GetGeometry().GetExtent(); }

Geometry ProjectImplInterface::GetGeometry() { return {GetBlockSize(), GetPyramidHeight()}; }

Raster::DataType ProjectImplInterface::GetRasterType()
{
    return DataTypeAndChannelToRasterType(GetDataType(), GetChannelCount());
}

MaskFile& ProjectImplInterface::GetMaskFile() { return *m_maskFile; }

DBAccessor ProjectImplInterface::GetDBAccessor() { return m_db; }

bool ProjectImplInterface::InitDB(leveldb::Options& options)
{
    if (m_db.HasDatabase())
        return true;
    if (m_paths.database.empty())
        return Fail("Can not open DB in a project that has no file.");
    try
    {
        // With `false`, finding no snapshot logs a warning, but the call still succeeds.
        OpenDatabase(options, false);
        return true;
    }
    catch (const std::exception& error)
    {
        return Fail(error.what());
    }
}

void ProjectImplInterface::OpenDatabase(bool isNew) { OpenDatabase(leveldb::Options(), isNew); }

void ProjectImplInterface::OpenDatabase(const leveldb::Options& options, bool isNew)
{
    const Database::Source source = m_db.GetDatabase().Open(m_paths, options, m_key);
    if (source == Database::Source::Nowhere && !isNew)
        Print(LogWarning, "No valid .qzm or .bak files found to initialize project database.");
}

ProjectImplInterfacePtr ProjectImplInterface::Lock() { return m_self.lock(); }

// Kept as a weak pointer, since a shared one would make the object own itself and never be
// destroyed.
void ProjectImplInterface::SetPointer(ProjectImplInterfacePtr self) { m_self = self; }

bool ProjectImplInterface::WriteBlock(const Raster&, int, int) { return RefuseWriting(); }

bool ProjectImplInterface::DefineGeometry(DataType, Channels, const Geometry&) { return RefuseWriting(); }

bool ProjectImplInterface::CommitFrames(int) { return RefuseWriting(); }

bool ProjectImplInterface::RepeatPreviousFrame(int) { return RefuseWriting(); }

void ProjectImplInterface::AbortWriting() {}

bool ProjectImplInterface::RefuseWriting() { return Fail("The voxels of this kind of project can not be changed."); }

std::vector<std::string> ProjectImplInterface::GetNotices() const
{
    std::vector<std::string> notices;
    {
        // Held just for the copy, and released before the database is asked for its notices.
        const std::lock_guard lock(m_errorMutex);
        notices = m_notices;
    }
    std::ranges::copy(m_db.GetDatabase().GetNotices(), std::back_inserter(notices));
    return notices;
}

void ProjectImplInterface::AddNotice(const std::string& notice)
{
    Print(LogWarning, "%s", notice.c_str());
    const std::lock_guard lock(m_errorMutex);
    m_notices.push_back(notice);
}

std::string ProjectImplInterface::GetLastError() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

bool ProjectImplInterface::Fail(const std::string& message)
{
    {
        const std::lock_guard lock(m_errorMutex);
        m_lastError = message;
    }
    Print(LogError, "%s", message.c_str());
    return false;
}
} // namespace ProjectIO
