// The readers that stand on closed libraries, against libraries that make up one volume in memory.

#include "foundation/voxels/readers/nd2/nd2library.h"
#include "foundation/voxels/readers/nd2/nd2reader.h"
#include "foundation/voxels/readers/olympus/olympuslibrary.h"
#include "foundation/voxels/readers/olympus/olympusreader.h"
#include "foundation/voxels/readers/slidebook/iiireader.h"
#include "foundation/voxels/readers/slidebook/slidebookfile.h"

#include <gmock/gmock.h>

namespace
{
// The three extents differ, so swapped axes show up as a wrong size or wrong voxels.
const glm::ivec3 k_size(5, 3, 4);
constexpr int k_frames = 2;
constexpr int k_channels = 3;

// Each coordinate has its own decimal digit, so a wrong value tells which one went astray: x = 4,
// y = 2, z = 0, frame 1, channel 2 gives 21024. The largest value used, 21324, fits in 16 bits.
uint16_t Voxel(int64_t x, int64_t y, int64_t z, int64_t frame, int channel)
{
    return static_cast<uint16_t>(10000 * channel + 1000 * frame + 100 * z + 10 * y + x);
}

// Plays a library that holds one file. Opening it, lending a string and initialising a picture
// each raise m_held, and the matching release lowers it. The destructor expects zero, so a reader
// that forgets or repeats a release fails the test.
class MemoryNd2 : public Nd2Library
{
public:
    using Loops = std::vector<std::pair<std::string, int>>;

    // Loops are listed from the outermost to the innermost, the order in which GetImageData counts
    // through them. The component count goes only into the attributes; image data is always
    // written with k_channels.
    explicit MemoryNd2(Loops loops, int components = k_channels) : m_loops(std::move(loops)), m_components(components)
    {
    }
    ~MemoryNd2() override { EXPECT_EQ(m_held, 0); }

    File Lim_FileOpenForReadUtf8(const char*) override { return ++m_held, this; }
    void Lim_FileClose(File) override { --m_held; }
    char* Lim_FileGetAttributes(File) override
    {
        return Lend(R"({"widthPx": 5, "heightPx": 3, "bitsPerComponentInMemory": 16, "componentCount": )" +
                    std::to_string(m_components) + "}");
    }
    char* Lim_FileGetMetadata(File) override
    {
        return Lend(R"({"channels": [{"volume": {"axesCalibration": [0.5, 1, 2]}}]})");
    }
    void Lim_FileFreeString(char*) override { --m_held; }
    int Lim_FileGetCoordSize(File) override { return static_cast<int>(m_loops.size()); }
    int Lim_FileGetCoordInfo(File, int loop, char* name, size_t capacity) override
    {
        m_loops[loop].first.copy(name, capacity);
        return m_loops[loop].second;
    }
    void Lim_InitPicture(Picture& picture, int, int, int, int) override
    {
        ++m_held;
        // Every picture points at the same m_rows, so reading another image overwrites the one
        // before.
        picture = {reinterpret_cast<uint8_t*>(m_rows), sizeof(m_rows)};
    }
    int Lim_FileGetImageData(File, int64_t index, Picture&) override
    {
        std::map<std::string, int64_t> at;
        // The last loop runs fastest, so its position is the remainder and the quotient goes on to
        // the loop outside it. With 2 times, 1 position and 4 planes, index 5 gives plane 5 % 4 =
        // 1, position 0 and time 1.
        for (auto loop = m_loops.rbegin(); loop != m_loops.rend(); index /= loop++->second)
            at[loop->first] = index % loop->second;
        // A loop that the file does not have is absent from `at`, and operator[] then yields 0 for
        // it.
        for (int y = 0; y < k_size.y; ++y)
            for (int i = 0; i < k_size.x * k_channels; ++i)
                m_rows[y][i] = Voxel(i / k_channels, y, at["ZStackLoop"], at["TimeLoop"], i % k_channels);
        return 0;
    }
    void Lim_DestroyPicture(Picture&) override { --m_held; }

private:
    // There is a single text buffer, so a lent string is good only until the next one is lent.
    char* Lend(std::string text) { return ++m_held, (m_text = std::move(text)).data(); }

    Loops m_loops;
    int m_components;
    int m_held = 0;
    std::string m_text;
    // A row has room for 16 values but only 5 * 3 = 15 are used. The rows therefore do not follow
    // one another without a gap, and a reader that assumes they do gets shifted voxels.
    uint16_t m_rows[3][16] = {};
};

/// Capture 1 cannot be read.
class MemorySlideBook : public ISlideBookFile
{
public:
    // The file counts as open from construction, so whoever owns it has to call Close before
    // letting it go.
    ~MemorySlideBook() override { EXPECT_FALSE(m_isOpen); }

