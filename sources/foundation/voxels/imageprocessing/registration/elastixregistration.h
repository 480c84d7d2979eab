#pragma once

#include <memory>
#include <string>
#include <vector>

/// Aligns up to four volumes with the first one, and writes them all as 16-bit volumes spanning 0 to 65535.
///
/// Add each volume as a series of image files, the first being the fixed one, then write them to one target each and
/// poll the progress until it is 1. The run takes place on the process-wide workers, with the program that the
/// setting "elastixProgram" names. A failure is logged and ends the run at progress 1, with nothing written at the
/// target that failed. Destroying the object ends a run.
class ElastixRegistration
{
public:
    ElastixRegistration();
    ~ElastixRegistration();

    ElastixRegistration(const ElastixRegistration&) = delete;
    ElastixRegistration& operator=(const ElastixRegistration&) = delete;

    /// False, with an error logged, for a fifth volume or during a run. Throws if the series cannot be read.
    bool AddImageSeries(const std::vector<std::string>& fileNames);
    /// One path for each volume, in the order they were added; the extension chooses the format. False, with an error
    /// logged, for another number of paths or during a run. Returns at once.
    bool WriteRegisteredFiles(const std::vector<std::string>& targetPaths);
    /// 0 when a run starts, 0.1 once the fixed volume is written, then up by an equal share for each other one, and 1
    /// at the end.
    float GetProgress();

private:
    struct Images;
    struct Run;

    std::unique_ptr<Images> m_images;
    std::shared_ptr<Run> m_run;
};
