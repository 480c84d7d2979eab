/*
 * Exports a project's masks, and on request its volume, as one TIFF for each z plane.
 * `ExportTiffFile` cuts the full-resolution extent into slabs, reads each slab as one raster and
 * hands it to a `PlaneWriter`, whose workers write its planes in parallel. A slab is read only
 * after the one before it is written, which bounds the memory. The loop and the workers watch the
 * same two flags, for cancelling and for failure.
 */
#include "projectfileio/masks/maskoctreerasterextractor.h"

#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "projectfileio/masks/maskoctreereader.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

namespace
{
constexpr size_t k_slabBytes = 256 << 20;

/// Writes slabs of a volume as numbered planes, several at a time.
class PlaneWriter
{
public:
    explicit PlaneWriter(const std::atomic<bool>& shouldCancel) : m_shouldCancel(shouldCancel) {}

    bool HasFailed() const { return m_failed; }
    bool ShouldGoOn() const { return !m_failed && !m_shouldCancel; }

    void Write(const Raster& slab, int firstPlane, const fs::path& stem)
    {
        // The flag is never cleared, so one bad slab or plane ends the whole export; once it is
        // set, the tasks below write nothing.
        m_failed = m_failed || !slab.Valid();
        for (int z = 0; z < slab.GetSize().z; ++z)
        {
            // The task refers to `slab`, `stem` and `firstPlane` but copies `z`. In a slab from
            // plane 64, `z` 3 goes to a name ending in _Z-00067.tiff.
            m_workers.PushTask(std::function<void()>([&, z] {
                if (ShouldGoOn() && !WritePlane(slab, z, stem.string() + ZR::Format("_Z-%05d.tiff", firstPlane + z)))
                    m_failed = true;
            }));
        }
        // Without this wait the tasks could outlive the arguments they refer to.
        m_workers.WaitUntilIdle();
    }

private:
    static bool WritePlane(const Raster& slab, int z, const fs::path& path)
    {
        return WriteTiffScanlines(slab.GetScanLinePtr(0, z), slab.GetSize().x, slab.GetSize().y,
                                  static_cast<int>(slab.GetBytesPerVoxel()), slab.GetChannelCount(), path,
                                  slab.GetComponentType() >= ProjectIO::HALF_FLOAT) == 0;
    }

    const std::atomic<bool>& m_shouldCancel;
    std::atomic<bool> m_failed = false;
    TaskManager m_workers;
};
} // namespace

MaskOctreeRasterExtractor::MaskOctreeRasterExtractor(Core*) {}

void MaskOctreeRasterExtractor::ExportTiffFile(ProjectIO::Project project, const std::string& path, bool includeImage)
{
    if (project.GetStatus() == ProjectIO::PS_INVALID || project.GetFrameCount() == 0)
        return Print(LogError, "The project has no volume whose masks could be exported.");

    const auto [blockSize, depth] = project.GetGeometry();
    const glm::ivec3 extent = blockSize << depth;
    const size_t planeBytes = Raster::GetDataSize(project.GetRasterType(), {extent.x, extent.y, 1});
    // A 4096 x 4096 plane of one 16-bit channel takes 32 MiB, which gives 8 planes. A plane larger
    // than the whole budget still gives 1.
    const int planesPerSlab = static_cast<int>(std::clamp<size_t>(k_slabBytes / planeBytes, 1, blockSize.z));
    const std::string name = project.GetProjectName();

    PlaneWriter writer(m_shouldCancel);
    for (int z = 0; z < extent.z && writer.ShouldGoOn(); z += planesPerSlab)
    {
        const glm::vec3 offset(0, 0, z);
        const glm::vec3 size(extent.x, extent.y, std::min(planesPerSlab, extent.z - z));
        writer.Write(GetCustomBlock(project, 0, depth, offset, size), z, fs::path(path) / "Mask" / (name + "_C-0"));
        if (includeImage && writer.ShouldGoOn())
            writer.Write(::GetCustomBlock(project, 0, depth, offset, size, true), z,
                         fs::path(path) / "Image" / (name + "_C-1"));
    }

    if (writer.HasFailed())
        Print(LogError, "The export to %s has failed, and is incomplete.", path.c_str());
    // Clears the request as well, or the next export would stop before its first plane.
    if (m_shouldCancel.exchange(false))
        Print(LogInfo, "The export to %s was cancelled.", path.c_str());
}

Raster MaskOctreeRasterExtractor::GetCustomBlock(ProjectIO::Project project, int frame, int depth,
                                                 const glm::vec3& position, const glm::vec3& size)
{
    return MaskOctreeReader(project).GetCustomBlock(frame, depth, position, size);
}