    void Close() override { m_isOpen = false; }
    bool IsOpen() const override { return m_isOpen; }
    int GetCaptureCount() const override { return 2; }
    int GetPositionCount(int) const override { return 1; }
    int GetWidth(int) const override { return k_size.x; }
    int GetHeight(int) const override { return k_size.y; }
    int GetPlaneCount(int) const override { return k_size.z; }
    int GetFrameCount(int) const override { return k_frames; }
    // Capture 0 has three channels and capture 1 has two, which lets a test see whether a reader
    // follows the selected capture.
    int GetChannelCount(int capture) const override { return k_channels - capture; }
    void GetVoxelSize(int, float& x, float& y, float& z) const override { x = 0.5f, y = 1, z = 2; }
    size_t GetChannelName(char* buffer, int, int channel) const override
    {
        return Text(buffer, "c" + std::to_string(channel));
    }
    uint16_t GetDisplayLow(int, int channel) const override { return channel ? 32768 : 0; }
    uint16_t GetDisplayHigh(int, int) const override { return 65535; }
    float GetDisplayGamma(int, int channel) const override { return channel ? 0.5f : 1; }
    size_t GetCaptureName(char* buffer, int) const override { return Text(buffer, "name"); }
    size_t GetCaptureComments(char* buffer, int) const override { return Text(buffer, "comments"); }
    size_t GetCaptureDate(char* buffer, int) const override { return Text(buffer, "date"); }
    // The plane is filled in any case; only the result tells of failure, for capture 1 or a closed
    // file.
    bool ReadPlane(uint16_t* plane, int capture, int, int frame, uint16_t z, int channel) override
    {
        for (int i = 0; i < k_size.x * k_size.y; ++i)
            plane[i] = Voxel(i % k_size.x, i / k_size.x, z, frame, channel);
        return capture == 0 && m_isOpen;
    }

private:
    // Returns the size including the terminating null, so "c0" gives 3. With a null buffer it only
    // reports that size, which lets a caller allocate first and call again.
    static size_t Text(char* buffer, const std::string& text)
    {
        if (buffer)
            std::strcpy(buffer, text.c_str());
        return text.size() + 1;
    }

    bool m_isOpen = true;
};

// Plays the library with one count for everything that has to be given back: initialisation,
// accessor, file, group, area, properties and images. Most handles are this object itself; a
// property handle points at a string that names the property. GetImage notes what was asked for
// and GetImageBody makes up the voxels from it.
class MemoryOlympus : public OlympusLibrary
{
public:
    // Only the pointer is kept, so the text has to outlive this object, as a literal does.
    explicit MemoryOlympus(const wchar_t* region = L"RectangleROI") : m_region(region) {}
    ~MemoryOlympus() override { EXPECT_EQ(m_held, 0); }

    Result Initialize(int) override { return Hold(1); }
    Result Terminate() override { return Hold(-1); }
    Result GetAccessor(const wchar_t*, Handle& accessor) override { return Lend(accessor); }
    Result ReleaseAccessor(Handle&) override { return Hold(-1); }
    Result Open(Handle, const wchar_t*, int, Handle& file) override { return Lend(file); }
    Result Close(Handle, Handle) override { return Hold(-1); }
    Result GetGroup(Handle, Handle, int, Handle& group) override { return Lend(group); }
    Result ReleaseGroup(Handle, Handle) override { return Hold(-1); }
    Result GetArea(Handle, Handle, int, int, Handle& area) override { return Lend(area); }
    Result ReleaseArea(Handle, Handle) override { return Hold(-1); }
    Result ReleaseProperty(Handle, Handle) override { return Hold(-1); }
    Result ReleaseImage(Handle, Handle) override { return Hold(-1); }

