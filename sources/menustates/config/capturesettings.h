#pragma once

#include <span>
#include <string>

// The choices of the video capture that the settings step through: the mode, the resolutions of each mode and the
// frame rate. A value that is none of the choices steps as if it stood after the last.
namespace CaptureSettings
{
struct Resolution
{
    const char* label;
    int width;
    int height; ///< What is stored as the chosen resolution.
};

inline constexpr const char* k_normal = "Normal";

/// The resolutions of a mode; any other name gets those of "Normal".
std::span<const Resolution> GetResolutions(const std::string& mode);
/// The label of the resolution of that height, or of the mode's first.
const char* GetResolutionLabel(const std::string& mode, int height);

/// The mode, resolution height and frame rate one `step` (1 or -1) on, going round.
std::string StepMode(const std::string& mode, int step);
int StepResolution(const std::string& mode, int height, int step);
int StepFrameRate(int rate, int step);
bool IsFrameRate(int rate);
} // namespace CaptureSettings
