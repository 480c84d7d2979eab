/*
 * Converts a source into a project, adds a time point or paints in a fragment, one run at a time
 * on a background thread. The public methods forward to an `Impl` that copies of the driver share,
 * with its source, output, memory limit and `ConversionRun`. `Launch` waits for the previous run,
 * then starts a job that checks its input before it changes the output. Checks throw their reason
 * into `run.Attempt`, while a cancelled run is noticed through `run.HasFailed`. `Conclude` ends
 * both kinds and takes back what a failed run has written.
 */
#include "foundation/voxels/conversion/conversiondriver.h"

#include "foundation/voxels/conversion/conversionrun.h"
#include "foundation/voxels/conversion/fragmentpainter.h"
#include "foundation/voxels/conversion/frameconverter.h"
#include "platform/process.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <thread>

namespace
{
// Only reported by `GetMaxBlockSize`; new projects are planned with the smaller bound below.
constexpr uint64_t k_maxBlockVoxels = 1 << 26;
/// Smaller blocks stream in and refine in finer steps, and make thinner slabs, whose first touch is much of the cost of
/// a conversion. This bound converts a fifth faster than 2^24, in half the memory.
constexpr uint64_t k_convertedBlockVoxels = 1 << 22;
constexpr uint64_t k_minimalBlocks = 4;

void Require(bool condition, const char* reason)
{
    if (!condition)
        throw std::runtime_error(reason);
}

bool IsPositive(glm::vec3 vector)
{
    // NaN fails the first test because comparisons with it are false; infinity needs its own.
    return glm::all(glm::greaterThan(vector, glm::vec3(0))) && !glm::any(glm::isinf(vector));
}
} // namespace

class ConversionDriver::Impl
{
public:
    // The job holds a plain pointer to this object, and destroying a thread that was not joined
    // would end the program.
    ~Impl() { Wait(); }

    /// Runs `job` on the driver's thread, after any run that is going on.
    void Launch(std::function<void()> job)
    {
        // Held during the join, so that two callers cannot join or replace the thread at once. A
        // job must not call `Launch` or `Wait`, since it would wait for itself.
        const std::lock_guard lock(m_threadMutex);
        Join();
        // Begun on the caller's thread, so the new run is already under way when `Launch` returns.
        run.Begin();
        m_thread = std::thread([this, job = std::move(job)] {
            // Touched only on the run's thread; the join between runs orders the accesses.
            m_isWriting = false;
            run.Attempt(job);
            Conclude();
        });
    }

    void Wait()
    {
        const std::lock_guard lock(m_threadMutex);
        Join();
    }

    void ConvertAll()
    {
        // The source and the planned geometry are checked before `Init`, so a refused source
        // leaves the output as it was.
        CheckSource();
        const ProjectIO::Geometry geometry = PlanGeometry();
        CheckFit(geometry);
        const int frameCount = input.GetFrameCount();
        output.Init(input.GetDataType(), input.GetChannelsCount(), geometry.blockSize, frameCount,
                    geometry.pyramidHeight);
        // Confirms that the output took on what `Init` was given before any voxels are converted.
        RequireOfOutput(output.GetStatus() == ProjectIO::PS_CONVERTING && output.GetFrameCount() == frameCount &&
                        output.GetRasterType() == input.GetRasterType());

        ConvertFrames(0, frameCount);
        // A cancelled run comes back without an exception. It must not be finalized, because
        // `Conclude` will abort it.
        if (run.HasFailed())
            return;
        output.FinilizeConversion();
        RequireOfOutput(output.GetStatus() == ProjectIO::PS_VALID);
    }

    void AppendFrame()
    {
        CheckSource();
        Require(HasGeometry(), "The project has no geometry to add a time point to");
        Require(input.GetRasterType() == output.GetRasterType(),
                "The time point is not of the project's data type and channel count");
        // The geometry of an existing project is fixed, so the time point has to fit it.
        CheckFit(output.GetGeometry());

        // Frames count from 0: in a project of 5 the new one is frame 5, and 6 are committed
        // afterwards. Until then the frame is not part of the committed count.
        const int frame = output.GetFrameCount();
        ConvertFrames(frame, 1);
        if (!run.HasFailed())
            RequireOfOutput(output.CommitFrames(frame + 1));
    }

    void AddFragment(const Raster& fragment, const glm::mat4& transformation, int frame)
    {
        // Without geometry there is nothing to paint into, and the run ends without an error.
        if (!HasGeometry())
            return;
        CheckHalvable(output.GetGeometry());
        // Set only after the check, so that a refusal there does not by itself abort the output.
        m_isWriting = true;
        PaintFragment(output, fragment, transformation, frame, run);
        RequireOfOutput(output.CommitFrames(frame + 1));
    }

