#include "foundation/voxels/readers/dicom/dicomreader.h"

#include "foundation/voxels/readers/dicom/dicomimage.h"
#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <dcmtk/dcmjpeg/djdecode.h>

#include <algorithm>
#include <mutex>
#include <ranges>
#include <set>

namespace
{
/// The decoders' registry keeps a flag of its own, unguarded.
std::mutex g_codecMutex;

struct Slice
{
    std::string path;
    float position;
    int32_t instance;
    float location;
};

template <class Key>
bool AreDistinct(const std::vector<Slice>& slices, Key Slice::*key)
{
    std::set<Key> seen;
    return std::ranges::all_of(slices, [&](const Slice& slice) { return seen.insert(slice.*key).second; });
}

void SortSlices(std::vector<Slice>& slices)
{
    std::ranges::stable_sort(slices, {}, &Slice::position);
    if (!AreDistinct(slices, &Slice::position))
        std::ranges::stable_sort(slices, {}, &Slice::instance);
}

/// Between the slice that was acquired first and its neighbour in the stack.
float MeasureSpacing(const std::vector<Slice>& slices)
{
    if (slices.size() < 2)
        return 1;
    const auto first = std::ranges::min_element(slices, {}, &Slice::instance);
    const auto neighbour = first + 1 != slices.end() ? first + 1 : first - 1;
    return std::abs(first->location - neighbour->location);
}

void LogPassingOver(const std::string& path, const DICOMReader::Header& header)
{
    Print(LogWarning, "Passing over %s as a DICOM image: %s", path.c_str(), header.reason.c_str());
}

uint16_t ToWindowValue(float value)
{
    return value > 0 ? static_cast<uint16_t>(std::min<float>(value, UINT16_MAX)) : 0;
}

/// Also moves the window of `info`.
DICOMReader::Description Describe(const Dicom::Frame& frame, DICOMFileInfo& info)
{
    Dicom::MoveWindow(info, frame);
    const Raster& pixels = frame.pixels;
    return {.m_dataType = pixels.GetComponentType(),
            .m_channels = static_cast<ProjectIO::Channels>(pixels.GetChannelCount()),
            .m_width = pixels.GetSize().x,
            .m_height = pixels.GetSize().y,
            .m_depth = 1,
            .m_bitDepth = pixels.GetComponentType() == ProjectIO::UINT16 ? 16 : 8,
            .m_colorchannels = static_cast<uint16_t>(pixels.GetChannelCount()),
            .m_windowWidth = ToWindowValue(info.m_fWindowWidth),
            .m_windowCenter = ToWindowValue(info.m_fWindowCenter)};
}
} // namespace

// The decoders are registered for the whole process; every reader needs them, whoever made it.
DICOMReader::DICOMReader() { RegisterDecoderCodecs(); }

DICOMReader::~DICOMReader() = default;

DICOMReader::Header DICOMReader::ReadHeader(const std::string& path, DICOMFileInfo& info)
{
    info.m_strFileName = path;
    Header header;
    try
    {
        const Platform::MappedFile file(path);
        if (!file.Valid())
            throw Dicom::NotAnImage("It cannot be opened");
        const Dicom::Layout layout = Dicom::ParseHeader(file.GetBytes(), info, header.uids);
        if (layout.hasPixelSpacing)
            m_voxelSize = {info.m_fvfAspect.x, info.m_fvfAspect.y, m_voxelSize.z};
        if (layout.hasSliceThickness)
            m_voxelSize.z = info.m_fvfAspect.z;
    }
    catch (const Dicom::NotAnImage& error)
    {
        header.kind = HeaderKind::NotAnImage;
        header.reason = error.what();
    }
    catch (const std::runtime_error& error)
    {
        header.kind = HeaderKind::Damaged;
        header.reason = error.what();
    }
    return header;
}

bool DICOMReader::GetDICOMFileInfo(const std::string& path, DICOMFileInfo& info)
{
    const Header header = ReadHeader(path, info);
    if (header.kind != HeaderKind::Image)
        LogPassingOver(path, header);
    return header.kind == HeaderKind::Image;
}

void DICOMReader::OpenFiles(const std::vector<std::string>& paths)
{
    m_description = {};
    m_files.clear();
    m_shift = 0;
    std::vector<Slice> slices;
    for (const std::string& path : paths)
    {
        DICOMFileInfo info(path);
        const Header header = ReadHeader(path, info);
        // Read without one of its planes, the series would come out thinner and with the wrong spacing.
        if (header.kind == HeaderKind::Damaged)
        {
            Print(LogError, "Cannot read %s: %s", path.c_str(), header.reason.c_str());
            return;
        }
        if (header.kind == HeaderKind::NotAnImage)
            LogPassingOver(path, header);
        else
            slices.push_back(
                {path, info.m_fvPatientPosition.z, static_cast<int32_t>(info.m_iImageIndex), info.m_fSliceLocation});
    }
    SortSlices(slices);

    m_sliceSpacing = MeasureSpacing(slices);
    for (const Slice& slice : slices)
        m_files.push_back(slice.path);

    if (m_files.empty())
        Print(LogError, "Cannot read %s: there is no DICOM image", paths.empty() ? "an empty list" : paths[0].c_str());
    else
        Readers::LoggingFailure(m_files.front(), [this] { DescribeFirstFile(); });
}

