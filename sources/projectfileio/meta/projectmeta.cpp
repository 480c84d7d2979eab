// Experiments and the settings of the whole project.

#include "projectfileio/projectmeta.h"

#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/projectkeys.h"
#include "zrframework/zrverify.h"

using namespace ProjectIO;

ProjectMeta::~ProjectMeta() = default;

// Makes the experiment current for the whole database, even when called from a getter, and reports
// an unknown name. Another thread can switch it again at once, which is why callers build their
// keys with EntryKey.
bool ProjectMeta::EnterExperiment(const std::string& experiment)
{
    return QZCHECK(m_db.SetExperiment(experiment), "The project has no experiment named \"%s\"", experiment.c_str());
}

// An empty prefix matches everything stored under the source's name.
bool ProjectMeta::CopyExperiment(const std::string& source, const std::string& target)
{
    return CopyAnnotations("", source, target);
}

// Replaces the target's entries under the prefix with the source's. With "meshColors::", the entry
// "A::meshColors::x" is copied to "B::meshColors::x", and entries that only B had are gone.
bool ProjectMeta::CopyAnnotations(const std::string& prefix, const std::string& source, const std::string& target)
{
    if (source.empty() || target.empty())
        return false;
    DBBatch batch;
    // The deletion has to come first in the batch, or it would take the new copies with it.
    batch.DeleteKeysWithPrefix(EntryKey(target, prefix));
    CopyEntries(m_db, EntryKey(source, prefix), EntryKey(target, prefix), batch);
    return m_db.Write(batch);
}

void ProjectMeta::SetCoordinateFrame(const CoordinateFrame& frame)
{
    const std::lock_guard lock(m_mutex);
    m_coordinateFrame = frame;
}

CoordinateFrame ProjectMeta::GetCoordinateFrame()
{
    // The lock lasts until the end of this if statement, so the database is read below without
    // holding it.
    if (const std::lock_guard lock(m_mutex); m_coordinateFrame)
        return *m_coordinateFrame;
    // Until a frame is set, it is put together from the stored voxel size and the extent on each
    // call.
    return {GetVoxelSize(m_db), GetExtent()};
}

void ProjectMeta::AddExperiment(const std::string& experiment) { m_db.AddExperiment(experiment); }

void ProjectMeta::SetExperiment(const std::string& experiment) { m_db.SetExperiment(experiment); }

void ProjectMeta::DeleteExperiment(const std::string& experiment) { m_db.DeleteExperiment(experiment); }

std::string ProjectMeta::GetCurrentExperiment() { return m_db.GetCurrentExperiment(); }

std::string ProjectMeta::GetCitation() { return m_db.GetString(Keys::k_citation); }

void ProjectMeta::SetCitation(const std::string& citation) { m_db.PutRecord(Keys::k_citation, citation); }

std::string ProjectMeta::GetBlockHash() { return m_db.GetString(Keys::k_blockHash); }

void ProjectMeta::SetBlockHash(const std::string& hash) { m_db.PutRecord(Keys::k_blockHash, hash); }

std::string ProjectMeta::GetLiveAcquisitionDirectory() { return m_db.GetString(Keys::k_liveDirectory); }

void ProjectMeta::SetLiveAcquisitionDirectory(const std::string& directory)
{
    m_db.PutRecord(Keys::k_liveDirectory, directory);
}

// For this and the getters below, the second argument is what a project without the record gives.
int ProjectMeta::GetLiveFilesPerImage() { return m_db.GetRecord(Keys::k_liveFilesPerImage, 0); }

void ProjectMeta::SetLiveFilesPerImage(int count) { m_db.PutRecord(Keys::k_liveFilesPerImage, count); }

glm::vec3 ProjectMeta::GetAcquisitionCoordinate()
{
    return m_db.GetRecord(Keys::k_acquisitionCoordinate, glm::vec3(0.0f));
}

void ProjectMeta::SetAcquisitionCoordinate(const glm::vec3& coordinate)
{
    m_db.PutRecord(Keys::k_acquisitionCoordinate, coordinate);
}

float ProjectMeta::GetSampleWeight() { return m_db.GetRecord(Keys::k_sampleWeight, 0.0f); }

void ProjectMeta::SetSampleWeight(float grams) { m_db.PutRecord(Keys::k_sampleWeight, grams); }

float ProjectMeta::GetGrayLevelDensityRatio() { return m_db.GetRecord(Keys::k_grayLevelDensityRatio, 1.0f); }

void ProjectMeta::SetGrayLevelDensityRatio(float ratio) { m_db.PutRecord(Keys::k_grayLevelDensityRatio, ratio); }

bool ProjectMeta::GetUseDensityRatio() { return m_db.GetRecord(Keys::k_useDensityRatio, false); }

void ProjectMeta::SetUseDensityRatio(bool use) { m_db.PutRecord(Keys::k_useDensityRatio, use); }

// The default is typed to match the unsigned short that the setter stores; a plain 0 would be an
// int.
unsigned short ProjectMeta::GetMedianFilterSize() { return m_db.GetRecord(Keys::k_medianFilterSize, uint16_t{0}); }

void ProjectMeta::SetMedianFilterSize(unsigned short size) { m_db.PutRecord(Keys::k_medianFilterSize, size); }

uint64_t ProjectMeta::GetTotalGrayLevelEstimate(int channel)
{
    // Channels count from 0 here but from 1 in the keys, so channel 0 reads the record ending in
    // "1". The sum is made in 64 bits so that it cannot overflow an int.
    return m_db.GetRecord<uint64_t>(Keys::k_grayLevelEstimate + std::to_string(int64_t{channel} + 1));
}