    Result GetAreaProperty(Handle, Handle, const wchar_t* name, std::span<const Key> keys, Handle& property) override
    {
        // The handle is the address of the property's name joined with its first key: ChannelInfo
        // with key 0 becomes "ChannelInfo0". GetPropertyValue turns the handle back into that
        // string.
        property = &m_properties.emplace_back(name + std::wstring(keys.empty() ? L"" : keys[0].value));
        return Hold(1);
    }
    Result GetPropertyValue(Handle, Handle property, const wchar_t* name, std::span<Value> values, int& count) override
    {
        const auto text = [](const wchar_t* value) { return Value{.reserved = 0, .text = value}; };
        const auto pair = [](int a, int b = 0) { return Value{.reserved = 0, .integers = {a, b}}; };
        // Keys are the property's full name, a dot and the value's name. The enabled id "outer" is
        // not a channel itself: ImageChannelIdListouter leads from it to channel 2.
        const std::map<std::wstring, std::vector<Value>> all = {
            {L"ImageSize.size", {pair(k_size.x, k_size.y)}},
            {L"Axes.axisName", {text(L"TIMELAPSE"), text(L"ZSTACK")}},
            {L"AxisInfoZSTACK.maxSize", {pair(k_size.z)}},
            {L"AxisInfoTIMELAPSE.maxSize", {pair(k_frames)}},
            {L"EnabledChannelIdList.id", {text(L"0"), text(L"1"), text(L"outer")}},
            {L"ImageChannelIdListouter.id", {text(L"2")}},
            {L"ChannelInfo0.depth", {pair(2)}},
            {L"ChannelInfo2.name", {text(L"GFP")}},
            {L"ImagingROIList.id", {text(L"1")}},
            {L"ImagingROIInfo1.type", {text(m_region)}}};
        const auto found = all.find(*static_cast<std::wstring*>(property) + L"." + name);
        if (found == all.end())
            return NoSuchValue;
        // `count` is the number of values there are, whatever the length of `values`. An empty
        // span therefore just asks for the count, and a longer one must not exceed it.
        count = static_cast<int>(found->second.size());
        std::copy_n(found->second.begin(), values.size(), values.begin());
        return Success;
    }
    Result GetImage(Handle, Handle, const wchar_t* channel, std::span<const FrameAxis> axes, Handle& image) override
    {
        m_channel = std::stoi(channel);
        // Clearing makes every axis that this request leaves out read as 0 in GetImageBody,
        // instead of keeping the index of an earlier image.
        m_at.clear();
        for (const FrameAxis& axis : axes)
            m_at[axis.kind] = axis.index;
        return Lend(image);
    }
    Result GetImageBody(Handle, Handle, const Rectangle& box, std::span<uint8_t> body, uint64_t& size) override
    {
        // The box has to lie within the image, so a reader must clip a block that reaches over the
        // edge before it asks.
        EXPECT_TRUE(box.x + box.width <= k_size.x && box.y + box.height <= k_size.y);
        // The size is in bytes, two for each voxel, and is set even for an empty body, for which
        // the loop writes nothing.
        size = 2 * box.width * box.height;
        for (int64_t i = 0; i < std::ssize(body) / 2; ++i)
            reinterpret_cast<uint16_t*>(body.data())[i] = Voxel(
                box.x + i % box.width, box.y + i / box.width, m_at[FrameAxis::Plane], m_at[FrameAxis::Time], m_channel);
        return Success;
    }

private:
    Result Hold(int change) { return m_held += change, Success; }
    Result Lend(Handle& handle) { return handle = this, Hold(1); }

    const wchar_t* m_region;
    int m_held = 0;
    // A list never moves its elements, so handles to earlier properties stay good as more are
    // added.
    std::list<std::wstring> m_properties;
    int m_channel = 0;
    std::map<FrameAxis::Kind, int64_t> m_at;
};

// The file name does not matter to the in-memory libraries. The result of opening is not checked
// here, so that tests can look at refusals too.
template <class Reader, class Backend>
std::shared_ptr<Reader> Open(Backend backend)
{
    auto reader = std::make_shared<Reader>(std::move(backend));
    reader->OpenFile("volume");
    return reader;
}

std::shared_ptr<Nd2Reader> OpenNd2(MemoryNd2::Loops loops, int components = k_channels)
{
    return Open<Nd2Reader>(std::make_shared<MemoryNd2>(std::move(loops), components));
}

std::shared_ptr<IIIReader> OpenSlideBook()
{
    // The reader gets a function that makes the file, not the file itself, so each call yields a
    // new one that is open.
    return Open<IIIReader>([](const std::string&) { return std::make_unique<MemorySlideBook>(); });
}

TEST(VendorReaders, ReturnTheVoxelsOfTheirLibraries)
{
    // Both orders of the ND2 loops have to give the same volume, and a position loop of length one
    // must not get in the way. MemoryOlympus offers no calibration, so a voxel size of 1 is
    // expected there.
    const std::tuple<const char*, IReaderPtr, glm::vec3> cases[] = {
        {"ND2, time outside",
         OpenNd2({{"TimeLoop", k_frames}, {"XYPosLoop", 1}, {"ZStackLoop", k_size.z}}),
         {0.5f, 1, 2}},
        {"ND2, time inside", OpenNd2({{"ZStackLoop", k_size.z}, {"TimeLoop", k_frames}}), {0.5f, 1, 2}},
        {"SlideBook", OpenSlideBook(), {0.5f, 1, 2}},
        {"Olympus", Open<OlympusReader>(std::make_shared<MemoryOlympus>()), {1, 1, 1}}};
    for (const auto& [name, reader, voxelSize] : cases)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(reader->GetSize(), k_size);
        EXPECT_EQ(reader->GetFrameCount(), k_frames);
        EXPECT_EQ(reader->GetVoxelDimensions(), voxelSize);

        // The block starts at plane 1 of frame 1, so a reader that drops either offset returns
        // wrong voxels.
        const Raster block = reader->ReadBlock({0, 0, 1}, {k_size.x, k_size.y, 2}, 1);
        ASSERT_EQ(block.GetDataType(), Raster::RGB16);
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int i = 0; i < k_size.x * k_channels; ++i)
                    ASSERT_EQ(block.Row<uint16_t>(y, z)[i], Voxel(i / k_channels, y, 1 + z, 1, i % k_channels));
    }
}

