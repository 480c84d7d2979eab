#pragma once

#include "projectfileio/project.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

class OctreeDriver;

/// Grows a project while an instrument is acquiring: from the TIFF files that appear in the project's live directory,
/// or from frames that the host pushes.
///
/// For the frame thread. Conversions run one after the other in the background, and a failure is logged. Copies share
/// the builder; the last one to go waits for what has been queued.
class LiveProjectBuilder
{
public:
    struct DataFrame
    {
        /// The caller's. One component of the project's type for each listed channel; rows are not padded.
        void* data = nullptr;
        glm::ivec3 dataSize{0};
        int timepointIndex = 0;
        /// Where each component goes. A frame with all of the project's channels has them in the project's order.
        std::vector<int> channels;
        /// From the frame's voxels to the project's.
        glm::mat4 transformation{1};
    };

    /// Borrows the driver that shows the project, which may be null.
    LiveProjectBuilder(ProjectIO::Project project, OctreeDriver* octree);

    /// Converts the newest time point whose files have all been written. Those passed over repeat the one before them.
    void Update();
    /// `consumed` turns true when the frame's data is no longer needed, even if the frame is refused.
    void AddDataFrame(const LiveProjectBuilder::DataFrame& frame, bool* consumed);

    int GetDroppedFramesCount() const;
    /// How long the last conversion took; -1 before the first.
    float GetLastFrameSeconds() const;

#ifndef SWIG
    /// Finishes what is queued and lets go of project and driver, for when a host may keep the builder beyond them.
    void Detach();
#endif

private:
    class Impl;

    std::shared_ptr<Impl> m_impl;
};