void DICOMReader::DescribeFirstFile()
{
    m_image = std::make_unique<Dicom::Image>(m_files.front());
    DICOMFileInfo info = m_image->GetInfo();
    m_storedBits = info.m_iStored;
    // Lifted each by its own least value, the planes of a series would no longer agree.
    if (info.m_bSigned)
        m_shift = FindSeriesShift();
    m_image->SetShift(m_shift);
    m_description = Describe(m_image->ReadFrame(0), info);
    m_description.m_depth = m_files.size() > 1 ? static_cast<int>(m_files.size()) : info.m_ivSize.z;
    m_voxelSize = info.m_fvfAspect;
}

/// A file that cannot be read here is named, and named again when its plane is read.
int DICOMReader::FindSeriesShift() const
{
    int shift = m_image->FindShift();
    for (const std::string& path : m_files | std::views::drop(1))
        shift = std::max(shift, Readers::LoggingFailure(path, [&] { return Dicom::Image(path).FindShift(); }));
    return shift;
}

Dicom::Image& DICOMReader::OpenImage(const std::string& path)
{
    if (!m_image || m_image->GetInfo().m_strFileName != path)
    {
        m_image = std::make_unique<Dicom::Image>(path);
        m_image->SetShift(m_shift);
    }
    return *m_image;
}

Raster DICOMReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int /*frame*/)
{
    if (!QZCHECK(IsWholePlane(offset, size), "Reading arbitrary block from dicom not supported") || m_files.empty())
        return {};

    const std::scoped_lock lock(m_mutex);
    const std::string& path = m_files[static_cast<size_t>(offset.z) % m_files.size()];
    return Readers::LoggingFailure(path, [&] {
        Readers::RequireInside(offset, size, GetSize(), 0, 1);
        const Dicom::Image& image = OpenImage(path);
        const Raster plane = image.ReadFrame(image.GetInfo().m_ivSize.z > 1 ? offset.z : 0).pixels;
        Readers::Require(plane.GetSize() == size && plane.GetDataType() == GetRasterType(),
                         "Its size or type differs from that of the first plane");
        return plane;
    });
}

glm::ivec3 DICOMReader::GetSize() const
{
    return {m_description.m_width, m_description.m_height, m_description.m_depth};
}

glm::vec3 DICOMReader::GetVoxelDimensions()
{
    return {m_voxelSize.x, m_voxelSize.y, m_sliceSpacing != 0 ? m_sliceSpacing : m_voxelSize.z};
}

std::string DICOMReader::GetWindowString() const
{
    const int maximum = m_description.m_dataType == ProjectIO::UINT16 ? UINT16_MAX : UINT8_MAX;
    const auto fraction = [&](int fromCenter) {
        return static_cast<float>(std::clamp(m_description.m_windowCenter + fromCenter, 0, maximum)) /
               static_cast<float>(maximum);
    };
    const int half = m_description.m_windowWidth / 2;
    return Readers::FormatWindow(fraction(-half), fraction(half));
}

std::vector<std::string> DICOMReader::GetNotices() const
{
    if (m_shift == 0)
        return {};
    const char* name = m_files.front().c_str();
    if (m_storedBits == 12)
        return {ZR::Format("%s holds signed 12-bit voxels, which a project stores as unsigned 16-bit ones, shifted by "
                           "%d so that the least of the series is 0, then stretched over 16 bits: a stored value v "
                           "stands for v * 4095 / 65535 - %d",
                           name, m_shift, m_shift)};
    return {ZR::Format("%s holds signed %d-bit voxels, which a project stores as unsigned ones, shifted by %d so that "
                       "the least of the series is 0: a stored value v stands for v - %d",
                       name, m_storedBits, m_shift, m_shift)};
}

void DICOMReader::RegisterDecoderCodecs()
{
    const std::lock_guard lock(g_codecMutex);
    DJDecoderRegistration::registerCodecs();
}

void DICOMReader::CleanupDecoderCodecs()
{
    const std::lock_guard lock(g_codecMutex);
    DJDecoderRegistration::cleanup();
}

DICOMReader::Description DecodeJ2K(const uint8_t* codestream, size_t length, DICOMFileInfo& info)
{
    const Dicom::Frame frame = DecodeJ2K(codestream, length, info.m_bSigned);
    DICOMReader::Description description = Describe(frame, info);
    const size_t rowBytes = frame.pixels.GetScanLineSize();
    description.m_pData = new uint8_t[rowBytes * description.m_height];
    for (int y = 0; y < description.m_height; ++y)
        std::memcpy(description.m_pData + rowBytes * y, frame.pixels.GetScanLinePtr(y, 0), rowBytes);
    return description;
}
