/*
 * Holds the tables of capture choices and steps through them. Callers pass the current value
 * itself, a mode name, a height or a rate; it is searched for in its table, Cycle moves the index,
 * and the value found there is returned. Nothing is stored here, so keeping the result is up to
 * the caller.
 */
#include "menustates/config/capturesettings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace CaptureSettings
{
namespace
{
constexpr std::array<const char*, 3> k_modes{k_normal, "Stereo for PC", "Stereo for Phone"};
constexpr Resolution k_normalResolutions[] = {
    {"1280 x 720", 1280, 720}, {"1920 x 1080", 1920, 1080}, {"2560 x 1440", 2560, 1440}, {"3840 x 2160", 3840, 2160}};
constexpr Resolution k_stereoResolutions[] = {{"4096 x 4096", 4096, 4096}, {"5120 x 5120", 5120, 5120}};
constexpr Resolution k_phoneResolutions[] = {{"2048 x 2048", 2048, 2048}};
// Parallel to k_modes: entry i holds the resolutions of mode i, so both tables have to change
// together.
constexpr std::array<std::span<const Resolution>, 3> k_resolutions{k_normalResolutions, k_stereoResolutions,
                                                                   k_phoneResolutions};
constexpr std::array<int, 4> k_frameRates{24, 30, 45, 60};

/// The next of `count` places from `index`, going round; an index of `count` stands for none.
int Cycle(int index, int count, int step) { return (index + count + step) % count; }

// Gives the number of modes for an unknown name, which is no valid index; GetResolutions checks
// for it.
int IndexOfMode(const std::string& mode) { return int(std::ranges::find(k_modes, mode) - k_modes.begin()); }

int IndexOfHeight(std::span<const Resolution> resolutions, int height)
{
    const auto found = std::ranges::find(resolutions, height, &Resolution::height);
    return found == resolutions.end() ? 0 : int(found - resolutions.begin());
}
} // namespace

std::span<const Resolution> GetResolutions(const std::string& mode)
{
    const int index = IndexOfMode(mode);
    return k_resolutions[index < int(k_modes.size()) ? index : 0];
}

const char* GetResolutionLabel(const std::string& mode, int height)
{
    // A height left over from another mode is not found and counts as the first: 1080 in "Stereo
    // for PC" is labelled "4096 x 4096".
    const std::span<const Resolution> resolutions = GetResolutions(mode);
    return resolutions[IndexOfHeight(resolutions, height)].label;
}

std::string StepMode(const std::string& mode, int step)
{
    return k_modes[Cycle(IndexOfMode(mode), int(k_modes.size()), step)];
}

int StepResolution(const std::string& mode, int height, int step)
{
    const std::span<const Resolution> resolutions = GetResolutions(mode);
    return resolutions[Cycle(IndexOfHeight(resolutions, height), int(resolutions.size()), step)].height;
}

int StepFrameRate(int rate, int step)
{
    // From 60 a step of 1 gives (3 + 4 + 1) % 4 = 0, which is 24; from 24 a step of -1 gives index
    // 3, which is 60.
    const int index = int(std::ranges::find(k_frameRates, rate) - k_frameRates.begin());
    return k_frameRates[Cycle(index, int(k_frameRates.size()), step)];
}

bool IsFrameRate(int rate) { return std::ranges::count(k_frameRates, rate) > 0; }
} // namespace CaptureSettings
