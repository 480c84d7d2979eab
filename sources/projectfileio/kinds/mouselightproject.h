#pragma once

#include "projectfileio/kinds/foreignproject.h"

namespace ProjectIO
{
/// A MouseLight tree: a JSON description, and beside it one TIFF stack per node in nested folders "1" to "8".
class MouselightProject final : public ForeignProject
{
public:
    ~MouselightProject() override { StopWorkers(); }

    /// Call it once. A failure is reported and leaves the project invalid.
    bool Open(const fs::path& description);

    /// A node without a file reads as zeros.
    bool DoesBlockExist(int path, int timePoint) override;
    glm::mat4 GetSWCTransform() override;

private:
    Raster ReadBlock(BlockKey key) override;
    fs::path GetBlockPath(int node) const;

    std::string m_blockFileName;
    /// From tracing coordinates to those that count from the volume's corner.
    glm::vec3 m_tracingOffset{0.0f};
};
} // namespace ProjectIO
