/*
 * Opens an Olympus file by walking from accessor to file, group and area, then asks the area's
 * properties for its image size, axes, channels and scanned regions. All of that happens in the
 * constructor, which throws if a needed step yields nothing, so a constructed object has an image
 * size above zero and at least one channel. Each library handle sits in an owner that knows its
 * own release call. BuildFrameAxes turns the gathered axes and region into an address, and
 * ReadImage takes that address to fetch pixels.
 */
#include "foundation/voxels/readers/olympus/olympusarea.h"

#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

using Readers::Require;
using Library = OlympusLibrary;

// The area has to be open before any property can be asked for, so Open comes first. If a later
// step throws, the handles already stored are released as the members are destroyed.
OlympusArea::OlympusArea(Library& library, const std::string& path) : m_library(library)
{
    Open(Utf8StringToWide(path));
    m_imageSize = GetIntegers(GetProperty(L"ImageSize"), L"size");
    ReadAxes();
    ReadChannels();
    ReadRois();
    Require(m_imageSize.x > 0 && m_imageSize.y > 0 && !m_channels.empty(), "It holds no image");
}

void OlympusArea::Open(const std::wstring& path)
{
    void* accessor = nullptr;
    Require(m_library.GetAccessor(path.c_str(), accessor) == Library::Success && accessor,
            "There is no accessor for it");
    // The deleters here and in Acquire capture this, so the object must stay where it was
    // constructed. The accessor is declared before the other handles and is therefore destroyed
    // after them, which matters because their release calls still pass it to the library.
    m_accessor = Handle(accessor, [this](void* handle) {
        m_library.Disconnect(handle);
        m_library.ReleaseAccessor(handle);
    });
    m_library.Connect(accessor);
    m_file = Acquire([&](void*& file) { return m_library.Open(accessor, path.c_str(), 0, file); }, &Library::Close);
    Require(m_file != nullptr, "The library cannot open it");

    m_group = Acquire([&](void*& group) { return m_library.GetGroup(accessor, m_file.get(), 0, group); },
                      &Library::ReleaseGroup);
    Require(m_group != nullptr, "It holds no image");
    m_area = Acquire([&](void*& area) { return m_library.GetArea(accessor, m_group.get(), 0, 0, area); },
                     &Library::ReleaseArea);
    Require(m_area != nullptr, "It holds no image");

    // The results of these two calls are not checked, since the counts serve only the warning.
    // They start at 0, so a count that is never filled in gives no warning.
    int groupCount = 0, areaCount = 0;
    m_library.GetNumOfGroups(accessor, m_file.get(), groupCount);
    m_library.GetNumOfArea(accessor, m_group.get(), 0, areaCount);
    if (groupCount > 1 || areaCount > 1)
        Print(LogWarning, "%s has several areas; only the first is read", WideToUtf8(path).c_str());
}

// The release call is a member function pointer, so one helper serves files, groups, areas,
// properties and images. If the call succeeds but leaves the handle null, the result is null as
// well, and unique_ptr runs no deleter for it.
OlympusArea::Handle OlympusArea::Acquire(const std::function<Library::Result(void*&)>& acquire,
                                         Library::Result (Library::*release)(void*, void*)) const
{
    void* handle = nullptr;
    if (acquire(handle) != Library::Success)
        return {};
    return Handle(handle, [this, release](void* held) { (m_library.*release)(m_accessor.get(), held); });
}

OlympusArea::Handle OlympusArea::GetProperty(const wchar_t* name, std::initializer_list<Library::Key> keys) const
{
    // Capturing by reference is fine here because Acquire runs the callable before it returns;
    // only the release lambda is kept.
    return Acquire(
        [&](void*& property) {
            return m_library.GetAreaProperty(m_accessor.get(), m_area.get(), name, keys, property);
        },
        &Library::ReleaseProperty);
}

OlympusArea::Values OlympusArea::GetValues(const Handle& property, const wchar_t* name) const
{
    // The first call passes no room for values and only learns the count; the second fills a
    // vector of that length. A negative count is raised to 0, as it would otherwise convert to an
    // enormous size.
    int count = 0;
    if (!property || m_library.GetPropertyValue(m_accessor.get(), property.get(), name, {}, count) != Library::Success)
        return {};
    Values values(std::max(count, 0));
    m_library.GetPropertyValue(m_accessor.get(), property.get(), name, values, count);
    return values;
}

std::vector<std::wstring> OlympusArea::GetTexts(const Handle& property, const wchar_t* name) const
{
    std::vector<std::wstring> texts;
    // The texts are copied into strings because the library's pointers die with the property,
    // which callers often pass as a temporary. A null text becomes an empty string, so positions
    // in the list are kept.
    for (const Library::Value& value : GetValues(property, name))
        texts.emplace_back(value.text ? value.text : L"");
    return texts;
}

