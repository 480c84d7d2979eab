/*
 * Checks the voxel container on boxes small enough to work out by hand, then the code built on it:
 * image writers, serialisation, scratch files and filter chains. Make and Values translate between
 * a raster, whose rows are padded to four bytes, and a tight list of values with x running
 * fastest, then y, then z, so expectations can be written as plain lists. Counting builds a new
 * raster at each call, so a test may change its copy freely. Refusals are judged twice, by the
 * invalid result or the absent file and by the error line captured from the log.
 */
#include "foundation/voxels/emptyreader.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/imageprocessing/filters/readerfilters.h"
#include "foundation/voxels/rasterserialisation.h"
#include "foundation/voxels/voxeldispatch.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrserialisation.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
// Fills a raster from a tight list. A row takes as many T as fit its unpadded scan line, so an
// RG16 voxel uses two uint16_t values. Rows are numbered through all slices: row 3 of a box two
// rows high is y 1 of slice 1. T must match the component type; at() checks where a row starts in
// the list, not where it ends.
template <class T>
Raster Make(Raster::DataType type, glm::ivec3 size, const std::vector<T>& values)
{
    Raster raster = Raster::ConstructEmpty(type, size);
    const size_t length = raster.GetScanLineSize() / sizeof(T);
    for (int row = 0; row < size.y * size.z; ++row)
        std::copy_n(&values.at(row * length), length, raster.Row<T>(row));
    return raster;
}

// The reverse of Make: copies row by row so that the padding bytes, which carry no voxels, never
// reach a comparison.
template <class T>
std::vector<T> Values(const Raster& raster)
{
    std::vector<T> values;
    for (int row = 0; row < raster.GetSize().y * raster.GetSize().z; ++row)
        values.insert(values.end(), raster.Row<T>(row), raster.Row<T>(row) + raster.GetScanLineSize() / sizeof(T));
    return values;
}