TEST(VendorReaders, AreEmptyWithoutTheirLibraries)
{
    // Without a backend, opening must not throw; the size stays zero and blocks come back invalid.
    const auto expectEmpty = [](auto&& reader) {
        reader.OpenFile("volume");
        EXPECT_EQ(reader.GetSize(), glm::ivec3(0));
        EXPECT_FALSE(reader.ReadBlock({0, 0, 0}, {1, 1, 1}, 0).Valid());
    };
    expectEmpty(Nd2Reader());
    expectEmpty(IIIReader());
    expectEmpty(OlympusReader());
}

TEST(Nd2Reader, RefusesWhatItWouldReadWrongly)
{
    // Two stage positions would need an axis that the volume lacks, unlike the single position
    // accepted above.
    EXPECT_FALSE(OpenNd2({{"XYPosLoop", 2}, {"ZStackLoop", 4}})->LastOpenFileSucceeded());
    EXPECT_FALSE(OpenNd2({}, 5)->LastOpenFileSucceeded());
    // A block from x = 1 that is 5 wide would end at 6, one past the edge. This reader returns an
    // invalid block there, where the Olympus reader fills up with zeros.
    EXPECT_FALSE(OpenNd2({})->ReadBlock({1, 0, 0}, {k_size.x, 1, 1}, 0).Valid());
}

TEST(IIIReader, DescribesItsCaptures)
{
    // The reader that was copied from is gone after this statement, so the copy has to keep the
    // shared file alive and open by itself.
    IIIReader reader = *OpenSlideBook();
    EXPECT_TRUE(reader.ReadBlock({0, 0, 0}, k_size, 0).Valid()) << "the copy keeps the file open";
    EXPECT_THAT(reader.GetVolumeInfo().at(1), testing::FieldsAre("name", "comments", "date", "2", "5 x 3 x 4"));

    reader.SetSelectedVolume(0);
    // Capture 1 has two channels. Only the second has a raised display low and a gamma of 0.5,
    // which is the second number of the contrast string.
    reader.SetSelectedVolume(1);
    EXPECT_THAT(reader.GetChannelNames(), testing::ElementsAre("c0", "c1"));
    EXPECT_EQ(reader.GetWindowString(), "-4.000000 0.000000 -0.674983 0.000000");
    EXPECT_EQ(reader.GetContrastString(), "1.000000 0.500000");
    // ReadPlane returns false for capture 1, and the reader has to report this by throwing instead
    // of returning the filled plane.
    EXPECT_THROW(reader.ReadBlock({0, 0, 0}, k_size, 0), std::runtime_error);
}

TEST(OlympusReader, ReadsChosenChannelsUpToTheEdgeAndPointScansByTimeAlone)
{
    const auto reader = Open<OlympusReader>(std::make_shared<MemoryOlympus>(L"PointROI"));
    EXPECT_THAT(reader->GetChannelNames(), testing::ElementsAre("", "", "GFP"));
    reader->SetIncludedChannels({2});
    // The block covers x 4 to 5, y 1 to 9 and z 3 to 4, while the volume ends at x 4, y 2 and z 3.
    // What lies beyond the edge must be zero.
    const Raster block = reader->ReadBlock({4, 1, 3}, {2, 9, 2}, 1);
    ASSERT_EQ(block.GetDataType(), Raster::R16);
    // Row 1 of the block is y = 2. Plane 0 is expected although z = 3 was asked for, because with
    // a point region the reader names no plane axis and the library falls back to 0.
    EXPECT_EQ(block.Row<uint16_t>(1)[0], Voxel(4, 2, 0, 1, 2));
    EXPECT_EQ(block.Row<uint16_t>(1)[1], 0);
    EXPECT_EQ(block.Row<uint16_t>(1, 1)[0], 0);
}
} // namespace