glm::ivec2 OlympusArea::GetIntegers(const Handle& property, const wchar_t* name) const
{
    // Only the first value counts. A missing property gives (0, 0), which the callers take as
    // absent: an image size of 0 makes the constructor throw, and an axis size of 0 leaves that
    // axis unset.
    const Values values = GetValues(property, name);
    return values.empty() ? glm::ivec2(0) : glm::ivec2(values[0].integers[0], values[0].integers[1]);
}

void OlympusArea::ReadAxes()
{
    // An axis is set only if the area lists it and its size is above 0. One of length 1 is still
    // set: the getters return 1 with or without it, but BuildFrameAxes adds a coordinate only for
    // an axis that is set.
    const std::vector<std::wstring> present = GetTexts(GetProperty(L"Axes"), L"axisName");
    for (const auto& [name, count] :
         {std::pair{L"ZSTACK", &m_planes}, {L"TIMELAPSE", &m_frames}, {L"LAMBDA", &m_wavelengths}})
        if (std::ranges::count(present, name))
            if (const int size = GetIntegers(GetProperty(L"AxisInfo", {{L"axisName", name}}), L"maxSize").x; size > 0)
                *count = size;
}

void OlympusArea::ReadChannels()
{
    for (const std::wstring& id : GetTexts(GetProperty(L"EnabledChannelIdList"), L"id"))
    {
        Channel channel;
        // An enabled channel may map to several image ids, and all are kept for reading. If the
        // file lists none, the channel's own id serves as the image id, so imageIds is never empty
        // and front() below is valid.
        channel.imageIds = GetTexts(GetProperty(L"ImageChannelIdList", {{L"channelId", id.c_str()}}), L"id");
        if (channel.imageIds.empty())
            channel.imageIds = {id};

        const Handle info = GetProperty(L"ChannelInfo", {{L"channelId", channel.imageIds.front().c_str()}});
        channel.depth = GetIntegers(info, L"depth").x;
        if (const std::vector<std::wstring> names = GetTexts(info, L"name"); !names.empty())
            channel.name.assign(names.front().begin(), names.front().end());
        m_channels.push_back(std::move(channel));
    }
}

void OlympusArea::ReadRois()
{
    // The region starts as Surface, the last in precedence, and each match can only move it
    // towards Point. With a LineROI and a PointROI the result is Point, whatever their order;
    // types not in this table change nothing.
    constexpr std::pair<std::wstring_view, Region> regions[] = {{L"PointROI", Region::Point},
                                                                {L"MultiPointROI", Region::Point},
                                                                {L"MappingROI", Region::Mapping},
                                                                {L"LineROI", Region::Line},
                                                                {L"FreeLineROI", Region::Line}};
    for (const std::wstring& id : GetTexts(GetProperty(L"ImagingROIList"), L"id"))
    {
        const std::vector<std::wstring> types =
            GetTexts(GetProperty(L"ImagingROIInfo", {{L"roiId", id.c_str()}}), L"type");
        for (const auto& [type, region] : regions)
            if (std::ranges::count(types, type))
                m_region = std::min(m_region, region);
    }
}

OlympusArea::FrameAxes OlympusArea::BuildFrameAxes(int wavelength, int plane, int frame) const
{
    using Axis = Library::FrameAxis;
    // A line scan with a wavelength axis is addressed by no coordinates at all, even if it also
    // has planes or frames.
    if (m_region == Region::Line && m_wavelengths)
        return {};

    FrameAxes axes;
    if (m_region == Region::Surface && m_wavelengths)
        axes.push_back({Axis::Wavelength, wavelength});
    if (m_region != Region::Point && m_planes)
        axes.push_back({Axis::Plane, plane});
    // Point and Mapping regions get a time coordinate even without a time series, and so does a
    // Surface that has no other coordinate. A Surface with planes only, at plane 3, gives just
    // {Plane, 3}; with a time series too, frame 5 gives {Plane, 3}, {Time, 5}. A Point region
    // leaves out the plane.
    if (m_frames || m_region <= Region::Mapping || (m_region == Region::Surface && axes.empty()))
        axes.push_back({Axis::Time, frame});
    return axes;
}

std::vector<uint8_t> OlympusArea::ReadImage(const std::wstring& imageId, const FrameAxes& axes,
                                            const Library::Rectangle& rectangle) const
{
    const Handle image = Acquire(
        [&](void*& found) { return m_library.GetImage(m_accessor.get(), m_area.get(), imageId.c_str(), axes, found); },
        &Library::ReleaseImage);
    // A missing image is an ordinary outcome and gives an empty result, while a failure to fetch
    // the body of an image that was found throws.
    if (!image)
        return {};

    const auto fetch = [&](std::span<uint8_t> body) {
        uint64_t size = 0;
        if (const int result = m_library.GetImageBody(m_accessor.get(), image.get(), rectangle, body, size))
            throw std::runtime_error(ZR::Format("Error:GetImageBody: error code: %d", result));
        return size;
    };
    // The first fetch has no room and only returns the size in bytes, which becomes the length of
    // the vector; the second fills it.
    std::vector<uint8_t> body(fetch({}));
    fetch(body);
    return body;
}
