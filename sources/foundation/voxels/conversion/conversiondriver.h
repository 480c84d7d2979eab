#pragma once

#include "foundation/voxels/dataprovider.h"

#include <glm/mat4x4.hpp>

namespace ProjectIO
{
class Project;
}

/// Turns a volume of any size into a project's octree, on all cores and within a memory limit.
///
/// One run goes on at a time: starting another, changing the input or output, and destroying the driver wait for it.
/// The progress getters and Cancel may be called from any thread. Every run ends at 100 percent, failed or not; a
/// failure is logged, and a first conversion that fails leaves the project invalid.
class ConversionDriver
{
public:
    /// The flag has no effect.
    ConversionDriver(bool flag = false);
    /// Shares the other driver's input, output and progress.
    ConversionDriver(const ConversionDriver& other, bool flag = false);
    ConversionDriver& operator=(const ConversionDriver& other) = default;

    void SetInput(DataProvider input);
    void SetOutput(ProjectIO::Project output);

    /// Converts every frame of the input and returns when done. An initialised project keeps its geometry.
    void Start();
    /// As Start, on the driver's own thread.
    void StartAsynchronous();

    /// Appends frame 0 of the input to a project that has its geometry, on the driver's own thread.
    void AddTimepoint();
    /// Draws `fragment` into a frame, on the driver's own thread. The matrix maps the fragment's voxels to the
    /// project's, counted from the corner. Sampling is nearest, and only components that are not zero overwrite.
    void AddImageFragment(const Raster& fragment, const glm::mat4& transformation, int timepoint);

    /// The bytes of blocks that a run, and the output's cache, may hold at once.
    void SetRAMLimit(uint64_t bytes);
    uint64_t GetRAMLimit() const;
    /// The available physical memory.
    uint64_t GetFreeRAM() const;
    /// Four blocks. A lower limit is raised to this.
    uint64_t GetMinimalNeededRAM() const;
    /// The voxels of the largest block that a conversion handles.
    uint64_t GetMaxBlockSize() const;

    float GetPercentage() const;
    /// Seconds since the current run started, or that the last one took.
    float GetElapsedTime() const;
    float GetRemainingTime() const;

#ifndef SWIG
    /// Makes the current run fail as soon as it can.
    void Cancel();
    /// Returns when no run is going on.
    void Wait();
    /// Why the last run failed; empty if it did not.
    std::string GetError() const;
    /// What the last run logged that the user should know: what of the source the project leaves out or holds
    /// otherwise, and how its values will be drawn.
    std::vector<std::string> GetWarnings() const;
#endif

private:
    class Impl;

    std::shared_ptr<Impl> m_impl;
};
