/*
 * Reads pictures through an Nd2Library, fetching a whole picture for each plane and copying out
 * the box asked for. OpenFile closes any earlier file and fills m_layout from the library's JSON
 * texts and loops; ReadBlock needs that layout to turn a plane and a frame into a sequence index.
 * A layout of size zero stands for a file that could not be used. ReadBlock holds the mutex
 * throughout, so block reads run one after another.
 */
#include "foundation/voxels/readers/nd2/nd2reader.h"

#include "foundation/voxels/readers/nd2/nd2library.h"
#include "foundation/voxels/readers/readersupport.h"

#include <json/json.h>

using namespace Readers;

namespace
{
constexpr size_t k_loopNameCapacity = 128;

/// Parses a text of the library, and gives it back.
Json::Value TakeJson(Nd2Library& library, char* text)
{
    // A null value reads as 0 in every field, so missing attributes end in the size check of
    // ReadLayout.
    if (!text)
        return {};
    // Copied so that the library gets its text back before parsing, which could throw.
    const std::string copy = text;
    library.Lim_FileFreeString(text);

    Json::Value root;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(copy.data(), copy.data() + copy.size(), &root, nullptr);
    return root;
}

// Gives the picture's memory back even when a read throws halfway.
struct ScopedPicture : Nd2Library::Picture
{
    explicit ScopedPicture(Nd2Library& library) : library(library) {}
    ~ScopedPicture() { library.Lim_DestroyPicture(*this); }

    Nd2Library& library;
};
} // namespace

Nd2Reader::Nd2Reader() : Nd2Reader(std::make_shared<Nd2Library>()) {}

Nd2Reader::Nd2Reader(std::shared_ptr<Nd2Library> library) : m_library(std::move(library)) {}

Nd2Reader::~Nd2Reader() { Close(); }

void Nd2Reader::Close()
{
    // Clears the handle as it closes it, so that a second Close, such as the destructor's, does
    // nothing.
    if (m_file)
        m_library->Lim_FileClose(std::exchange(m_file, nullptr));
    m_layout = {};
}

void Nd2Reader::OpenFile(const std::string& path)
{
    Close();
    m_path = path;
    m_file = m_library->Lim_FileOpenForReadUtf8(path.c_str());
    if (m_file)
        m_layout = LoggingFailure(path, [this] { return ReadLayout(); });
    // Covers both a failed open and a refused layout, and in the second case releases the file.
    if (m_layout.size == glm::ivec3(0))
        Close();
}

Nd2Reader::Layout Nd2Reader::ReadLayout() const
{
    Layout layout;
    const Json::Value attributes = TakeJson(*m_library, m_library->Lim_FileGetAttributes(m_file));
    layout.size = {attributes["widthPx"].asInt(), attributes["heightPx"].asInt(), 1};
    layout.bits = attributes["bitsPerComponentInMemory"].asInt();
    const int components = attributes["componentCount"].asInt();
    Require(components <= ProjectIO::FourChannels, "More than four components are not supported");
    // A missing count reads as 0 and is taken as one component.
    layout.channels = static_cast<ProjectIO::Channels>(std::max(components, 1));

    const Json::Value metadata = TakeJson(*m_library, m_library->Lim_FileGetMetadata(m_file));
    // If any step of this path is missing, the result is null and the voxel size keeps its
    // default.
    const Json::Value& calibration = metadata["channels"][0]["volume"]["axesCalibration"];
    if (calibration.isArray())
        layout.voxelSize = {calibration[0].asFloat(), calibration[1].asFloat(), calibration[2].asFloat()};

    // Sets the depth, which is 1 until then, so the size can be checked only afterwards.
    ReadLoops(layout);
    Require(layout.size.x > 0 && layout.size.y > 0 && layout.size.z > 0, "It holds no image");
    return layout;
}

void Nd2Reader::ReadLoops(Layout& layout) const
{
    bool hasMetPlanes = false;
    const int loopCount = m_library->Lim_FileGetCoordSize(m_file);
    for (int loop = 0; loop < loopCount; ++loop)
    {
        // The extra byte keeps the name terminated even if the library fills the whole capacity.
        char buffer[k_loopNameCapacity + 1] = {};
        const int count = m_library->Lim_FileGetCoordInfo(m_file, loop, buffer, k_loopNameCapacity);
        if (const std::string name = buffer; name == "TimeLoop")
        {
            layout.frameCount = count;
            // Loops come from the outermost in, so time is the outer one if no stack of planes
            // came before it.
            layout.isTimeOuter = !hasMetPlanes;
        }
        else if (name == "ZStackLoop")
        {
            layout.size.z = count;
            hasMetPlanes = true;
        }
        else if (count > 1)
        {
            throw std::runtime_error("Its loop " + name + " is not supported");
        }
    }
}

ProjectIO::DataType Nd2Reader::GetDataType() const
{
    // Any depth other than 8 or 32 bits is taken as 16.
    return m_layout.bits == 8 ? ProjectIO::UINT8 : m_layout.bits == 32 ? ProjectIO::FLOAT : ProjectIO::UINT16;
}

Raster Nd2Reader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    const std::scoped_lock lock(m_mutex);
    return LoggingFailure(m_path, [&] { return ReadPictures(offset, size, frame); });
}

Raster Nd2Reader::ReadPictures(glm::ivec3 offset, glm::ivec3 size, int frame) const
{
    const glm::ivec3 extent = m_layout.size;
    RequireInside(offset, size, extent, frame, m_layout.frameCount);
    Raster block = Raster::ConstructUninitialized(GetRasterType(), size);
    // The bytes in one full row of the library's picture, which is wider than the box when only
    // part is read.
    const size_t pitch = Raster::GetDataSize(GetRasterType(), {extent.x, 1, 1});

    ScopedPicture picture(*m_library);
    m_library->Lim_InitPicture(picture, extent.x, extent.y, m_layout.bits, m_layout.channels);
    for (int z = 0; z < size.z; ++z)
    {
        const int64_t plane = offset.z + z;
        // With 10 planes and 3 frames, plane 4 of frame 2 is picture 2 * 10 + 4 = 24 if time is
        // outside, or 4 * 3 + 2 = 14 if the planes are.
        const int64_t index =
            m_layout.isTimeOuter ? int64_t{frame} * extent.z + plane : plane * m_layout.frameCount + frame;
        // The size is checked as well, because the copy below relies on the picture holding every
        // row.
        Require(m_library->Lim_FileGetImageData(m_file, index, picture) == 0 && picture.size >= pitch * extent.y,
                "One of its pictures cannot be read");
        for (int y = 0; y < size.y; ++y)
            std::memcpy(block.GetScanLinePtr(y, z),
                        picture.data + pitch * (offset.y + y) + block.GetBytesPerVoxel() * offset.x,
                        block.GetScanLineSize());
    }
    return block;
}
