#pragma once

#include "projectfileio/project.h"

#include <atomic>
#include <string>

class Core;

/// Takes the painted masks out of a project, as rasters or as TIFF planes.
class MaskOctreeRasterExtractor
{
public:
    explicit MaskOctreeRasterExtractor(Core* core);

    /// Writes every full-resolution plane of frame 0 under `path`: the mask into "Mask" and, with `includeImage`, the
    /// volume into "Image". Returns when all are written, one has failed (which is logged) or the export is cancelled.
    void ExportTiffFile(ProjectIO::Project project, const std::string& path, bool includeImage = true);

    /// See `MaskOctreeReader::GetCustomBlock`.
    Raster GetCustomBlock(ProjectIO::Project project, int frame, int depth, const glm::vec3& position,
                          const glm::vec3& size);

    /// Stops the running export before its next plane. Any thread may call it.
    void SetShouldCancel(bool shouldCancel) { m_shouldCancel = shouldCancel; }

private:
    std::atomic<bool> m_shouldCancel = false;
};