/// 3 x 2 x 2, counting from 1.
Raster Counting() { return Make<uint8_t>(Raster::R8, {3, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); }

// Five RGB8 voxels take 15 bytes, padded to 16, so 2 rows by 3 slices need 96 bytes. Row 1 of
// slice 2 is the sixth row and starts at 5 * 16 = 80; with false as the last argument the rows are
// counted unpadded, hence 15.
TEST(Raster, PadsRowsAndKnowsWhenItIsValid)
{
    Raster raster = Raster::ConstructEmpty(Raster::RGB8, {5, 2, 3});
    EXPECT_EQ(raster.GetDataSize(), 96u);
    EXPECT_EQ(raster.GetScanLinePtr(1, 2) - raster.GetData(), 80);
    EXPECT_EQ(raster.GetScanLinePtr(1, 0, false) - raster.GetData(), 15);
    EXPECT_TRUE(raster.Valid());
    // Changing the type leaves the buffer as it was: RGBA8 rows would take 20 bytes and the box
    // 120, but there are 96, so the raster is no longer valid.
    raster.SetDataType(Raster::RGBA8);
    EXPECT_FALSE(raster.Valid());
    // The product of 4, -1 and -1 is a positive 4, so checking the product alone would let it
    // through; INT_MAX cubed overflows even 64 bits.
    for (glm::ivec3 size : {glm::ivec3(0), glm::ivec3(4, -1, -1), glm::ivec3(INT_MAX)})
        EXPECT_FALSE(Raster::ConstructEmpty(Raster::R8, size).Valid());
}

TEST(Raster, TypesMapToComponentAndChannelsAndBack)
{
    // Indexed by ProjectIO::DataType, so its order must follow that enumeration. The channels
    // value doubles as the number of channels in the product below.
    constexpr size_t k_componentBytes[] = {1, 2, 4, 2, 4};
    for (int value = Raster::R8; value <= Raster::RGBAHF; ++value)
    {
        ProjectIO::DataType component;
        ProjectIO::Channels channels;
        ProjectIO::RasterTypeToDataTypeAndChannel(Raster::DataType(value), component, channels);
        EXPECT_EQ(ProjectIO::DataTypeAndChannelToRasterType(component, channels), value);
        EXPECT_EQ(Raster::GetBytesPerVoxel(Raster::DataType(value)), k_componentBytes[component] * channels);
    }
    // Five channels have no raster type, which is answered with -1 and not with a neighbouring
    // type.
    EXPECT_EQ(ProjectIO::DataTypeAndChannelToRasterType(ProjectIO::UINT8, ProjectIO::Channels(5)), -1);
}

TEST(Raster, ConvertsComponents)
{
    const Raster bytes = Make<uint8_t>(Raster::R8, {3, 1, 1}, {3, 100, 255});
    const Raster words = Make<uint16_t>(Raster::RG16, {1, 1, 1}, {0x1234, 0xFFFF});
    const Raster longs = Make<uint32_t>(Raster::R32, {2, 1, 1}, {0x80FF0000, 0xFFFFFFFF});
    const Raster floats = Make<float>(Raster::RF, {4, 1, 1}, {0.5f, 1, 2, NAN});

    // Integers narrow by keeping their high bits and widen by a shift: 0x1234 becomes 0x12, and 3
    // becomes 3 * 256 = 768, so 255 widens to 65280 and not to 65535.
    EXPECT_THAT(Values<uint8_t>(words.ConvertTo8Bit()), ElementsAre(0x12, 0xFF));
    // Floats are scaled by 255 and truncated: 0.5 gives 127.5, so 127. Values above 1 are not
    // clamped: 2 gives 510, of which the low byte, 254, remains. NaN becomes 0.
    EXPECT_THAT(Values<uint8_t>(floats.ConvertTo8Bit()), ElementsAre(127, 255, 254, 0));
    EXPECT_THAT(Values<uint16_t>(bytes.ConvertTo16Bit()), ElementsAre(768, 25600, 65280));
    EXPECT_THAT(Values<uint16_t>(longs.ConvertTo16Bit()), ElementsAre(0x80FF, 0xFFFF));
    EXPECT_THAT(Values<uint16_t>(words.ConvertToR16Bit(1)), ElementsAre(0xFFFF));
    // The last value of each raster is the largest of its integer type, and that must map to
    // exactly 1.
    for (const Raster& raster : {bytes, words, longs})
        EXPECT_EQ(Values<float>(raster.ConvertToFloat()).back(), 1.0f);
    // Inversion subtracts from the full scale, 255 for bytes and 1 for floats, so the float 2
    // becomes -1 without clamping.
    EXPECT_THAT(Values<uint8_t>(bytes.Inverse()), ElementsAre(252, 155, 0));
    EXPECT_EQ(Values<float>(floats.Inverse())[2], -1.0f);
    // Here the results are clamped: 3 * 2 - 10 = -4 becomes 0 and 255 * 2 - 10 = 500 becomes 255.
    EXPECT_THAT(Values<uint8_t>(bytes.LinearTransform(2, -10)), ElementsAre(0, 190, 255));
}

// Walks through the finite halves from zero up. 0x7BFF is the largest of them and is reached as
// bits + 1 in the last round, so no infinity enters the mean.
TEST(Raster, HalfFloatsRoundToNearestEven)
{
    for (uint16_t bits = 0; bits < 0x7BFF; ++bits)
    {
        const float low = glm::unpackHalf1x16(bits);
        // A float holds the midpoint of two neighbouring halves exactly, so this is a true tie. It
        // must go to the even pattern: between 1 and 2 to 2, between 2 and 3 to 2 again.
        const float middle = (low + glm::unpackHalf1x16(bits + 1)) / 2;
        // Zero is covered too: -0.0f must keep its sign and give 0x8000.
        ASSERT_EQ(Half(-low).bits, bits | 0x8000);
        ASSERT_EQ(Half(middle).bits, bits + bits % 2);
    }
    EXPECT_TRUE(std::isinf(Half(1e6f)));
}

TEST(Raster, MovesBoxesOfVoxels)
{
    EXPECT_THAT(Values<uint8_t>(Counting().Crop({1, 0, 1}, {2, 2, 1})), ElementsAre(8, 9, 11, 12));
    EXPECT_THAT(Values<uint8_t>(Counting().MirrorY()), ElementsAre(4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9));
    // Each target voxel takes the source voxel under its centre. Along x the centres fall at 0.3,
    // 0.9, 1.5, 2.1 and 2.7, so columns 0, 0, 1, 2, 2; along y and z the centre is at 1, which
    // picks the second row of the second slice.
    EXPECT_THAT(Values<uint8_t>(Counting().Resize({5, 1, 1})), ElementsAre(10, 10, 11, 12, 12));

    Raster target = Counting();
    // Clearing x 0 to 1 of the second row in both slices removes 4, 5, 10 and 11. The single voxel
    // 99 is then stretched over two, replacing 8 and 9.
    target.Clear({0, 1, 0}, {2, 1, 2});
    target.PlaceResized(Make<uint8_t>(Raster::R8, {1, 1, 1}, {99}), {1, 0, 1}, {2, 1, 1});
    EXPECT_THAT(Values<uint8_t>(target), ElementsAre(1, 2, 3, 0, 0, 6, 7, 99, 99, 0, 0, 12));
}

TEST(Raster, HalvesByMeanOrMajorityAndSparesTheRim)
{
    // Listed as four columns by four rows: the left pair of columns is nearly all 65535, the right
    // pair is 7 or 9 beside a last column of 0.
    const Raster raster = Make<uint16_t>(
        Raster::R16, {4, 2, 2}, {65535, 65535, 7, 0, 65535, 65535, 7, 0, 65535, 65535, 9, 0, 65535, 65531, 9, 0});
    // Left, seven 65535 and one 65531 average 65534.5, which rounds up; their sum needs more than
    // 16 bits. Right, 7 + 7 + 9 + 9 and four zeros make 32 / 8 = 4.
    EXPECT_THAT(Values<uint16_t>(raster.DownSample2X()), ElementsAre(65535, 4));
    // A 1 on an axis leaves the last layer on that axis out of the halving. Without the zero
    // column the right half is 32 / 4 = 8; without the last slice as well, only the two 7s remain.
    EXPECT_THAT(Values<uint16_t>(raster.DownSample2X({1, 0, 0})), ElementsAre(65535, 8));
    EXPECT_THAT(Values<uint16_t>(raster.DownSample2X({1, 0, 1})), ElementsAre(65535, 7));
    // With true the most frequent value wins, as labels must not be averaged. The four zeros beat
    // two 7s and two 9s; with the zero column left out, 7 and 9 tie and 9 is expected.
    EXPECT_THAT(Values<uint16_t>(raster.DownSample2X({0, 0, 0}, true)), ElementsAre(65535, 0));
    EXPECT_THAT(Values<uint16_t>(raster.DownSample2X({1, 0, 0}, true)), ElementsAre(65535, 9));
}

TEST(Raster, RefusesTheImpossibleInTheLogAndChangesNothing)
{
    Raster raster = Counting();
    Raster target = Raster::ConstructEmpty(Raster::R8, {1, 1, 1});
    const Raster wide = Raster::ConstructEmpty(Raster::RGBA8, {3, 2, 2});
    const std::string missingFolder = (fs::temp_directory_path() / fs::unique_path() / "mapped").string();
    // Operations without a result return an empty Raster through the comma operator, so for them
    // the log line and the unchanged raster are the real evidence.
    const std::pair<const char*, std::function<Raster()>> cases[] = {
        {"Can not crop",
         [&] {
             return raster.Crop({-1, 0, 0}, {1, 1, 1});
         }},
        {"Can not crop",
         [&] {
             // 1 + INT_MAX overflows an int, so a bounds check that simply adds offset and size
             // would miss this.
             return raster.Crop({1, 0, 0}, {INT_MAX, 1, 1});
         }},
        {"Can not place",
         [&] {
             return raster.Place(Counting(), {1, 0, 0}), Raster();
         }},
        {"Can not place",
         [&] {
             return raster.PlaceResized(Counting(), {2, 0, 0}, {2, 1, 1}), Raster();
         }},
        {"Can not place",
         [&] {
             return raster.DownSample2XInto(target, {1, 0, 0}, {}, false), Raster();
         }},
        {"Different datatypes!",
         [&] {
             // The sizes agree, so the type is the sole reason for refusal.
             return raster.Place(wide, {0, 0, 0}), Raster();
         }},
        {"Can not clear",
         [&] {
             return raster.Clear({0, -1, 0}, {1, 2, 1}), Raster();
         }},
        {"Too many channels", [&] { return Raster::Combine(raster, wide); }},
        {"Different size!",
         [&] {
             return Raster::Combine(raster, raster.Resize({1, 1, 1}));
         }},
        {"Wrong channel", [&] { return wide.ExtractChannel(-1); }},
        {"Data type not supported",
         [] {
             return Raster::ConstructEmpty(Raster::RHF, {1, 1, 1}).Inverse();
         }},
        {"Wrong data type for conversion",
         [] {
             return Raster::ConstructEmpty(Raster::RHF, {1, 1, 1}).ConvertToR16Bit(0);
         }},
        {"Cannot make the scratch file",
         [&] {
             return Raster::ConstructEmptyFileMapped(Raster::R8, {1, 1, 1}, missingFolder);
         }},
    };
    const NoAssertions noAssertions;
    for (const auto& [message, operation] : cases)
    {
        // A new capture for each case, so that a message cannot be credited to a later operation.
        const LogCapture log;
        EXPECT_FALSE(operation().Valid()) << message;
        EXPECT_THAT(log.GetText(), testing::HasSubstr(std::string("E: ") + message)) << message;
    }
    EXPECT_EQ(Values<uint8_t>(raster), Values<uint8_t>(Counting()));
}

TEST(Raster, AVolumeGivenForAnImageIsRefusedByEveryWriter)
{
    const Raster volume = Raster::ConstructEmpty(Raster::RGB8, {4, 3, 2});
    // Waits for the task manager before looking, since a file still being written in a task would
    // otherwise count as absent.
    const auto writes = [](const char* file) {
        return [file] {
            TaskManager::GetInstance().WaitUntilIdle();
            return fs::exists(file);
        };
    };
    const std::pair<const char*, std::function<bool()>> writers[] = {
        {"Raster2PNG", [&] { return !Raster2PNG(volume).empty(); }},
        {"Raster2JPEG", [&] { return !Raster2JPEG(volume, 90).empty(); }},
        {"Resize",
         [&] {
             return Resize(volume, {2, 2}).Valid();
         }},
        {"WritePngFile",
         [&, written = writes("volume.png")] {
             WritePngFile(volume, "volume.png", ZR::Location::WorkingDir, false);
             return written();
         }},
        {"WriteJpegFile",
         [&, written = writes("volume.jpg")] {
             WriteJpegFile(volume, "volume.jpg", ZR::Location::WorkingDir, 90);
             return written();
         }},
        {"WriteTiffFile",
         [&, written = writes("volume.tif")] {
             WriteTiffFile(volume, 3, "volume.tif", false);
             return written();
         }},
        {"WriteTiffFile of channels",
         [&, written = writes("channels.tif")] {
             WriteTiffFile(volume, 3, {0, 2}, "channels.tif", false);
             return written();
         }},
    };
    // The control: the same voxels cut to one slice do encode, so the refusals below are due to
    // the depth.
    ASSERT_FALSE(Raster2PNG(volume.Crop({0, 0, 0}, {4, 3, 1})).empty()) << "one of its planes is an image";
    for (const auto& [writer, wrote] : writers)
    {
        const LogCapture log;
        EXPECT_FALSE(wrote()) << writer;
        EXPECT_THAT(log.GetText(), testing::HasSubstr("E: This function is only for images")) << writer;
    }
}

TEST(Reader, RefusesWhatItCannotDoInTheLog)
{
    EmptyReader reader;
    const NoAssertions noAssertions;
    const LogCapture log;
    reader.SetStitchMode(true);
    reader.SetSampleMagnitude(2);
    EXPECT_EQ(reader.GetSampleMagnitude(), 0);
    // Two, because the setter and the getter of the magnitude are both called above.
    EXPECT_EQ(log.Count("E: Sampling not supported for this reader."), 2u);
    EXPECT_EQ(log.Count("E: Stitch mode is not supported for this reader."), 1u);
}

TEST(Raster, SerialisesWithPaddingAndDistrustsTheHeader)
{
    using namespace std::string_literals;
    // Four little-endian 32-bit numbers, the type and then x, y and z, followed by the padded row.
    // The s suffix keeps the zero bytes, at which a plain C string would end.
    const std::string stored = "\3\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0ab\0\0"s;
    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(file, Make<char>(Raster::RG8, {1, 1, 1}, {'a', 'b'}));
    EXPECT_EQ(file.GetView(), stored);

    Raster raster;
    ZRSerialisation::Read(ZR::FileHandle::ViewOf(stored), raster);
    EXPECT_THAT(Values<char>(raster), ElementsAre('a', 'b'));
    // Each round damages one header byte: the type becomes 20, the top byte of x makes a width of
    // about two thousand million, and the top byte of y makes the height negative. Each must
    // throw.
    for (auto [index, byte] : {std::pair{0, '\x14'}, {7, '\x7F'}, {11, '\xFF'}})
        EXPECT_THROW(
            ZRSerialisation::Read(ZR::FileHandle::CopyOf(std::string(stored).replace(index, 1, 1, byte)), raster),
            std::runtime_error);
}

TEST(Raster, ExportsImportsAndMapsFiles)
{
    const std::string path = (fs::temp_directory_path() / fs::unique_path()).string();
    Counting().Export(path);
    // A header of 20 bytes, then four rows of 3 voxels padded to 4.
    EXPECT_EQ(fs::file_size(path), 20u + 16u);
    Raster raster;
    raster.Import(path);
    // Cuts the voxels to 10 of their 16 bytes. The second import must leave the raster as the
    // first one filled it.
    fs::resize_file(path, 30);
    raster.Import(path);
    EXPECT_EQ(Values<uint8_t>(raster), Values<uint8_t>(Counting()));
    fs::remove(path);

    Raster mapped = Raster::ConstructEmptyFileMapped(Raster::R8, {3, 2, 2}, path);
    mapped.Place(raster, {0, 0, 0});
    // A mapped file holds the padded rows with no header, and it lives only as long as its raster:
    // assigning an empty one deletes it.
    EXPECT_EQ(fs::file_size(path), 16u);
    mapped = {};
    EXPECT_FALSE(fs::exists(path));
}

// Serves the Counting box for every frame. Its voxel dimensions of 3 differ from the 1 that the
// combined chain reports below.
class CountingReader : public EmptyReader
{
public:
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int) override { return Counting().Crop(offset, size); }
    glm::vec3 GetVoxelDimensions() override { return glm::vec3(3); }
};