    uint64_t GetMinimalNeededRAM() const
    {
        // Before a source is set, the estimate uses the project's own voxel type.
        const Raster::DataType type = input.Valid() ? input.GetRasterType() : output.GetRasterType();
        return k_minimalBlocks * Raster::GetDataSize(type, PlanGeometry().blockSize);
    }

    void LimitOutputCache()
    {
        // Applied both when the limit is set and when conversion starts, because a new project has
        // no geometry until `Init`. A limit below four blocks is raised to that: for blocks of
        // 2^22 two-byte voxels, 32 MiB.
        if (isRAMLimitChosen && HasGeometry())
            output.GetReserver().SetLimit(std::max<uint64_t>(ramLimit, GetMinimalNeededRAM()));
    }

    DataProvider input;
    ProjectIO::Project output;
    // Half of the memory that is free when the driver is made, until the caller chooses a limit.
    std::atomic<uint64_t> ramLimit = Platform::GetMemoryStatus().availablePhysical / 2;
    // Keeps the default from being imposed on the output's cache; the frame converter gets the
    // limit either way.
    std::atomic<bool> isRAMLimitChosen = false;
    ConversionRun run;

private:
    void Join()
    {
        // The caller holds `m_threadMutex`. The thread is not joinable before the first run or
        // once it has been joined.
        if (m_thread.joinable())
            m_thread.join();
    }

    void Conclude()
    {
        if (run.HasFailed())
        {
            Print(LogError, "Conversion failed: %s", run.GetError().c_str());
            // The status covers a failure between `Init` and `ConvertFrames`, when the output is
            // already converting but `m_isWriting` is not yet set.
            if (m_isWriting || output.GetStatus() == ProjectIO::PS_CONVERTING)
                output.AbortWriting();
        }
        // Comes last, so the run does not end before the output has been taken back.
        run.End();
    }

    bool HasGeometry() const { return output.GetBlockSize().x > 0; }

    ProjectIO::Geometry PlanGeometry() const
    {
        // A project that already has blocks keeps their geometry, whatever the source would
        // suggest.
        if (HasGeometry())
            return output.GetGeometry();
        return ProjectIO::ChooseGeometry(input.GetSize(), input.GetBytesPerVoxel(), k_convertedBlockVoxels);
    }

    /// "The voxels", of the file that the source was opened from where it is known.
    std::string NameVoxels() const
    {
        return input.GetOrigin().empty() ? "The voxels" : "The voxels of " + input.GetOrigin();
    }

    /// The message with the file that the source was opened from, where it is known.
    std::string NameSource(const std::string& message) const
    {
        return input.GetOrigin().empty() ? message : message + ": " + input.GetOrigin();
    }

    void RequireOfOutput(bool condition) const
    {
        // Meant for conditions on the output, whose last error becomes the reason for the failure.
        if (!condition)
            throw std::runtime_error(output.GetLastError());
    }

    void CheckSource() const
    {
        if (!IsPositive(input.GetSize()) || input.GetFrameCount() <= 0)
        {
            const std::string refusal = input.GetRefusal();
            // The parts join up as the general message, the file if known, and then the source's
            // own reason if it gives one.
            throw std::runtime_error(NameSource("The source is empty or could not be opened") +
                                     (refusal.empty() ? "" : ": " + refusal));
        }
        Require(Raster::GetBytesPerVoxel(input.GetRasterType()) > 0,
                "The source's data type and channel count cannot be stored");
    }

    static void CheckHalvable(const ProjectIO::Geometry& geometry)
    {
        // A project with a single level is never halved, so its blocks may have odd sizes.
        Require(geometry.pyramidHeight == 0 || geometry.blockSize % 2 == glm::ivec3(0),
                "The blocks of a project with several levels must have even sizes");
    }

    void CheckFit(const ProjectIO::Geometry& geometry) const
    {
        // The source may be smaller than the extent but not larger on any axis: an extent of 1024
        // takes 1000 voxels and refuses 1025.
        Require(geometry.pyramidHeight <= ProjectIO::k_maxPyramidHeight &&
                    glm::all(glm::lessThanEqual(input.GetSize(), geometry.GetExtent())),
                "The source is larger than the project can hold");
        CheckHalvable(geometry);
    }

    void StoreSourceProperties()
    {
        // A voxel size or unit that the project already has wins over the source's, so a later
        // time point does not change them. The display texts are replaced on each conversion.
        if (const glm::vec3 voxelSize = input.GetVoxelDimensions(); !output.HasVoxelSize() && IsPositive(voxelSize))
            output.SetVoxelSize(voxelSize);
        if (const std::string unit = input.GetVoxelUnit(); !unit.empty() && output.GetVoxelUnit().empty())
            output.SetVoxelUnit(unit);
        output.SetSourceDisplayTexts(input.GetWindowString(), input.GetContrastString());
    }

