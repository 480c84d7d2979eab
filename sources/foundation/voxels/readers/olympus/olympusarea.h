#pragma once

#include "foundation/voxels/readers/olympus/olympuslibrary.h"

#include <glm/vec2.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The first area of a file, at full resolution, open for as long as this lives. Failures throw. For one thread at a
/// time.
class OlympusArea
{
public:
    struct Channel
    {
        std::string name;
        /// In bytes; zero if the file does not say.
        int depth = 0;
        std::vector<std::wstring> imageIds;
    };

    using FrameAxes = std::vector<OlympusLibrary::FrameAxis>;

    OlympusArea(OlympusLibrary& library, const std::string& path);

    glm::ivec2 GetImageSize() const { return m_imageSize; }
    // An axis that the area lacks counts as one.
    int GetPlaneCount() const { return m_planes.value_or(1); }
    int GetFrameCount() const { return m_frames.value_or(1); }
    int GetWavelengthCount() const { return m_wavelengths.value_or(1); }
    /// Those that are enabled.
    const std::vector<Channel>& GetChannels() const { return m_channels; }

    /// The library's address of an image, which depends on the axes and on the kind of region that was scanned.
    FrameAxes BuildFrameAxes(int wavelength, int plane, int frame) const;
    /// Rows without padding; empty if there is no such image.
    std::vector<uint8_t> ReadImage(const std::wstring& imageId, const FrameAxes& axes,
                                   const OlympusLibrary::Rectangle& rectangle) const;

private:
    using Handle = std::unique_ptr<void, std::function<void(void*)>>;
    using Values = std::vector<OlympusLibrary::Value>;

    /// In the order in which they take precedence.
    enum class Region
    {
        Point,
        Mapping,
        Line,
        Surface
    };

    void Open(const std::wstring& path);
    /// Null if `acquire`, which gets the place for the handle, fails.
    Handle Acquire(const std::function<OlympusLibrary::Result(void*&)>& acquire,
                   OlympusLibrary::Result (OlympusLibrary::*release)(void*, void*)) const;
    Handle GetProperty(const wchar_t* name, std::initializer_list<OlympusLibrary::Key> keys = {}) const;
    Values GetValues(const Handle& property, const wchar_t* name) const;
    std::vector<std::wstring> GetTexts(const Handle& property, const wchar_t* name) const;
    glm::ivec2 GetIntegers(const Handle& property, const wchar_t* name) const;

    void ReadAxes();
    void ReadChannels();
    void ReadRois();

    OlympusLibrary& m_library;
    Handle m_accessor;
    Handle m_file;
    Handle m_group;
    Handle m_area;

    glm::ivec2 m_imageSize{0};
    std::optional<int> m_planes;
    std::optional<int> m_frames;
    std::optional<int> m_wavelengths;
    std::vector<Channel> m_channels;
    Region m_region = Region::Surface;
};