TEST(Filters, ChainAndKeepTheOrderOfChannels)
{
    // Reads the voxel 8. Inverted it is 247, transformed 8 * 2 + 1 = 17, and the extracted channel
    // 1 is the plain 8 again. The channels therefore run 247, 8, 17, 8, each shifted to 16 bits.
    const DataProvider source(std::make_shared<CountingReader>());
    DataProvider chain = ConvertTo16Bit(Combine3(Invert(source), Combine2(source, ApplyTransform(source, 2, 1)),
                                                 ExtractChannel(Combine2(Invert(source), source), 1)));
    EXPECT_EQ(chain.GetRasterType(), Raster::RGBA16);
    EXPECT_THAT(Values<uint16_t>(chain.ReadBlock({1, 0, 1}, {1, 1, 1}, 0)),
                ElementsAre(247 << 8, 8 << 8, 17 << 8, 8 << 8));
    EXPECT_EQ(source.GetVoxelDimensions(), glm::vec3(3));
    EXPECT_EQ(chain.GetVoxelDimensions(), glm::vec3(1));
}

TEST(Filters, PassOnTheFailureOfASource)
{
    // Neither input can supply voxels, one being an empty reader and the other a provider without
    // a reader; the failure must come out of both filters as an invalid raster.
    DataProvider chain = ConvertToFloat(Combine2(OpenEmptyReader(), DataProvider()));
    EXPECT_FALSE(chain.ReadBlock({0, 0, 0}, {1, 1, 1}, 0).Valid());
}
} // namespace
