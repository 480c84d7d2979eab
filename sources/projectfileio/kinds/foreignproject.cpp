/*
 * Finishes the opening of a project on foreign files: it checks the header, opens the database and
 * records the source's voxel size.
 */
#include "projectfileio/kinds/foreignproject.h"

#include "projectfileio/projectkeys.h"
#include "projectfileio/timestamp.h"

#include <stdexcept>

namespace ProjectIO
{
void ForeignProject::Adopt(const MainHeader& header, glm::vec3 voxelSize, const std::string& voxelUnit)
{
    if (!header.IsValid())
        throw std::runtime_error("A project can not have this data type, block size or number of blocks.");

    // A backup alone already counts as an existing database.
    OpenDatabase(!fs::exists(m_paths.snapshot) && !fs::exists(m_paths.backup));
    m_header = header;
    // One axis that is zero, negative or NaN replaces the whole size by 1.
    m_sourceVoxelSize = glm::all(glm::greaterThan(voxelSize, glm::vec3(0.0f))) ? voxelSize : glm::vec3(1.0f);
    m_sourceVoxelUnit = voxelUnit;
    StoreVoxelSize();
    if (!m_db.HasKey(Keys::k_creationTime))
        m_db.PutString(Keys::k_creationTime, FormatTimestamp());
}

void ForeignProject::StoreVoxelSize()
{
    if (m_db.GetVec3(Keys::k_voxelSize, glm::vec3(0.0f)) != glm::vec3(0.0f))
        return;
    // The size is written after the unit, because its presence marks both as stored.
    SetVoxelUnit(m_sourceVoxelUnit);
    m_db.PutVec3(Keys::k_voxelSize, m_sourceVoxelSize);
}
} // namespace ProjectIO