    /// The source's first `count` frames become the project's from `firstFrame` on.
    void ConvertFrames(int firstFrame, int count)
    {
        // Set before the first change to the output, so that a failure from here on is taken back.
        m_isWriting = true;
        LimitOutputCache();
        StoreSourceProperties();
        for (const std::string& notice : input.GetNotices())
            run.Warn(notice);
        FrameConverter converter(input, output, ramLimit, run);
        // The total has to be known before the first frame for progress to be measured against it.
        run.ExpectWork(converter.GetWorkPerFrame() * count);
        // Looks for failure before each frame, so a cancelled run starts no further one. With
        // `firstFrame` 5 and a count of 1, source frame 0 becomes project frame 5.
        for (int frame = 0; frame < count && !run.HasFailed(); ++frame)
            converter.Convert(frame, firstFrame + frame);
        // Judged once over the finished frames: a range of -0.2 to 3 gives the warning, 0 to 1
        // does not.
        if (const auto range = converter.GetFloatRange(); range && (range->x < 0 || range->y > 1) && !run.HasFailed())
            run.Warn(ZR::Format("%s run from %g to %g, and floating-point voxels are drawn from 0 to 1: "
                                "values above 1 show at full brightness and those below 0 not at all. The values are "
                                "kept as they are.",
                                NameVoxels().c_str(), range->x, range->y));
    }

    std::mutex m_threadMutex;
    std::thread m_thread;
    /// Whether the run has begun to change the output, so that a failure has something to take back.
    bool m_isWriting = false;
};

ConversionDriver::ConversionDriver(bool) : m_impl(std::make_shared<Impl>()) {}

// Both drivers then control the same run: waiting, cancelling or setting the source through one
// affects the other.
ConversionDriver::ConversionDriver(const ConversionDriver& other, bool) : m_impl(other.m_impl) {}

void ConversionDriver::SetInput(DataProvider input)
{
    // The run reads the source without a lock, so it must end before the source is replaced.
    Wait();
    m_impl->input = input;
}

void ConversionDriver::SetOutput(ProjectIO::Project output)
{
    Wait();
    m_impl->output = output;
}

void ConversionDriver::Start()
{
    // Returns once the run has ended. A failure is not thrown here but read through `GetError`.
    StartAsynchronous();
    Wait();
}

void ConversionDriver::StartAsynchronous()
{
    // A plain pointer is enough, since `~Impl` waits for the thread. A shared one could make the
    // thread release the last reference and try to join itself.
    m_impl->Launch([impl = m_impl.get()] { impl->ConvertAll(); });
}

void ConversionDriver::AddTimepoint()
{
    m_impl->Launch([impl = m_impl.get()] { impl->AppendFrame(); });
}

void ConversionDriver::AddImageFragment(const Raster& fragment, const glm::mat4& transformation, int timepoint)
{
    // Captures copies, because the job may still run after the caller's arguments are gone.
    m_impl->Launch([=, impl = m_impl.get()] { impl->AddFragment(fragment, transformation, timepoint); });
}

void ConversionDriver::SetRAMLimit(uint64_t bytes)
{
    m_impl->ramLimit = bytes;
    // Set after the limit, so a run that sees the flag also finds the new value.
    m_impl->isRAMLimitChosen = true;
    m_impl->LimitOutputCache();
}

uint64_t ConversionDriver::GetRAMLimit() const { return m_impl->ramLimit; }

uint64_t ConversionDriver::GetFreeRAM() const { return Platform::GetMemoryStatus().availablePhysical; }

uint64_t ConversionDriver::GetMinimalNeededRAM() const { return m_impl->GetMinimalNeededRAM(); }

// Counted in voxels, not bytes.
uint64_t ConversionDriver::GetMaxBlockSize() const { return k_maxBlockVoxels; }

float ConversionDriver::GetPercentage() const { return m_impl->run.GetPercentage(); }

float ConversionDriver::GetElapsedTime() const { return m_impl->run.GetElapsedSeconds(); }

float ConversionDriver::GetRemainingTime() const { return m_impl->run.GetRemainingSeconds(); }

void ConversionDriver::Cancel()
{
    // Only marks the run as failed and returns at once; the thread stops when it next looks, and
    // `Conclude` then takes back the output. Call `Wait` to know that this is done. At 100 per
    // cent the call does nothing, so a completed run is not turned into a failure.
    if (GetPercentage() < 100)
        m_impl->run.Fail("The conversion was cancelled");
}

void ConversionDriver::Wait() { m_impl->Wait(); }

std::string ConversionDriver::GetError() const { return m_impl->run.GetError(); }

std::vector<std::string> ConversionDriver::GetWarnings() const { return m_impl->run.GetWarnings(); }
