/*
 * Checks how a DICOM series turns into a volume, from the bytes of small files down to the choices
 * made on the way. The DICOMReader tests write bare data sets to temporary files, open them as one
 * series, read planes back and then remove the files. The SliceChoice, SliceStack and CommonScale
 * tests need no files: they hand built slices, planes or rescales straight to the functions that
 * pick, order, space and scale them. Most of these tests are tables of named cases run through one
 * loop, where the name goes into the failure message and an empty notice means that nothing may be
 * told. Helpers between the tests build slices with the rounding that writers apply to cosines and
 * positions, which is what the stacking has to see through.
 */
#include "foundation/voxels/readers/dicom/dicomreader.h"

#include "foundation/voxels/j2khelper/j2khelper.h"
#include "foundation/voxels/readers/dicom/commonscale.h"
#include "foundation/voxels/readers/dicom/dicomparser.h"
#include "foundation/voxels/readers/dicom/slicechoice.h"
#include "foundation/voxels/readers/dicom/slicestack.h"

#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "zrframework/zrstrings.h"

#include <boost/filesystem.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>

namespace
{
using namespace std::string_literals;
using Element = std::tuple<uint16_t, uint16_t, std::string>;

/// A bare implicit data set, without preamble, of those elements in their order.
std::string WriteFile(std::initializer_list<Element> elements)
{
    // The name is drawn anew for each call, so several files of one series can stand side by side.
    // The file stays on disk until the test that asked for it removes it, which has to come after
    // the last read through the reader.
    const std::string path = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path()).string();
    // The stream is closed as it goes out of scope on return, so the caller finds the whole
    // content on disk when it opens the path.
    std::ofstream out(path, std::ios::binary);
    for (const auto& [group, element, value] : elements)
    {
        // Group and element come first, then a 32-bit length written as two 16-bit halves, low
        // half first. The high half is fixed at 0, so a value has to stay below 65,536 bytes. The
        // halves go out in the byte order of the machine, which has to be little-endian for the
        // file to be read as implicit little-endian. Nothing is padded here: a value that is to
        // have an even length brings its own trailing space or zero.
        const uint16_t header[] = {group, element, static_cast<uint16_t>(value.size()), 0};
        out.write(reinterpret_cast<const char*>(header), sizeof(header)) << value;
    }
    return path;
}

/// Signed bytes with a window of 800 around 20, in doubled units.
std::string WriteFile()
{
    // The pixel bytes 0xF6 and 0x05 are -10 and 5, because Pixel Representation is 1. By the slope
    // of 2 and the intercept of -40 they stand for -60 and -30. The window centre has a second
    // value, 999, of which the expected window shows no trace. The description is 130 bytes long,
    // so that a reader which cuts long texts would lose its last space.
    return WriteFile({{0x0008, 0x1030, std::string(129, 'x') + " "},
                      {0x0020, 0x0013, " +7 "},
                      {0x0028, 0x0010, "\1\0"s},
                      {0x0028, 0x0011, "\2\0"s},
                      {0x0028, 0x0100, "\x08\0"s},
                      {0x0028, 0x0103, "\1\0"s},
                      {0x0028, 0x1050, "20\\999"},
                      {0x0028, 0x1051, "800 "},
                      {0x0028, 0x1052, "-40 "},
                      {0x0028, 0x1053, "2 "},
                      {0x7FE0, 0x0010, "\xF6\x05"}});
}

/// A file of two frames of one byte each, 10 × `file` and one more, at that z.
std::string WriteTwoFrames(int file, const std::string& z)
{
    // File 2 gives the bytes 20 and 21, so a plane read back tells both its file and its frame.
    const std::string pixels{static_cast<char>(10 * file), static_cast<char>(10 * file + 1)};
    // The instance numbers run against the positions: files 0, 1 and 2 are numbered 3, 2 and 1. A
    // reader that sorted by instance number would return the files in reverse, so the order that
    // the test finds can come only from z.
    return WriteFile({{0x0008, 0x0060, "CT"},
                      {0x0020, 0x0013, std::to_string(3 - file) + " "},
                      {0x0020, 0x0032, "9\\-4\\" + z},
                      {0x0028, 0x0008, "2 "},
                      {0x0028, 0x0010, "\1\0"s},
                      {0x0028, 0x0011, "\1\0"s},
                      {0x0028, 0x0030, "1\\1 "},
                      {0x0028, 0x0100, "\x08\0"s},
                      {0x7FE0, 0x0010, pixels}});
}

TEST(DICOMReader, ReadsTheHeaderAndMovesTheWindowWithThePixels)
{
    // One file is read in two ways: through its header alone, and as a series of one plane. The
    // first gives the bytes as stored, the second gives voxels lifted so that the least value
    // becomes 0.
    const std::string path = WriteFile();
    DICOMReader reader;
    DICOMFileInfo info;
    ASSERT_TRUE(reader.GetDICOMFileInfo(path, info));
    // Written as " +7 ", with padding on both sides and a sign, and still read as 7.
    EXPECT_EQ(info.m_iImageIndex, 7u);
    EXPECT_TRUE(info.m_strDesc.ends_with("x "));
    std::vector<uint8_t> stored;
    EXPECT_TRUE(info.GetData(stored));
    // The bytes come back as stored, unsigned and not lifted. The block read further down gives 15
    // for the second of them, which is 5 + 10.
    EXPECT_THAT(stored, testing::ElementsAre(0xF6, 5));
    EXPECT_FALSE(info.GetData(stored, 2, 1));

    // The centre becomes (20 + 40) / 2 + 10 and the width 400, so the window runs from 0 to 240.
    reader.OpenFiles({path, "missing"});
    // The path that does not exist adds no plane: the depth stays 1 and the file that can be read
    // still opens.
    EXPECT_EQ(reader.GetSize(), glm::ivec3(2, 1, 1));
    // The window of 40 ± 200 would begin at -160, below the lowest voxel, and is held at 0, for
    // which the string gives -4.000000. Only the start of the second number is compared, as its
    // further digits are not the point here.
    EXPECT_THAT(reader.GetWindowString(), testing::StartsWith("-4.000000 -0.0594"));
    EXPECT_EQ(reader.ReadBlock({0, 0, 0}, {2, 1, 1}, 0).Row<uint8_t>(0)[1], 15);
    EXPECT_FALSE(reader.ReadBlock({0, 0, 1}, {2, 1, 1}, 0).Valid());
    {
        // Asking for one pixel of a plane of two is a misuse that the reader reports besides
        // returning an invalid block, so assertions are held off for this one read. Both guards
        // end with the inner scope, and the log is counted from just before the call.
        const NoAssertions noAssertions;
        const LogCapture log;
        EXPECT_FALSE(reader.ReadBlock({1, 0, 0}, {1, 1, 1}, 0).Valid());
        EXPECT_EQ(log.Count("E: Reading arbitrary block from dicom not supported"), 1u);
    }
    boost::filesystem::remove(path);
}

// Read as floats, the centre would be 1,000,001,024 and the window would run from 824 to 1224.
TEST(DICOMReader, MovesTheWindowByAnInterceptNear10To9ToEveryDigit)
{
    // Near 10^9 neighbouring floats lie 64 apart, which is why 1,000,001,040 would become
    // 1,000,001,024. In doubles the centre less the intercept is exactly 1040, and a width of 400
    // with a slope of 1 gives 840 to 1240. The single pixel is 0 and unsigned, so no lift is added
    // to the window.
    const std::string path = WriteFile({{0x0008, 0x0060, "CT"},
                                        {0x0028, 0x0010, "\1\0"s},
                                        {0x0028, 0x0011, "\1\0"s},
                                        {0x0028, 0x0100, "\x10\0"s},
                                        {0x0028, 0x1050, "1000001040"},
                                        {0x0028, 0x1051, "400 "},
                                        {0x0028, 0x1052, "1000000000"},
                                        {0x7FE0, 0x0010, "\0\0"s}});
    DICOMReader reader;
    reader.OpenFiles({path});
    // From 840 to 1240 of 65535.
    EXPECT_EQ(reader.GetWindowString(), "-3.477049 -3.299807");
    boost::filesystem::remove(path);
}

TEST(DICOMReader, ReadsEveryFrameOfEveryFileInTheirOrder)
{
    // The files are handed over as 2, 0, 1 and lie at z of 4, 0 and 2 mm. Files 2 mm apart with
    // two frames each give planes 1 mm apart, and three files of two frames give a depth of 6. The
    // planes then have to read 0, 1, 10, 11, 20, 21: files by position, and the frames of a file
    // kept together in their stored order.
    const std::vector<std::string> paths = {WriteTwoFrames(2, "4.0"), WriteTwoFrames(0, "0.0"),
                                            WriteTwoFrames(1, "2.0")};
    DICOMReader reader;
    reader.OpenFiles(paths);
    ASSERT_EQ(reader.GetSize(), glm::ivec3(1, 1, 6));
    EXPECT_EQ(reader.GetVoxelDimensions().z, 1);
    std::vector<int> planes;
    for (int z = 0; z < 6; ++z)
        planes.push_back(reader.ReadBlock({0, 0, z}, {1, 1, 1}, 0).Row<uint8_t>(0)[0]);
    EXPECT_THAT(planes, testing::ElementsAre(0, 1, 10, 11, 20, 21));
    EXPECT_THAT(reader.GetNotices(), testing::IsEmpty());
    {
        const LogCapture log;
        // The last plane is 5, so 6 is the first index past the end and must give an invalid
        // block.
        EXPECT_FALSE(reader.ReadBlock({0, 0, 6}, {1, 1, 1}, 0).Valid());
    }
    for (const std::string& path : paths)
        boost::filesystem::remove(path);
}

TEST(DICOMReader, ReadsASignedSliceAfterAnUnsignedOneOnTheirScaleWithItsWindow)
{
    // The two files share their slope, intercept and window and differ in position, sign and
    // pixels, so what the test finds comes from Pixel Representation and the values alone.
    const auto write = [](const std::string& z, const std::string& sign, const std::string& pixels) {
        return WriteFile({{0x0008, 0x0060, "CT"},
                          {0x0020, 0x0032, "0\\0\\" + z},
                          {0x0028, 0x0010, "\1\0"s},
                          {0x0028, 0x0011, "\2\0"s},
                          {0x0028, 0x0030, "0.5\\0.5 "},
                          {0x0028, 0x0100, "\x10\0"s},
                          {0x0028, 0x0103, sign},
                          {0x0028, 0x1050, "40"},
                          {0x0028, 0x1051, "400 "},
                          {0x0028, 0x1052, "-1024 "},
                          {0x0028, 0x1053, "1 "},
                          {0x7FE0, 0x0010, pixels}});
    };
    // 0 and 4000, then -399 and 100.
    const std::vector<std::string> paths = {write("0", "\0\0"s, "\0\0\xA0\x0F"s),
                                            write("2", "\1\0"s, "\x71\xFE\x64\0"s)};
    DICOMReader reader;
    reader.OpenFiles(paths);
    ASSERT_EQ(reader.GetSize(), glm::ivec3(2, 1, 2));
    // Reads a whole plane, since a part of one is refused, and copies its two voxels out before
    // the raster goes out of scope.
    const auto plane = [&](int z) {
        const Raster block = reader.ReadBlock({0, 0, z}, {2, 1, 1}, 0);
        return std::vector<int>(block.Row<uint16_t>(0), block.Row<uint16_t>(0) + 2);
    };
    // The least stored value of the series is -399, so every voxel is the stored value plus 399: 0
    // and 4000 become 399 and 4399, while -399 and 100 become 0 and 499. One lift serves both
    // planes, or equal densities would read differently from slice to slice. The notice gives the
    // map back to the file's units: -1024 - 399 = -1423.
    EXPECT_THAT(plane(0), testing::ElementsAre(399, 4399));
    EXPECT_THAT(plane(1), testing::ElementsAre(0, 499));
    EXPECT_THAT(reader.GetNotices(), testing::ElementsAre(testing::EndsWith("v * 1 - 1423")));
    // The centre of 40 stands at 40 + 1423, so the window runs from 1263 to 1663.
    EXPECT_EQ(reader.GetWindowString(), "-3.290511 -3.141299");
    for (const std::string& path : paths)
        boost::filesystem::remove(path);
}

TEST(DICOMReader, RefusesASeriesOnDifferentScalesByTheSliceThatCannotBeReadAndSaysSoOfEveryPlaneAsked)
{
    const auto write = [](const std::string& z, const std::string& slope) {
        return WriteFile({{0x0008, 0x0060, "CT"},
                          {0x0020, 0x0032, "0\\0\\" + z},
                          {0x0028, 0x0010, "\1\0"s},
                          {0x0028, 0x0011, "\2\0"s},
                          {0x0028, 0x0100, "\x10\0"s},
                          {0x0028, 0x1053, slope},
                          {0x7FE0, 0x0010, "\1\0\2\0"s}});
    };
    const std::vector<std::string> paths = {write("0", "1 "), write("2", "2 ")};
    // Takes the last two of the four pixel bytes away while the element still states a length of
    // 4, so the header reads well and the fault shows only when the pixels are fetched.
    boost::filesystem::resize_file(paths[1], boost::filesystem::file_size(paths[1]) - 2);
    // The slopes of 1 and 2 call for a common scale, which is chosen from the least and greatest
    // value of the planes. One slice whose pixels cannot be read therefore stops the whole series,
    // and the message has to name that slice.
    const std::string refusal = "E: Cannot read " + paths[1] + ": Its pixel data is cut short";
    DICOMReader reader;
    {
        const LogCapture log;
        reader.OpenFiles(paths);
        EXPECT_EQ(log.Count(refusal), 1u) << log.GetText();
    }
    // A refused series leaves the reader empty rather than with the planes that could be read.
    EXPECT_EQ(reader.GetSize(), glm::ivec3(0));
    {
        const NoAssertions noAssertions;
        const LogCapture log;
        // A plane asked of the refused series gives the same reason again, once per read. The
        // general message about arbitrary blocks must not take its place, as it would hide which
        // file is at fault.
        EXPECT_FALSE(reader.ReadBlock({0, 0, 0}, {2, 1, 1}, 0).Valid());
        EXPECT_EQ(log.Count(refusal), 1u) << log.GetText();
        EXPECT_EQ(log.Count("Reading arbitrary block"), 0u);
    }
    for (const std::string& path : paths)
        boost::filesystem::remove(path);
}

TEST(DICOMReader, NamesTheFileOfTheFirstPlaneWhereAnotherDiffersInSize)
{
    // The position, the number of columns and the pixels vary together, as the pixel data has to
    // hold one byte for each column.
    const auto write = [](const std::string& z, const std::string& columns, const std::string& pixels) {
        return WriteFile({{0x0008, 0x0060, "CT"},
                          {0x0020, 0x0032, "0\\0\\" + z},
                          {0x0028, 0x0010, "\1\0"s},
                          {0x0028, 0x0011, columns},
                          {0x0028, 0x0100, "\x08\0"s},
                          {0x7FE0, 0x0010, pixels}});
    };
    // Named second, the odd file lies first along the normal and sets the size of the series.
    const std::vector<std::string> paths = {write("1", "\1\0"s, "\3"), write("0", "\2\0"s, "\1\2")};
    DICOMReader reader;
    reader.OpenFiles(paths);
    // Two sizes with one plane each leave neither in the majority, so both files are kept. The one
    // at z = 0 comes first after sorting and gives the width of 2.
    ASSERT_EQ(reader.GetSize(), glm::ivec3(2, 1, 2));
    {
        const LogCapture log;
        // Opening succeeds and the odd plane fails when it is read. The message names two files:
        // the one that cannot be read, which was given first but lies second, and the one that set
        // the size.
        EXPECT_FALSE(reader.ReadBlock({0, 0, 1}, {2, 1, 1}, 0).Valid());
        EXPECT_EQ(log.Count("E: Cannot read " + paths[0] +
                            ": Its size or type differs from that of the first plane, in " + paths[1]),
                  1u);
    }
    for (const std::string& path : paths)
        boost::filesystem::remove(path);
}
} // namespace

namespace
{
// One series for StackSlices with what must come of it: the paths in their order, the distance
// between neighbouring planes in millimetres, and a part of the one notice expected. A spacing of
// 0 means that none could be measured.
struct StackCase
{
    const char* name;
    std::vector<Dicom::Slice> slices;
    std::vector<std::string> order;
    float spacing;
    /// Empty where nothing is to be told.
    std::string notice;
};

// Builds a slice on the z axis, so its distance along the fallback normal is just z. An empty z
// leaves the slice without a position, and the location is what remains for measuring a step.
// Orientation, shape and position digits keep their defaults, which suits tests that stack along z
// alone.
Dicom::Slice At(const char* path, int32_t instance, std::optional<float> z, std::optional<float> location = {},
                int32_t frames = 1)
{
    return {path, instance, z ? std::optional(glm::vec3(0, 0, *z)) : std::nullopt, location, frames};
}

Dicom::Slice Frames(const char* path, int32_t instance, float z, int32_t frames)
{
    return At(path, instance, z, {}, frames);
}

/// At (0, y, 2y), as the positions of an oblique series lie, without an orientation.
Dicom::Slice Slanted(const char* path, int32_t instance, float y) { return {path, instance, glm::vec3(0, y, 2 * y)}; }

TEST(SliceStack, OrdersAlongTheNormalAndMeasuresTheUsualStep)
{
    // Twice this value is 6e38, beyond the greatest float of about 3.4e38, so the distance between
    // slices at -k_far and k_far cannot be held in a float. The case expects a spacing of 0 and no
    // notice.
    constexpr float k_far = 3e38f;
    // The first row has positions 0, 2, 3, 9 and 11, so steps of 2, 1, 6 and 2. The usual step is
    // 2, and the gap of 6 leaves room for 6 / 2 - 1 = 2 slices. In the row of frames, files of 4
    // frames stand 6 mm apart, which makes 1.5 mm a plane; the 12 mm after c hold 8 planes, 4 of
    // them c's own and 4 missing. The slanted row steps √(1 + 4) = 2.236 mm but is stacked by its
    // 2 mm along z.
    const StackCase cases[] = {
        {"a gap of two slices and a short step",
         {At("a", 1, 0), At("d", 2, 9), At("b", 3, 2), At("c", 4, 3), At("e", 5, 11)},
         {"a", "b", "c", "d", "e"},
         2,
         "step 2 mm along their normal, but 1 mm from b to c; and 6 mm from c to d, where 2 slices are missing."},
        {"a shared position: by instance there, and spaced by the positions",
         {At("a", 2, 0, 4), At("b", 1, 0, 1), At("c", 3, 1, 7)},
         {"b", "a", "c"},
         1,
         "share a position along their normal: b and a at 0 mm. Those that share one are read in the order of "
         "their instance numbers, and the project places each slice 1 mm from the last"},
        {"a shared position among shuffled instance numbers",
         {At("a", 7, 0), At("b", 3, 2), At("c", 5, 4), At("d", 1, 4), At("e", 6, 6), At("f", 2, 8), At("g", 4, 10)},
         {"a", "b", "d", "c", "e", "f", "g"},
         2,
         ": d and c at 4 mm."},
        {"one position", {At("a", 3, 5), At("b", 1, 5), At("c", 2, 5)}, {"b", "c", "a"}, 0, ": b, c and a at 5 mm"},
        {"one without a position: by instance, and by the locations",
         {At("a", 1, 1, 0), At("b", 2, {}, 2)},
         {"a", "b"},
         2,
         "b of the DICOM series of a has no Image Position (Patient), so the slices are read in the order of their "
         "instance numbers"},
        {"none with a position: by instance, and said",
         {At("a", 2, {}), At("b", 1, {})},
         {"b", "a"},
         0,
         "No file of the DICOM series of b has an Image Position (Patient), so the slices are read in the order of "
         "their instance numbers"},
        {"frames: one plane from the next, and the slices that a gap leaves out",
         {Frames("c", 1, 12, 4), Frames("a", 3, 0, 4), Frames("d", 2, 24, 4), Frames("b", 4, 6, 4)},
         {"a", "b", "c", "d"},
         1.5,
         "step 1.5 mm along their normal, but 12 mm from c to d, where 4 slices are missing."},
        {"steps beyond what a float holds: none", {At("a", 1, -k_far), At("b", 2, k_far)}, {"a", "b"}, 0, ""},
        {"without an orientation, positions on a line off z: stacked along z, and said",
         {Slanted("a", 1, 0), Slanted("b", 2, 1), Slanted("c", 3, 2)},
         {"a", "b", "c"},
         2,
         "No slice of the DICOM series of a gives a usable Image Orientation (Patient), so the project stacks them as "
         "axial slices, 2 mm apart along z; but their positions step 2.236 mm along a line 26.6 degrees from z, each "
         "lying 1 mm along y from the last as well, as those of an oblique series do"},
    };
    for (const StackCase& test : cases)
    {
        // Without a direction of rows or columns the normal falls back to z, the direction in
        // which these cases are laid out.
        const Dicom::SliceStack stack = Dicom::StackSlices(test.slices, Dicom::FindSliceNormal({}, {}));
        EXPECT_EQ(stack.files, test.order) << test.name;
        EXPECT_EQ(stack.spacing, test.spacing) << test.name;
        // ElementsAre with one matcher demands exactly one notice, so a second one fails the case
        // even where the first fits. The text itself is compared as a part, which lets a row quote
        // just the words that matter to it.
        if (test.notice.empty())
            EXPECT_THAT(stack.notices, testing::IsEmpty()) << test.name;
        else
            EXPECT_THAT(stack.notices, testing::ElementsAre(testing::HasSubstr(test.notice))) << test.name;
    }
}

TEST(SliceStack, TakesTheNormalOfTheOrientationWhereItHasOne)
{
    using glm::vec3;
    // The normal is the cross product of rows and columns, in that order: (0, 1, 0) × (0, 0, -1)
    // is (-1, 0, 0). Swapping the two would flip the sign and with it the order of the whole
    // stack.
    EXPECT_EQ(Dicom::FindSliceNormal(vec3(0, 1, 0), vec3(0, 0, -1)), vec3(-1, 0, 0));
    // Directions of length 2 multiply to (4, 0, 0), which has to be brought back to length 1, or
    // distances along the normal would come out too large.
    EXPECT_EQ(Dicom::FindSliceNormal(vec3(0, 2, 0), vec3(0, 0, 2)), vec3(1, 0, 0));
    // Three pairs that define no plane: two zero vectors, two parallel ones whose cross product is
    // zero, and two so long that the product of 1e38 and 1e38 overflows a float. Each falls back
    // to z instead of giving a normal that is not a number.
    for (const auto& [row, column] : {std::pair(vec3(0), vec3(0)), std::pair(vec3(1, 0, 0), vec3(1, 0, 0)),
                                      std::pair(vec3(0, 1e38f, 0), vec3(0, 0, 1e38f))})
        EXPECT_EQ(Dicom::FindSliceNormal(row, column), vec3(0, 0, 1));
}

// What one file of several frames states about their spacing, and what SpaceFrames has to make of
// it. Where nothing usable is stated, the spacing is 1 and no source is named.
struct FramesCase
{
    const char* name;
    // In the order in which the rows fill it: Spacing Between Slices, the Grid Frame Offset Vector
    // and Slice Thickness. An element left as {} is absent, which is told otherwise than one that
    // is there but empty or of no use.
    Dicom::FrameSpacing stated;
    float spacing;
    /// The element that spaces them, if any.
    std::optional<Dicom::FrameSource> by;
    /// Empty where nothing is to be told.
    std::string notice;
    // Changes the words of the notice, not the spacing: a file with nothing stated gives 1 either
    // way, but an enhanced one is told to have positions that are not read.
    bool isEnhanced = false;
    // Where this is false the fallback of 1 is no millimetre, so the notice speaks of the width of
    // a pixel instead.
    bool isInMillimetres = true;
};

// An element with both its text and the number read from it, as notices quote the text. `read` is
// the leading part that made the number where the text goes on past it: "0,5" is read as "0".
Dicom::Given<float> Number(const char* text, float value, std::optional<std::string> read = std::nullopt)
{
    return {text, value, std::move(read)};
}

Dicom::Given<std::vector<double>> Offsets(const char* text, std::vector<double> offsets)
{
    return {text, std::move(offsets)};
}

TEST(SliceStack, SpacesTheFramesOfAFileAsItStatesAndTellsWhereItStatesNone)
{
    // Put in as the offset of the third frame, it has to be named as "frame 3", so frames are
    // counted from 1 in what is told.
    constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
    // The long notices are put together from these parts, since the file name and number of frames
    // stay the same for the table. A change in the wording of SpaceFrames has to be followed here,
    // as notices are compared whole in this test.
    const std::string none = "no Spacing Between Slices, Grid Frame Offset Vector or Slice Thickness";
    const std::string unknown = ", so the spacing of its frames is not known: the project places each of its 6 frames ";
    const std::string oneMillimetre = unknown + "1 mm from the last";
    constexpr auto byBetweenSlices = Dicom::FrameSource::BetweenSlices;
    constexpr auto byOffsets = Dicom::FrameSource::Offsets;
    constexpr auto byThickness = Dicom::FrameSource::Thickness;
    // A spacing between slices of 3 wins over a thickness of 2, as slices may have gaps between
    // them. Offsets of 0, 2.5, 5.1, 7.6, 10 and 12.5 step by 2.5, 2.6, 2.5, 2.4 and 2.5, which
    // passes for an even 2.5 without a word. Offsets of 0, 3, 6, 10, 13 and 19 step by 3, 3, 4, 3
    // and 6, so 3 is taken and the two others are told. A negative, zero or unreadable step
    // disqualifies an element, and a usable one of the others is taken where there is one.
    const FramesCase cases[] = {
        {"a SPECT reconstruction", {Number("3", 3), {}, Number("3", 3)}, 3, byBetweenSlices, ""},
        {"slices with a gap between them", {Number("3", 3), {}, Number("2", 2)}, 3, byBetweenSlices, ""},
        {"a dose grid, from the first frame",
         {{}, Offsets("0\\3\\6\\9\\12\\15", {0, 3, 6, 9, 12, 15})},
         3,
         byOffsets,
         ""},
        {"a dose grid, along z from the origin",
         {{}, Offsets("-40\\-37\\-34\\-31\\-28\\-25", {-40, -37, -34, -31, -28, -25})},
         3,
         byOffsets,
         ""},
        {"a dose grid rounded to a digit", {{}, Offsets("", {0, 2.5, 5.1, 7.6, 10, 12.5})}, 2.5f, byOffsets, ""},
        {"slices of a thickness", {{}, {}, Number("3", 3)}, 3, byThickness, ""},
        {"an enhanced file's Pixel Measures", {Number("3", 3), {}, Number("1.5", 1.5f)}, 3, byBetweenSlices, "", true},
        {"an uneven dose grid: by its usual step",
         {{}, Offsets("", {0, 3, 6, 10, 13, 19})},
         3,
         byOffsets,
         "f gives a Grid Frame Offset Vector that steps 3 mm, but 4 mm from frame 3 to frame 4; and 6 mm from frame 5 "
         "to frame 6: the project places each of its 6 frames 3 mm from the last, by the usual step of its Grid Frame "
         "Offset Vector, so those beyond are out of place"},
        {"nothing", {}, 1, {}, "f gives " + none + oneMillimetre},
        {"nothing, and no size",
         {},
         1,
         {},
         "f gives " + none + unknown + "as far from the last as its pixels are wide",
         false,
         false},
        {"nothing, of an enhanced file",
         {},
         1,
         {},
         "f is an enhanced DICOM file, whose frames' positions are not read, and gives " + none + oneMillimetre,
         true},
        {"no spacing, and the thickness taken",
         {Number("-3", -3), Offsets("0", {0}), Number("3", 3)},
         3,
         byThickness,
         "f gives a Spacing Between Slices of \"-3\" and a Grid Frame Offset Vector of one offset, \"0\", which are no "
         "spacings of frames: the project places each of its 6 frames 3 mm from the last, by its Slice Thickness"},
        {"no spacing as far as it is a number, and the thickness taken",
         {Number("0,5", 0, "0"), {}, Number("3", 3)},
         3,
         byThickness,
         "f gives a Spacing Between Slices of \"0,5\", which is a number only as far as \"0\", which is no spacing of "
         "frames: the project places each of its 6 frames 3 mm from the last, by its Slice Thickness"},
        {"no spacing, and an uneven dose grid",
         {Number("NaN", 0), Offsets("", {0, 3, 6, 9, 12, 18})},
         3,
         byOffsets,
         "f gives a Spacing Between Slices of \"NaN\", which is no spacing of frames, and a Grid Frame Offset Vector "
         "that steps 3 mm, but 6 mm from frame 5 to frame 6: the project places each of its 6 frames 3 mm from the "
         "last, by the usual step of its Grid Frame Offset Vector, so those beyond are out of place"},
        {"a dose grid that steps back",
         {{}, Offsets("", {0, -3, -6, -9, -12, -15})},
         1,
         {},
         "f gives a Grid Frame Offset Vector that steps -3 mm from frame 1 to frame 2, which is no spacing of frames" +
             oneMillimetre},
        {"a dose grid with frames at one place and a thickness of none",
         {Number("0", 0), Offsets("", {0, 3, 3, 6, 9, 12}), Number("", 0)},
         1,
         {},
         "f gives a Spacing Between Slices of \"0\", a Grid Frame Offset Vector that steps 0 mm from frame 2 to frame "
         "3 and an empty Slice Thickness, which are no spacings of frames" +
             oneMillimetre},
        {"a dose grid of no number",
         {{}, Offsets("", {0, 3, k_nan, 9, 12, 15})},
         1,
         {},
         "f gives a Grid Frame Offset Vector whose offset of frame 3 is no finite number, which is no spacing of "
         "frames" +
             oneMillimetre},
    };
    for (const FramesCase& test : cases)
    {
        // The file is "f" with 6 frames in each row, which is what the expected texts count on. An
        // offset vector that fits it therefore has 6 entries, and five steps between them.
        const Dicom::FramesApart apart =
            Dicom::SpaceFrames({"f", 6, test.stated, test.isEnhanced, test.isInMillimetres});
        EXPECT_EQ(apart.spacing, test.spacing) << test.name;
        EXPECT_EQ(apart.source, test.by) << test.name;
        // Compared as a whole, so stray words or a missing part fail, and an empty text demands
        // that nothing is told.
        EXPECT_EQ(apart.notice, test.notice) << test.name;
    }
}

/// As a writer rounds a value: to so many significant digits, or places after the point.
double ToDigits(double value, int digits)
{
    // The logarithm of 0 is minus infinity, from which no unit could be reckoned, so 0 is returned
    // as it is.
    if (value == 0)
        return 0;
    // The unit is the place of the last significant digit. For 0.0174524 and 6 digits the
    // logarithm is about -1.76, its floor -2, and the unit 10^(-2 + 1 - 6) = 10^-7. Small cosines
    // thus keep finer places than those near 1, where 6 digits end at 10^-6.
    const double unit = std::pow(10.0, std::floor(std::log10(std::abs(value))) + 1 - digits);
    return std::round(value / unit) * unit;
}

double ToPlaces(double value, int places)
{
    // With 0 places this rounds to whole millimetres, the coarsest writer in the tests. Halves go
    // away from zero, as std::round does.
    return std::round(value * std::pow(10.0, places)) / std::pow(10.0, places);
}

/// A slice of a field of 256 pixels of 0.97 mm, whose centre lies at `centre`, as a writer gives it: its cosines to
/// `digits` significant digits, each first moved by `nudge` as where they are worked out anew, and its position to
/// `places` decimals.
Dicom::Slice Written(const std::string& path, int32_t instance, const glm::dmat2x3& cosines, glm::dvec3 centre,
                     int digits = 6, int places = 2, double nudge = 0)
{
    // From the middle of the field to the centre of the first pixel there are 127.5 pixels, not
    // 128, since Image Position (Patient) gives the centre of that pixel: 127.5 × 0.97 = 123.675
    // mm.
    constexpr double k_half = 255 / 2.0 * 0.97;
    // The nudge is added before rounding. One smaller than the last digit thus changes the written
    // cosine only where it pushes a component over the edge between two digits, which is how two
    // files of one plane come to differ by a digit.
    const auto written = [&](glm::dvec3 direction) {
        return glm::vec3(ToDigits(direction.x + nudge, digits), ToDigits(direction.y + nudge, digits),
                         ToDigits(direction.z + nudge, digits));
    };
    // Worked out from the exact cosines, not the written ones. The stacking sees just the rounded
    // position and cosines, so going back from the corner to the centre misses it by a little, as
    // it does with real files.
    const glm::dvec3 corner = centre - k_half * cosines[0] - k_half * cosines[1];
    Dicom::Slice slice{path, instance,
                       glm::vec3(ToPlaces(corner.x, places), ToPlaces(corner.y, places), ToPlaces(corner.z, places))};
    slice.orientation = {written(cosines[0]), written(cosines[1])};
    slice.shape = {256, 256, 16, 1};
    slice.pixelSpacing = glm::vec2(0.97f);
    // The size of the last decimal written, such as 0.01 for 2 places. Without it a step of 0.01
    // mm could not be told from a rounding error.
    slice.positionDigits = glm::vec3(static_cast<float>(std::pow(10.0, -places)));
    return slice;
}

/// The rows and the columns of an axial slice turned so many degrees about `axis`.
glm::dmat2x3 TurnedAbout(glm::dvec3 axis, double degrees)
{
    // angleAxis takes radians and an axis of unit length, so degrees are converted and the axis is
    // normalised here. The result holds the direction of the rows at index 0 and that of the
    // columns at index 1, as the helpers that take `cosines` expect.
    const glm::dquat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    return {turn * glm::dvec3(1, 0, 0), turn * glm::dvec3(0, 1, 0)};
}

// Like StackCase, but its slices carry orientation, shape and digits, and its spacing is compared
// with a tolerance, because rounded positions rarely give the step exactly.
struct PlaceCase
{
    const char* name;
    std::vector<Dicom::Slice> slices;
    std::vector<std::string> order;
    float spacing;
    /// Empty where nothing is to be told.
    std::string notice;
};

/// Echoes "p0e1", "p0e2", ... at so many positions `step` mm apart along `normal`, numbered position by position, each
/// as its writer of `echoes` gives it; in the order of their echoes, as some scanners write them.
PlaceCase Echoes(const char* name, size_t positions, double step,
                 const std::vector<std::function<Dicom::Slice(std::string, int32_t, glm::dvec3)>>& echoes,
                 glm::dvec3 normal)
{
    // The notice is a default that names the first echo at the first position, so `echoes` should
    // hold at least two writers.
    PlaceCase test{name, {}, {}, static_cast<float>(step), "share a position along their normal: p0e1"};
    // The echoes form the outer loop here and the inner one in the expected order. The input thus
    // lists the whole stack once for each echo, and the stacking has to bring the echoes of a
    // position together.
    for (size_t e = 0; e < echoes.size(); ++e)
        for (size_t p = 0; p < positions; ++p)
        {
            const std::string path = "p" + std::to_string(p) + "e" + std::to_string(e + 1);
            // Numbered position by position: with two echoes, p1e2 gets 1 × 2 + 1 + 1 = 4. The
            // slices that share a position therefore sort by echo.
            const auto instance = static_cast<int32_t>(p * echoes.size() + e + 1);
            // The stack starts away from the origin, so that the corners have fractions to round
            // in the three coordinates.
            test.slices.push_back(echoes[e](path, instance, glm::dvec3(-3, 20, 40) + step * double(p) * normal));
        }
    for (size_t p = 0; p < positions; ++p)
        for (size_t e = 0; e < echoes.size(); ++e)
            test.order.push_back("p" + std::to_string(p) + "e" + std::to_string(e + 1));
    return test;
}

/// Of `cosines`, as one writer rounds them, each in the same way.
auto Echo(const glm::dmat2x3& cosines, int digits = 6, double nudge = 0)
{
    // Captures by value, as the writer outlives the call that made it. Positions are given to 2
    // decimals, so echoes at one place can differ through the nudged cosines alone.
    return [=](std::string path, int32_t instance, glm::dvec3 centre) {
        return Written(path, instance, cosines, centre, digits, 2, nudge);
    };
}

/// Of `written`, as the file gives them.
auto EchoAsGiven(const Dicom::Orientation& written)
{
    return [=](std::string path, int32_t instance, glm::dvec3 centre) {
        // The position is worked out from these cosines first, and then the orientation is put
        // back as given, because Written would round values such as 6.123234e-17 in its own way.
        Dicom::Slice slice = Written(path, instance, {written.rows, written.columns}, centre, 8);
        slice.orientation = written;
        return slice;
    };
}

/// So many positions 3 mm apart, "r0p0" on, 8 unless given, repeated 10 times unless given, each repeat turned `pace`
/// degrees more about x through the isocentre, or through a point `pivot` off it, as prospective motion correction
/// writes them, with cosines of 6 digits and positions of `places`.
PlaceCase Repeats(const char* name, double pace, int places, glm::dvec3 pivot = {}, int repeats = 10, int positions = 8)
{
    // Three of the slices at a place are named and the others counted. This holds from five
    // repeats on, as four that share a place are named in full elsewhere in these tests.
    PlaceCase test{name,
                   {},
                   {},
                   3,
                   ZR::Format("share a position along their normal: r0p0, r1p0, r2p0 and %d more at", repeats - 3)};
    const glm::dvec3 isocentre(-3, 20, 40);
    for (int r = 0; r < repeats; ++r)
        for (int p = 0; p < positions; ++p)
        {
            const glm::dquat turn = glm::angleAxis(glm::radians(pace * r), glm::dvec3(1, 0, 0));
            const glm::dmat2x3 cosines = TurnedAbout({1, 0, 0}, pace * r);
            // Turns the stack about the point isocentre + pivot: the offset of the slice is taken
            // from the pivot, turned and put back. With 8 positions the offsets run from -10.5 to
            // 10.5 mm. A pivot far off moves the centres as well as tilting the slices, so repeats
            // of a place no longer share even their middle exactly.
            const glm::dvec3 centre =
                isocentre + pivot + turn * (glm::dvec3(0, 0, 3.0 * (p - (positions - 1) / 2.0)) - pivot);
            test.slices.push_back(Written("r" + std::to_string(r) + "p" + std::to_string(p), r * positions + p + 1,
                                          cosines, centre, 6, places));
        }
    // Position by position, and by repeat within one, against the input, which lists one whole
    // repeat after another.
    for (int p = 0; p < positions; ++p)
        for (int r = 0; r < repeats; ++r)
            test.order.push_back("r" + std::to_string(r) + "p" + std::to_string(p));
    return test;
}

/// Slices "s0", "s1", ... `step` mm apart, each turned `pace` degrees from the last about x through the isocentre,
/// with cosines of `digits` and positions of `places`.
PlaceCase Turning(const char* name, int count, double step, double pace, int digits, int places)
{
    PlaceCase test{name, {}, {}, static_cast<float>(step), ""};
    for (int i = 0; i < count; ++i)
    {
        const glm::dmat2x3 cosines = TurnedAbout({1, 0, 0}, pace * i);
        // Each slice lies along its own normal, `step` mm for each place from the middle one. The
        // division is one of integers, so 20 slices run from -10 to 9 and the turning begins at
        // one end of the stack, not at its middle.
        const glm::dvec3 centre = glm::dvec3(-3, 20, 40) + step * (i - count / 2) * glm::cross(cosines[0], cosines[1]);
        test.slices.push_back(Written("s" + std::to_string(i), i + 1, cosines, centre, digits, places));
        test.order.push_back(test.slices.back().path);
    }
    return test;
}

/// Of `echo`, with the slice's centre moved by `by` before its position is rounded.
template <class Echo>
auto Moved(Echo echo, glm::dvec3 by)
{
    // The shift goes in ahead of the writer, so it is rounded with the rest. One of 0.01 at 2
    // decimals moves the written z by just one last digit.
    return [=](std::string path, int32_t instance, glm::dvec3 centre) { return echo(path, instance, centre + by); };
}

/// Of `cosines` written to 5 significant digits, alike for every slice, where the writer works the position out to 4
/// decimals from cosines of its own, each moved by `nudge` from `cosines`, as it works them out anew for each slice.
auto WorkedOutAnew(const glm::dmat2x3& cosines, double nudge)
{
    return [=](std::string path, int32_t instance, glm::dvec3 centre) {
        // The position comes from the nudged cosines and the orientation from the plain ones, so
        // the two disagree as they do where a writer rounds its cosines after use. A nudge of 4e-6
        // over 123.675 mm moves a corner by about 0.0005 mm for each of the two directions, which
        // is several last digits at 4 decimals though the cosine texts are equal.
        Dicom::Slice slice = Written(path, instance, {cosines[0] + nudge, cosines[1] + nudge}, centre, 5, 4);
        slice.orientation = Written(path, instance, cosines, centre, 5, 4).orientation;
        return slice;
    };
}

/// Slices "s0", "s1", ... `step` mm apart along the normal of `cosines`, with cosines of 6 digits and positions of
/// `places`.
PlaceCase Still(const char* name, int count, double step, const glm::dmat2x3& cosines, int places)
{
    PlaceCase test{name, {}, {}, static_cast<float>(step), ""};
    for (int i = 0; i < count; ++i)
    {
        // One normal for the whole stack, so nothing but the rounding of positions disturbs the
        // step.
        const glm::dvec3 centre = glm::dvec3(-3, 20, 40) + step * (i - count / 2) * glm::cross(cosines[0], cosines[1]);
        test.slices.push_back(Written("s" + std::to_string(i), i + 1, cosines, centre, 6, places));
        test.order.push_back(test.slices.back().path);
    }
    return test;
}

/// The slices of the case stacked along the normal of the first.
Dicom::SliceStack StackAlongTheFirst(const PlaceCase& test)
{
    // Takes the orientation as written, rounded, since that is what a reader would have. The
    // slices have to be non-empty.
    const Dicom::Orientation& first = test.slices.front().orientation;
    return Dicom::StackSlices(test.slices, Dicom::FindSliceNormal(first.rows, first.columns));
}

/// That the slices of the case stack in its order, its spacing apart, within what the positions' last digits move two
/// of them apart along an oblique normal, and with its notice.
void ExpectStacked(const PlaceCase& test)
{
    const Dicom::SliceStack stack = StackAlongTheFirst(test);
    EXPECT_EQ(stack.files, test.order) << test.name;
    // The tolerance is a hundredth of the spacing expected. Where that is 0 the tolerance is 0
    // too, so slices at one place have to give a spacing of exactly 0.
    EXPECT_NEAR(stack.spacing, test.spacing, test.spacing / 100) << test.name;
    if (test.notice.empty())
        EXPECT_THAT(stack.notices, testing::IsEmpty()) << test.name;
    else
        EXPECT_THAT(stack.notices, testing::ElementsAre(testing::HasSubstr(test.notice))) << test.name;
}

/// An axial slice of 256 pixels of 0.97 mm at the Image Position (Patient) that `text` gives, as the parser reads it.
Dicom::Slice AxialAt(const std::string& path, int32_t instance, const std::string& text)
{
    glm::vec3 position(0);
    std::istringstream coordinates(text);
    std::string coordinate;
    // Reads up to three coordinates, and one that is absent stays 0. std::stof throws on a text
    // that does not begin with a number, so the cases give plain decimals.
    for (int i = 0; i < 3 && std::getline(coordinates, coordinate, '\\'); ++i)
        position[i] = std::stof(coordinate);
    Dicom::Slice slice{path, instance, position};
    slice.orientation = {{1, 0, 0}, {0, 1, 0}};
    slice.shape = {256, 256, 16, 1};
    slice.pixelSpacing = glm::vec2(0.97f);
    // The digits come from the text, not from a parameter: "5.0" counts as given to 0.1 and "5.02"
    // to 0.01. Two slices of one series may thus be of different precision.
    slice.positionDigits = Dicom::FindPositionDigits(text);
    return slice;
}

/// Axial slices "a", "b", ... in the order of their instance numbers, at z given by `texts`, x and y written "0".
PlaceCase AxialTexts(const char* name, const std::vector<std::string>& texts, std::vector<std::string> order,
                     float spacing, std::string notice = {})
{
    PlaceCase test{name, {}, std::move(order), spacing, std::move(notice)};
    // Names and instance numbers follow the order of the texts, so the expected order shows
    // directly where sorting by position has moved a slice.
    for (size_t i = 0; i < texts.size(); ++i)
        test.slices.push_back(
            AxialAt(std::string(1, static_cast<char>('a' + i)), static_cast<int32_t>(i + 1), "0\\0\\" + texts[i]));
    return test;
}

TEST(DICOMParser, TakesTheLastDigitOfEachCoordinateOfAPosition)
{
    // The digit is the last one written, scaled by the exponent: "1.5e2" ends at 0.1 × 100 = 10,
    // and "+2.50E-3" at 0.01 × 0.001 = 0.00001, with the trailing zero counted. "-7." ends in
    // whole units. A coordinate that gives no number, whether empty, "abc" or ".", has a digit of
    // 0.
    const std::pair<const char*, glm::vec3> cases[] = {
        {"-120.25\\80.1\\40", {0.01f, 0.1f, 1}},
        {"0\\0\\5.001", {1, 1, 0.001f}},
        {"-0.45213\\12.3456\\123.456", {1e-5f, 1e-4f, 1e-3f}},
        {" 1.5e2\\+2.50E-3\\-7.", {10, 1e-5f, 1}},
        // Digits that a float does not hold, of exponents beyond an int or beyond a float, where "1e39" reads as 0.
        {"1.5e-2147483648\\1.5e-2147483649\\1e2147483648", {0, 0, 0}},
        {"1e39\\1.5e38\\1e400", {0, 1e37f, 0}},
        {"1.5e39\\9e38\\3.5e38", {0, 0, 0}},
        // Only of the number that is read, as far as it is read.
        {"-22.5.e5\\-22.5+5e9\\1e5.5", {0.1f, 0.1f, 1e5f}},
        {"-7,75\\2,5 \\1.2.3", {1, 1, 0.1f}},
        {"\\abc\\.", {0, 0, 0}},
    };
    for (const auto& [text, digits] : cases)
        for (const int i : {0, 1, 2})
            EXPECT_FLOAT_EQ(Dicom::FindPositionDigits(text)[i], digits[i]) << text << " " << i;
}

TEST(SliceStack, TakesSlicesAsOnePlaceWhereTheirWriterRoundedThemApartAndNoStepThatItsDigitsTell)
{
    // The planes that the echoes lie in. Axial and coronal ones have cosines of 0 and 1, where a
    // stray 6e-17 or 1e-6 is the whole difference. The sagittal-oblique one is turned 1 degree,
    // with 0.0174524 for its sine and 0.9998477 for its cosine, where a last digit shows in a
    // small component.
    const glm::dmat2x3 axial{{1, 0, 0}, {0, 1, 0}};
    const glm::dmat2x3 coronal{{1, 0, 0}, {0, 0, -1}};
    const glm::dmat2x3 nearAxial = TurnedAbout({1, 0, 0}, 0.5);
    const glm::dmat2x3 oblique = TurnedAbout({1, 2, 3}, 20);
    const glm::dmat2x3 sagittalOblique{{0.0174524, 0.9998477, 0}, {0, 0, -1}};
    const auto normal = [](const glm::dmat2x3& cosines) { return glm::cross(cosines[0], cosines[1]); };
    PlaceCase resent{"a CT slice sent again with its cosines rounded anew, after the first",
                     {},
                     {},
                     2.5,
                     "share a position along their normal: s2 and copy at"};
    // Places 0, 2.5, 5, 7.5 and 10 mm along the oblique normal, numbered 1 to 5.
    for (int i = 0; i < 5; ++i)
        resent.slices.push_back(Written("s" + std::to_string(i), i + 1, oblique, 2.5 * i * normal(oblique), 6, 2));
    // The same place and instance number as s2, with the cosines nudged by 4e-7 before they are
    // rounded. With position and number equal, the copy has to stay behind s2, as it was given
    // later.
    resent.slices.push_back(Written("copy", 3, oblique, 5.0 * normal(oblique), 6, 2, 4e-7));
    resent.order = {"s0", "s1", "s2", "copy", "s3", "s4"};
    PlaceCase rewritten = resent;
    rewritten.name = "an axial CT slice sent again, its position rewritten to 2 decimals beside originals of 6";
    // Rewrites the oblique slices as axial ones. The centre is worked out while the copy still has
    // the instance number 3, so it lands at 5.0037 with s2; then it is renumbered 6 and written to
    // 2 decimals. The file beside an original at 5.003700 thus says 5.00, and the gap of 0.0037
    // has to pass for rounding of the coarser text.
    for (Dicom::Slice& slice : rewritten.slices)
    {
        const bool isCopy = slice.path == "copy";
        const glm::dvec3 centre(0, 0, 0.0037 + 2.5 * (slice.instance - 1));
        slice = Written(slice.path, isCopy ? 6 : slice.instance, axial, centre, 6, isCopy ? 2 : 6);
    }
    const auto finerX = [&](std::string path, int32_t instance, glm::dvec3 centre) {
        Dicom::Slice slice = Written(path, instance, axial, centre, 6, 3);
        // Claims more decimals for x than z has. The normal is z, so only the digit of z may
        // decide whether a step of 0.001 mm is one: taking the finest digit of the three would
        // make two places of one.
        slice.positionDigits.x = 1e-5f;
        return slice;
    };
    const auto sagittalOf3 = [&](std::string path, int32_t instance, glm::dvec3 centre) {
        return Written(path, instance, sagittalOblique, centre, 7, 3);
    };
    const auto turnedADigit = [&](std::string path, int32_t instance, glm::dvec3 centre) {
        Dicom::Slice slice = sagittalOf3(path, instance, centre);
        // One last digit more than the plain echo writes, with the position left the same.
        slice.orientation.rows.x = 0.0174525f;
        return slice;
    };

    // The same 0.01 mm is a step in one row and rounding in another. In a stack that steps by 0.01
    // throughout it must be kept, while beside steps of 2.5 mm it sets two echoes apart at one
    // place. Corners cannot be compared as they stand either: ten repeats turned 0.05 degrees more
    // each end at 0.45 degrees, which moves a corner by 123.675 × sin 0.45° = 0.97 mm along the
    // normal, though the repeats share their place.
    const PlaceCase cases[] = {
        Echoes("axial echoes, the first written 1\\0\\0.000001\\0\\1\\0.000001", 3, 3,
               {EchoAsGiven({{1, 0, 1e-6f}, {0, 1, 1e-6f}}), EchoAsGiven({{1, 0, 0}, {0, 1, 0}})}, normal(axial)),
        Echoes("coronal echoes, the second writing 6.123234e-17 for 0", 3, 4,
               {EchoAsGiven({{1, 0, 0}, {0, 0, -1}}), EchoAsGiven({{1, 6.123234e-17f, 0}, {0, 6.123234e-17f, -1}})},
               normal(coronal)),
        Echoes("sagittal-oblique echoes, the second writing 0.0174525 for 0.0174524", 3, 5,
               {EchoAsGiven({{0.0174524f, 0.9998477f, 0}, {0, 0, -1}}),
                EchoAsGiven({{0.0174525f, 0.9998477f, 0}, {0, 0, -1}})},
               normal(sagittalOblique)),
        Echoes("three echoes near axial, turned 0.5 degrees, of 5 digits worked out anew", 4, 2.5,
               {Echo(nearAxial, 5), Echo(nearAxial, 5, -4e-6), Echo(nearAxial, 5, 4e-6)}, normal(nearAxial)),
        Echoes("oblique echoes of 5 digits worked out anew", 4, 8, {Echo(oblique, 5, 4e-6), Echo(oblique, 5)},
               normal(oblique)),
        resent,
        Repeats("repeats turned 0.01 degrees more each, positions of 2 decimals", 0.01, 2),
        Repeats("repeats turned 0.05 degrees more each, positions of 4 decimals", 0.05, 4),
        Repeats("repeats turned 0.001 degrees more each, positions of 6 decimals", 0.001, 6),
        Repeats("repeats turned 0.01 degrees more each about a point 80 mm off, as a head turns about the neck", 0.01,
                3, {0, 80, -40}),
        Repeats("40 repeats of 40 positions turned 0.025 degrees more each, a degree in all, positions of 6 decimals",
                0.025, 6, {}, 40, 40),
        Turning("0.5 degrees a slice at 1 mm, of 5 digits", 20, 1, 0.5, 5, 2),
        Turning("0.3 degrees a slice at 0.5 mm", 20, 0.5, 0.3, 6, 3),
        Turning("still at 0.01 mm, positions of 3 decimals", 20, 0.01, 0, 6, 3),
        Turning("still at 1 mm, positions of whole millimetres", 20, 1, 0, 6, 0),
        Turning("still at 0.1 mm, positions of 1 decimal", 20, 0.1, 0, 6, 1),
        Turning("still at 0.01 mm, positions of 2 decimals", 20, 0.01, 0, 6, 2),
        Turning("still at 0.001 mm, positions of 3 decimals", 30, 0.001, 0, 6, 3),
        Turning("still at 0.0001 mm, positions of 4 decimals", 30, 0.0001, 0, 6, 4),
        Still("an oblique stack 0.001 mm apart, positions of 6 decimals", 30, 0.001, oblique, 6),
        Echoes("axial echoes 2.5 mm apart, the second a last digit of 2 decimals further", 4, 2.5,
               {Echo(axial), Moved(Echo(axial), {0, 0, 0.01})}, normal(axial)),
        Echoes("oblique echoes of one cosine text, the second a last digit of 2 decimals further", 4, 2.5,
               {Echo(oblique), Moved(Echo(oblique), {0, 0, 0.01})}, normal(oblique)),
        Echoes("axial echoes of z to 3 decimals a digit apart, x written to 5", 4, 2.5,
               {finerX, Moved(finerX, {0, 0, 0.001})}, normal(axial)),
        Echoes("oblique echoes of 5 digits, their positions of 4 decimals worked out from the cosines unrounded", 6, 3,
               {WorkedOutAnew(oblique, 0), WorkedOutAnew(oblique, 4e-6), WorkedOutAnew(oblique, -4e-6)},
               normal(oblique)),
        Echoes("axial echoes of 5 digits that round to 1 and 0, their positions of 4 decimals worked out from the "
               "cosines unrounded",
               6, 3, {WorkedOutAnew(axial, 0), WorkedOutAnew(axial, 4e-6), WorkedOutAnew(axial, -4e-6)}, normal(axial)),
        rewritten,
        Echoes(
            "a sagittal-oblique stack 0.001 mm apart at 3 decimals, of two echoes at each position whose cosines are "
            "written a digit apart",
            4, 0.001, {sagittalOf3, turnedADigit}, normal(sagittalOblique)),
    };
    for (const PlaceCase& test : cases)
        ExpectStacked(test);
}

TEST(SliceStack, TakesStepsThatTheirRoundingCannotTellFromOnePlaceAsSteps)
{
    // Turned 1 degree a slice, the centres of a 248 mm field move by 2 mm, so that the last digits of whole
    // millimetres set two slices 1 mm apart 0.1 mm apart, or as far as 2 mm.
    const PlaceCase cases[] = {
        Turning("1 degree a slice at 1 mm, positions of whole millimetres", 20, 1, 1, 6, 0),
        Turning("0.2 degrees a slice at 0.1 mm, positions of 1 decimal", 20, 0.1, 0.2, 6, 1),
    };
    for (const PlaceCase& test : cases)
    {
        // Only the order is held to, together with the absence of a notice about shared positions.
        // The spacing is not compared, as rounding this coarse sets neighbours apart by varying
        // amounts. Other notices are allowed, and having none passes as well.
        const Dicom::SliceStack stack = StackAlongTheFirst(test);
        EXPECT_EQ(stack.files, test.order) << test.name;
        EXPECT_THAT(stack.notices, testing::Each(testing::Not(testing::HasSubstr("share a position")))) << test.name;
    }
}

/// Slices "s0", "s1", ... of `cosines`, with cosines of 6 digits and positions of `places` decimals, each `digits` last
/// digits further along z than the last, and so by those times the normal's z along the normal.
PlaceCase DigitsApart(const char* name, int count, const glm::dmat2x3& cosines, int places, int digits = 1)
{
    // The slices move along z while the distance is measured along the normal, so the spacing is
    // the shift times the z of the normal. For 20 degrees about y and one digit at 3 decimals that
    // is 0.001 × cos 20° = 0.00094 mm.
    const double along = digits * std::pow(10.0, -places);
    PlaceCase test{name, {}, {}, static_cast<float>(along * std::abs(glm::cross(cosines[0], cosines[1]).z)), ""};
    for (int i = 0; i < count; ++i)
    {
        const glm::dvec3 centre = glm::dvec3(-3, 20, 40) + glm::dvec3(0, 0, along * i);
        test.slices.push_back(Written("s" + std::to_string(i), i + 1, cosines, centre, 6, places));
        test.order.push_back(test.slices.back().path);
    }
    return test;
}

TEST(SliceStack, TellsThePositionsOfASeriesThatStepsNoFurtherThanTheRoundingOfItsTextsByThoseTexts)
{
    // Two oblique planes, so that a digit of z does not come through whole as a step along the
    // normal.
    const glm::dmat2x3 oblique = TurnedAbout({1, 2, 3}, 20);
    const glm::dmat2x3 turned = TurnedAbout({0, 1, 0}, 20);
    // Moves the centre by about a digit of the 6 decimals written, as four echoes of one place
    // might come out where each is worked out anew.
    const auto anew = [&](std::string path, int32_t instance, glm::dvec3 nudge) {
        return Written(path, instance, oblique, glm::dvec3(-3, 20, 40) + nudge, 6, 6);
    };
    // A single position per repeat, which lies in the isocentre, so the repeats differ by tilt
    // alone. The helper sets 3 mm between positions, which has no meaning for one place, hence the
    // 0 put in its stead. The notice that it builds still fits: three named and 7 more.
    PlaceCase repeatsAtOne =
        Repeats("repeats at one position turned 0.01 degrees more each, positions of 2 decimals", 0.01, 2, {}, 10, 1);
    repeatsAtOne.spacing = 0;
    PlaceCase turning{"two slices of one pixel a digit of 1 decimal apart, the second turned 0.3 degrees about x",
                      {AxialAt("a", 1, "0\\0\\40.0"), AxialAt("b", 2, "0\\0\\40.1")},
                      {"a", "b"},
                      0.1f,
                      ""};
    // With one pixel the corner is the middle of the slice. A turn of 0.3 degrees then moves
    // nothing, and the 0.1 mm between the two texts has to count as a real step.
    for (Dicom::Slice& slice : turning.slices)
        slice.shape = {1, 1, 16, 1};
    const glm::dmat2x3 nodded = TurnedAbout({1, 0, 0}, 0.3);
    turning.slices[1].orientation = {glm::vec3(nodded[0]), glm::vec3(nodded[1])};
    // As a writer of 5-digit cosines and positions of 3 decimals gives 12 repeats of one place, each turned up to 0.001
    // degrees about its centre, as it works out each anew, in a field of 8 pixels of 31 mm.
    PlaceCase workedOutAnew{"twelve repeats at one axial position, each worked out anew",
                            {},
                            {},
                            0,
                            "share a position along their normal: r1, r2, r3 and 9 more at"};
    // Half of this field is 3.5 × 31 = 108.5 mm, and 0.001 degrees over it move a corner by about
    // 0.0019 mm, two last digits at 3 decimals. The z texts from 40.348 to 40.351 thus belong to
    // one place, although they differ by more than one digit.
    const std::pair<const char*, Dicom::Orientation> repeats[] = {
        {"-111.700\\-88.400\\40.350", {{1, 0, 0}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.350", {{1, 0, -1e-5f}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.350", {{1, 0, -1e-5f}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.351", {{1, 0, -1e-5f}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.351", {{1, 0, -1e-5f}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.349", {{1, 0, 0}, {0, 1, 1e-5f}}},
        {"-111.698\\-88.402\\40.351", {{1, 1e-5f, 0}, {-1e-5f, 1, 0}}},
        {"-111.700\\-88.400\\40.349", {{1, 0, 0}, {0, 1, 1e-5f}}},
        {"-111.700\\-88.400\\40.350", {{1, 0, 0}, {0, 1, 0}}},
        {"-111.700\\-88.400\\40.351", {{1, 0, -1e-5f}, {0, 1, 0}}},
        {"-111.699\\-88.401\\40.348", {{1, 1e-5f, 1e-5f}, {-1e-5f, 1, 0}}},
        {"-111.700\\-88.400\\40.350", {{1, 0, -1e-5f}, {0, 1, 0}}},
    };
    for (const auto& [position, orientation] : repeats)
    {
        // Numbered from 1 in the order of the table. All twelve share a place, so this number
        // alone settles the expected order.
        const auto instance = static_cast<int32_t>(workedOutAnew.slices.size() + 1);
        Dicom::Slice slice = AxialAt("r" + std::to_string(instance), instance, position);
        slice.orientation = orientation;
        slice.shape = {8, 8, 16, 1};
        slice.pixelSpacing = glm::vec2(31);
        workedOutAnew.slices.push_back(slice);
        workedOutAnew.order.push_back(slice.path);
    }
    // Two digits at 5 decimals are 0.00002 × cos 20° = 0.000019 mm along the normal, which counts
    // as no step at all. The helper expects steps, so the spacing and the notice are replaced by
    // those of one place.
    PlaceCase belowAnyStep = DigitsApart("six oblique slices two digits apart at 5 decimals", 6, turned, 5, 2);
    belowAnyStep.spacing = 0;
    belowAnyStep.notice = "share a position along their normal: s0, s1, s2 and 3 more at";
    // Here the texts are all there is to go by, as no larger step in the series shows what is
    // usual. Equal texts mark echoes: 5.00 twice and 5.01 twice are two places 0.01 mm apart.
    // Texts of 5.000001 and 4.999999 about 5.000000 are one place worked out anew. Whole
    // millimetres 5 and 6 are two slices, though they are just one digit apart.
    const PlaceCase cases[] = {
        AxialTexts("two slices written in whole millimetres", {"5", "6"}, {"a", "b"}, 1),
        AxialTexts("two slices of one decimal", {"5.0", "5.1"}, {"a", "b"}, 0.1f),
        AxialTexts("two slices of one and of two decimals", {"5.0", "5.02"}, {"a", "b"}, 0.02f),
        AxialTexts("two slices of two decimals", {"5.00", "5.01"}, {"a", "b"}, 0.01f),
        AxialTexts("two places, each of two echoes of one text", {"5.00", "5.00", "5.01", "5.01"}, {"a", "b", "c", "d"},
                   0.01f, "share a position along their normal: a and b at 5 mm; and c and d at 5.01 mm"),
        AxialTexts("the same, the echoes acquired place by place in turn", {"5.00", "5.01", "5.00", "5.01"},
                   {"a", "c", "b", "d"}, 0.01f,
                   "share a position along their normal: a and c at 5 mm; and b and d at 5.01 mm"),
        DigitsApart("three oblique slices a digit apart at 3 decimals", 3, oblique, 3),
        DigitsApart("four oblique slices a digit apart at 3 decimals", 4, turned, 3),
        DigitsApart("four oblique slices two digits apart at 4 decimals", 4, oblique, 4, 2),
        AxialTexts("four echoes of one place worked out anew to six decimals",
                   {"5.000000", "5.000001", "4.999999", "5.000000"}, {"a", "b", "c", "d"}, 0,
                   "share a position along their normal: a, b, c and d at 5 mm"),
        belowAnyStep,
        turning,
        repeatsAtOne,
        workedOutAnew,
        AxialTexts("identical texts", {"5.00", "5.00", "5.00"}, {"a", "b", "c"}, 0,
                   "share a position along their normal: a, b and c at 5 mm"),
        {"four oblique echoes of one place worked out anew to six decimals",
         {anew("e1", 1, {}), anew("e2", 2, {4e-7, -4e-7, 4e-7}), anew("e3", 3, {-8e-7, 8e-7, -8e-7}),
          anew("e4", 4, {1.2e-6, -1.2e-6, 1.2e-6})},
         {"e1", "e2", "e3", "e4"},
         0,
         "share a position along their normal: e1, e2, e3 and e4 at"},
    };
    for (const PlaceCase& test : cases)
        ExpectStacked(test);
}

TEST(SliceStack, TellsOrientationsAlikeByHowFarTheyAreTurnedHoweverNearThatIsToWhatIsAlike)
{
    // What is alike is a turn of some 0.51244 degrees; floats round a dot product near 1 by as much as 0.0006 degrees.
    for (int frame = 0; frame < 100; ++frame)
    {
        // A hundred starting orientations, so that the rounding of floats falls differently in
        // each. The x of the axis is 1, so the axis has a length to normalise whatever the other
        // two components are.
        const glm::dquat placed = glm::angleAxis(0.1 * frame, glm::normalize(glm::dvec3(1, frame % 7, frame % 3 - 1)));
        const glm::dvec3 rows = placed * glm::dvec3(1, 0, 0), columns = placed * glm::dvec3(0, 1, 0);
        const Dicom::Orientation orientation{rows, columns};
        // One turn just under the limit and one just over it, each about 0.0005 degrees away. That
        // is less than the error of a dot product in floats, so a comparison by such a product
        // would get some of the frames wrong.
        for (const double degrees : {0.5120, 0.5129})
        {
            // Turned about the slice's own normal, so rows and columns both move by the full
            // angle. The normal stays the same, which means that comparing normals alone would
            // find the two alike.
            const glm::dquat turn = glm::angleAxis(glm::radians(degrees), glm::cross(rows, columns));
            EXPECT_EQ(Dicom::AreAlike(orientation, {turn * rows, turn * columns}), degrees < 0.5124)
                << degrees << " degrees from frame " << frame;
        }
    }
}

// One series for ChooseSlices: the paths that stay, in the order given and not yet sorted by
// place, the normal to stack along, and how the one notice has to begin.
struct ChoiceCase
{
    const char* name;
    std::vector<Dicom::Slice> slices;
    std::vector<std::string> kept;
    glm::vec3 normal;
    /// Empty where nothing is to be told.
    std::string notice;
};

// The three main planes. By the cross product of rows and columns their normals are (0, 0, 1),
// (-1, 0, 0) and (0, 1, 0), which are the directions that the cases expect.
const Dicom::Orientation k_axial{{1, 0, 0}, {0, 1, 0}};
const Dicom::Orientation k_sagittal{{0, 1, 0}, {0, 0, -1}};
const Dicom::Orientation k_coronal{{1, 0, 0}, {0, 0, -1}};

Dicom::Slice Lying(const char* path, const Dicom::Orientation& orientation, int32_t columns = 1, int32_t frames = 1)
{
    // Each slice gets instance number 1 and the position 0, so neither number nor place can help:
    // a case built from these is settled by orientation, shape and the count of planes. The field
    // is a single row of pixels.
    Dicom::Slice slice = Frames(path, 1, 0, frames);
    slice.orientation = orientation;
    slice.shape = {columns, 1, 16, 1};
    return slice;
}

/// Of one plane, `step` mm along `direction` from the origin.
Dicom::Slice LyingAt(const char* path, const Dicom::Orientation& orientation, glm::vec3 direction, float step)
{
    Dicom::Slice slice = Lying(path, orientation);
    // The position lies on a line through the origin. `direction` should be of unit length for
    // `step` to be millimetres.
    slice.position = direction * step;
    return slice;
}

/// Axial, turned by so many degrees about an oblique axis, as a head turns in the scanner.
Dicom::Orientation Turned(float degrees)
{
    // Turned about one fixed axis, so the angle between two such orientations is the difference of
    // their degrees. The cases can thus reckon a drift or a step by subtraction.
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(glm::vec3(1, 2, 3)));
    return {turn * k_axial.rows, turn * k_axial.columns};
}

/// Slices "s0" to "s9", each turned by `step` degrees from the last, interleaved as some scanners acquire them, with a
/// localizer turned by `localizer` degrees before the slice `at` of them.
std::vector<Dicom::Slice> Drifting(float step, float localizer, size_t at)
{
    static const char* const names[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"};
    std::vector<Dicom::Slice> slices;
    // Even places first, then odd ones, so s8 is followed by s1. The comparison of a slice with
    // the one listed before it would meet a jump of 7 places, 2.1 degrees at 0.3 a slice. `at`
    // counts in this interleaved order.
    for (const size_t i : {0, 2, 4, 6, 8, 1, 3, 5, 7, 9})
        slices.push_back(Lying(names[i], Turned(step * static_cast<float>(i))));
    // Put in after the others are built, so `at` may go from 0 up to the number of slices.
    slices.insert(slices.begin() + static_cast<ptrdiff_t>(at), Lying("loc", Turned(localizer)));
    return slices;
}

// Eleven slices kept whole, in their own order: the outcome of the cases in which a drift, a gap
// or a step must not split the series.
const std::vector<std::string> k_past = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};

/// Slices "s0" to "s10", 2 mm apart along their own normals and each turned by `step` degrees from the last, but for
/// `missing` in a row before the slice `after` of them; with a localizer first, turned by `localizer` degrees and lying
/// where the first missing one would. Beyond the middle of the gap, each is turned by `beyond` degrees from the last
/// where that is given.
std::vector<Dicom::Slice> DriftingPastAGap(float step, std::optional<float> localizer, size_t missing = 1,
                                           size_t after = 6, std::optional<float> beyond = {})
{
    const auto lying = [](const std::string& name, float degrees, float place) {
        const Dicom::Orientation orientation = Turned(degrees);
        return LyingAt(name.c_str(), orientation, Dicom::FindSliceNormal(orientation.rows, orientation.columns), place);
    };
    constexpr float k_step = 2;
    std::vector<Dicom::Slice> slices;
    // The localizer takes the place of the first missing slice, the worst spot for it: a search
    // for the neighbours across the gap meets it first.
    if (localizer)
        slices.push_back(lying("loc", *localizer, k_step * static_cast<float>(after)));
    for (size_t i = 0; i < k_past.size(); ++i)
    {
        // The place counts steps of the full series, so those beyond the gap skip the missing
        // numbers: with one missing before s6, s6 has place 7 and lies at 14 mm.
        const float place = static_cast<float>(i < after ? i : i + missing);
        const float middle = static_cast<float>(after) + static_cast<float>(missing) / 2;
        // The pace changes at `middle`. For 0.4 degrees that stop in a gap of five before s6,
        // `middle` is 6 + 2.5 = 8.5; s5 is turned 5 × 0.4 = 2.0 degrees and s6, at place 11, 8.5 ×
        // 0.4 = 3.4, so 1.4 lie across the gap. Without `beyond` the two parts add up to one even
        // drift.
        const float turn = step * std::min(place, middle) + beyond.value_or(step) * std::max(place - middle, 0.f);
        slices.push_back(lying(k_past[i], turn, k_step * place));
    }
    return slices;
}

/// About what a series turns: the corner of its slices, which then lies on each one's own normal, or the isocentre, the
/// middle of their field, as a head turns in the scanner.
enum class Pivot
{
    Corner,
    Isocentre,
};

/// Slices "s0" to "s10", 3 mm apart along their own normals and each turned from axial by what `turn` gives for its
/// place, about `pivot`, but for `missing` in a row after "s5"; their cosines rounded to six places, as writers store
/// them, and their field 256 mm wide.
template <class TurnAt>
std::vector<Dicom::Slice> Turning(size_t missing, TurnAt turn, Pivot pivot = Pivot::Corner)
{
    // Half the way between the centres of the outer pixels, 255 / 2, for 256 pixels of 1 mm.
    constexpr double k_halfField = 127.5;
    // Rounding here means that two slices of one turn may differ in the sixth decimal, which must
    // not count as a turn.
    const auto rounded = [](glm::dvec3 direction) { return glm::vec3(glm::round(direction * 1e6) / 1e6); };
    std::vector<Dicom::Slice> slices;
    for (size_t i = 0; i < k_past.size(); ++i)
    {
        // s0 to s5 keep their number as their place, and from s6 on the missing ones are added.
        // `turn` is asked by place, so it goes on through the gap.
        const double place = static_cast<double>(i <= 5 ? i : i + missing);
        const glm::dquat at = turn(place);
        const Dicom::Orientation orientation{rounded(at * glm::dvec3(k_axial.rows)),
                                             rounded(at * glm::dvec3(k_axial.columns))};
        const glm::dvec3 normal(Dicom::FindSliceNormal(orientation.rows, orientation.columns));
        // About the corner, the position is 3 mm a place along the slice's own normal. About the
        // isocentre, the corner of the untilted slice is turned as a whole about the origin, which
        // moves it along the stack as well.
        const glm::dvec3 corner =
            pivot == Pivot::Corner ? 3 * place * normal : at * glm::dvec3(-k_halfField, -k_halfField, 3 * place);
        // The corner is passed as the direction with a step of 1, so it becomes the position
        // unchanged. The shape of one pixel that the helper sets is then replaced by the full
        // field.
        Dicom::Slice slice = LyingAt(k_past[i].c_str(), orientation, glm::vec3(corner), 1);
        slice.shape = {256, 256, 16, 1};
        slices.push_back(slice);
    }
    return slices;
}

/// Turning by `pace` degrees a slice about `axis`, as a head nods.
std::vector<Dicom::Slice> Nodding(glm::dvec3 axis, double pace, size_t missing)
{
    // The pace holds across the gap: 0.28 degrees with six missing make 7 × 0.28 = 1.96 degrees
    // from s5 to s6, which still has to pass as a drift.
    return Turning(missing,
                   [&](double place) { return glm::angleAxis(glm::radians(pace * place), glm::normalize(axis)); });
}

/// Turning by `drift` degrees a slice about `axis`, and by `step` degrees more from "s6" on.
std::vector<Dicom::Slice> Stepping(double drift, double step, size_t missing = 0, glm::dvec3 axis = {1, 2, 3},
                                   Pivot pivot = Pivot::Corner)
{
    const auto turn = [&](double place) {
        // The step is added to the drift across the gap. At 0.2 degrees with four missing and 0.9
        // more, s5 and s6 lie 5 × 0.2 + 0.9 = 1.9 degrees apart, which is 0.38 a place and so less
        // than twice the pace.
        return glm::angleAxis(glm::radians(drift * place + (place > 5 ? step : 0)), glm::normalize(axis));
    };
    return Turning(missing, turn, pivot);
}

/// Turned by `step` degrees about `axis` through the isocentre at the slices `moved`, and not at the others, as a head
/// that moves and comes back; beside that, turning by `drift` degrees a slice about an oblique axis.
std::vector<Dicom::Slice> MovingBack(double step, glm::dvec3 axis, const std::vector<double>& moved, double drift = 0)
{
    const auto turn = [&](double place) {
        // The places are whole numbers held in doubles, so finding them in `moved` by equality is
        // exact. The step is applied first and the drift after it, so a moved slice keeps its part
        // of the drift.
        return glm::angleAxis(glm::radians(drift * place), glm::normalize(glm::dvec3(1, 2, 3))) *
               glm::angleAxis(glm::radians(std::ranges::count(moved, place) ? step : 0), glm::normalize(axis));
    };
    return Turning(0, turn, Pivot::Isocentre);
}

// The rule of the table is a majority of planes, not of files: a volume of 3 frames outweighs two
// localizers of one. A slice may differ from most others and still belong, if a chain of
// neighbours leads to it or if whole runs lie beside each other. Where no orientation or size has
// the majority, nothing is left out.
TEST(SliceChoice, KeepsTheOrientationAndShapeOfMostSlicesAndNamesTheOthers)
{
    // Off by a millionth in some components, about 0.00006 degrees, which is rounding and no turn.
    const Dicom::Orientation rounded{{1, 1e-6f, 0}, {-1e-6f, 1, 1e-6f}};
    const std::vector<std::string> drifting = {"s0", "s2", "s4", "s6", "s8", "s1", "s3", "s5", "s7", "s9"};
    // Two orientations are alike up to about 0.512 degrees. A drift of 0.3 a slice reaches 2.7
    // over ten slices, so the first and last are unlike and only the steps between tie them
    // together. A step of 1.2 degrees between two runs keeps both and is told, while one of 2
    // degrees leaves the second run out. Lone slices turned 1.2 degrees go, as nothing beside them
    // shares their turn.
    const ChoiceCase cases[] = {
        {"a localizer numbered first",
         {Lying("loc", k_sagittal), Lying("a", k_axial), Lying("b", k_axial), Lying("c", k_axial)},
         {"a", "b", "c"},
         {0, 0, 1},
         "The series of a leaves out loc, which lies in another orientation: its rows run along (0, 1, 0) and its "
         "columns along (0, 0, -1), where those of the others run along (1, 0, 0) and (0, 1, 0)"},
        {"a slice of another size and one of another orientation, named in their order",
         {Lying("a", k_sagittal), Lying("b", k_sagittal, 2), Lying("c", k_sagittal), Lying("loc", k_axial),
          Lying("d", k_sagittal)},
         {"a", "c", "d"},
         {-1, 0, 0},
         "The series of a leaves out b, whose planes are 2 x 1, where those of the others are 1 x 1; and loc, which "
         "lies in another orientation"},
        {"three planes, none of them most: all kept, along the first",
         {Lying("s", k_sagittal), Lying("c", k_coronal), Lying("a", k_axial)},
         {"s", "c", "a"},
         {-1, 0, 0},
         "The slices of the DICOM series of s lie in 3 orientations, and none of them is that of most of their "
         "planes"},
        {"a file of many frames outweighs localizers of one",
         {Lying("loc1", k_sagittal), Lying("loc2", k_sagittal), Lying("volume", k_axial, 2, 3)},
         {"volume"},
         {0, 0, 1},
         "The series of volume leaves out loc1, which lies in another orientation"},
        {"the writer's rounding is no other orientation",
         {Lying("a", k_axial), Lying("b", rounded), Lying("c", k_axial)},
         {"a", "b", "c"},
         {0, 0, 1},
         ""},
        {"a drift of a tenth of a degree a slice is one orientation, beside a localizer among its slices",
         Drifting(0.1f, 90, 5),
         drifting,
         {0, 0, 1},
         "The series of s0 leaves out loc, which lies in another orientation"},
        {"a drift of 0.3 degrees a slice, beside a localizer first that is 20 degrees off",
         Drifting(0.3f, 20, 0),
         drifting,
         {0, 0, 1},
         "The series of s0 leaves out loc, which lies in another orientation"},
        {"a drift of 0.3 degrees a slice with a slice missing, 0.6 degrees across the gap, is one orientation",
         DriftingPastAGap(0.3f, {}),
         k_past,
         {0, 0, 1},
         ""},
        {"the same beside a localizer first that is 20 degrees off and lies in the gap",
         DriftingPastAGap(0.3f, 20),
         k_past,
         {0, 0, 1},
         "The series of s0 leaves out loc, which lies in another orientation"},
        {"a drift of 0.2 degrees a slice with three slices missing in a row, 0.8 degrees across the gap, is one "
         "orientation",
         DriftingPastAGap(0.2f, {}, 3),
         k_past,
         {0, 0, 1},
         ""},
        {"the same with the three missing after the first slice",
         DriftingPastAGap(0.2f, {}, 3, 1),
         k_past,
         {0, 0, 1},
         ""},
        {"a drift of 0.4 degrees a slice that stops in a gap of five, 1.4 degrees across it, is one orientation",
         DriftingPastAGap(0.4f, {}, 5, 6, 0),
         k_past,
         {0, 0, 1},
         ""},
        {"a drift of 0.1 degrees a slice that quickens to 0.4 in a gap of five, 1.35 degrees across it, is one "
         "orientation",
         DriftingPastAGap(0.1f, {}, 5, 6, 0.4f),
         k_past,
         {0, 0, 1},
         ""},
        {"a nod of 0.26 degrees a slice about x with a slice missing, whose paces beside the gap are parallel, is one "
         "orientation",
         Nodding({1, 0, 0}, 0.26, 1),
         k_past,
         {0, 0, 1},
         ""},
        {"the same at 0.19 degrees about z with two missing", Nodding({0, 0, 1}, 0.19, 2), k_past, {0, 0, 1}, ""},
        {"the same at 0.22 degrees about x with three missing", Nodding({1, 0, 0}, 0.22, 3), k_past, {0, 0, 1}, ""},
        {"the same at 0.11 degrees about y with four missing", Nodding({0, 1, 0}, 0.11, 4), k_past, {0, 0, 1}, ""},
        {"the same at 0.25 degrees about z with five missing", Nodding({0, 0, 1}, 0.25, 5), k_past, {0, 0, 1}, ""},
        {"the same at 0.28 degrees about x with six missing", Nodding({1, 0, 0}, 0.28, 6), k_past, {0, 0, 1}, ""},
        {"a nod of 0.2 degrees a slice about z that turns 0.9 degrees more across four missing, slower than twice its "
         "pace, is one orientation that steps nowhere, though its paces beside the gap are parallel",
         Stepping(0.2, 0.9, 4, {0, 0, 1}, Pivot::Isocentre),
         k_past,
         {0, 0, 1},
         ""},
        {"a nod of 0.45 degrees a slice about x, one pair 0.53 degrees apart, steps by no more than what is alike and "
         "so nowhere",
         Stepping(0.45, 0.08, 0, {1, 0, 0}, Pivot::Isocentre),
         k_past,
         {0, 0, 1},
         ""},
        {"a step of 1.2 degrees between two runs of a series that does not turn is one orientation, and told",
         Stepping(0, 1.2),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 1.20 degrees from s5 to s6, beyond what the turning of "
         "its slices brings"},
        {"the same beside a drift of 0.3 degrees a slice",
         Stepping(0.3, 1.2),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 1.20 degrees from s5 to s6"},
        {"a step of 0.8 degrees across two missing slices",
         Stepping(0, 0.8, 2),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 0.80 degrees from s5 to s6"},
        {"a step of 1 degree about x, the series turning about the isocentre, whose slices' corners then lie further "
         "along the normal by half the field for each radian",
         Stepping(0, 1, 0, {1, 0, 0}, Pivot::Isocentre),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 1.00 degrees from s5 to s6"},
        {"a step of 1.5 degrees before the last two slices",
         {LyingAt("a", k_axial, {0, 0, 1}, 0), LyingAt("b", k_axial, {0, 0, 1}, 2), LyingAt("c", k_axial, {0, 0, 1}, 4),
          LyingAt("d", Turned(1.5f), {0, 0, 1}, 6), LyingAt("e", Turned(1.5f), {0, 0, 1}, 8)},
         {"a", "b", "c", "d", "e"},
         {0, 0, 1},
         "The orientation of the DICOM series of a steps by 1.50 degrees from c to d"},
        {"a run of three slices turned 1.2 degrees about y and turned back is one orientation with the runs beside it, "
         "though beyond it lie slices of theirs, and both steps are told",
         MovingBack(1.2, {0, 1, 0}, {4, 5, 6}),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 1.20 degrees from s3 to s4; and by 1.20 degrees from s6 "
         "to s7, beyond what the turning of its slices brings"},
        {"a run of seven turned 0.8 degrees about x, more than those on either side of it",
         MovingBack(0.8, {1, 0, 0}, {2, 3, 4, 5, 6, 7, 8}),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 0.80 degrees from s1 to s2; and by 0.80 degrees from s8 "
         "to s9"},
        {"a run of five turned a degree about x and back in a series that turns 0.1 degrees a slice, where the runs "
         "beside it are not alike to one another",
         MovingBack(1, {1, 0, 0}, {3, 4, 5, 6, 7}, 0.1),
         k_past,
         {0, 0, 1},
         "The orientation of the DICOM series of s0 steps by 1.00 degrees from s2 to s3; and by 1.00 degrees from s7 "
         "to s8"},
        {"two lone slices turned 1.2 degrees, alike to one another, are another orientation, as slices of the others "
         "lie between them",
         MovingBack(1.2, {1, 0, 0}, {3, 7}),
         {"s0", "s1", "s2", "s4", "s5", "s6", "s8", "s9", "s10"},
         {0, 0, 1},
         "The series of s0 leaves out s3, which lies in another orientation"},
        {"a step of 2 degrees beside a drift of 0.3 degrees a slice with four missing is another orientation, though a "
         "drift that quickens in the gap might turn as far",
         Stepping(0.3, 2, 4),
         {"s0", "s1", "s2", "s3", "s4", "s5"},
         {0, 0, 1},
         "The series of s0 leaves out s6, which lies in another orientation"},
        {"a step of 2 degrees is another orientation",
         Stepping(0, 2),
         {"s0", "s1", "s2", "s3", "s4", "s5"},
         {0, 0, 1},
         "The series of s0 leaves out s6, which lies in another orientation"},
        {"a drift of 0.15 degrees a slice with six missing after four, beside a slice of the first one's orientation "
         "that lies half a step beyond the gap, is one orientation",
         [] {
             // Places 0 to 3, then 10 to 16, so 0 to 6 mm and 20 to 32 mm, with 7 × 0.15 = 1.05
             // degrees across the gap.
             std::vector<Dicom::Slice> slices = DriftingPastAGap(0.15f, {}, 6, 4);
             // Lies at 21 mm, half a step past s4 at 20 mm, but has the orientation of s0, 1.5
             // degrees from that of s4. It must neither be dropped nor break the chain that joins
             // the two parts of the series.
             slices.push_back(LyingAt("loc", Turned(0), {0, 0, 1}, 21));
             return slices;
         }(),
         {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "loc"},
         {0, 0, 1},
         ""},
        {"a turn of 1.2 degrees from the slices beside it is another orientation, though the slices three steps away "
         "might turn as much",
         {LyingAt("a", k_axial, {0, 0, 1}, 0), LyingAt("b", k_axial, {0, 0, 1}, 2), LyingAt("c", k_axial, {0, 0, 1}, 4),
          LyingAt("d", Turned(1.2f), {0, 0, 1}, 6), LyingAt("e", k_axial, {0, 0, 1}, 8),
          LyingAt("f", k_axial, {0, 0, 1}, 10), LyingAt("g", k_axial, {0, 0, 1}, 12)},
         {"a", "b", "c", "e", "f", "g"},
         {0, 0, 1},
         "The series of a leaves out d, which lies in another orientation"},
        {"a slice beside a gap of a series that does not turn, turned by a degree, is another orientation",
         {LyingAt("a", k_axial, {0, 0, 1}, 0), LyingAt("b", k_axial, {0, 0, 1}, 2),
          LyingAt("c", Turned(1), {0, 0, 1}, 6), LyingAt("d", k_axial, {0, 0, 1}, 8),
          LyingAt("e", k_axial, {0, 0, 1}, 10)},
         {"a", "b", "d", "e"},
         {0, 0, 1},
         "The series of a leaves out c, which lies in another orientation"},
        {"a localizer 20 degrees off, lying beyond the end of the series by more steps than it turns by half degrees, "
         "is another orientation",
         {LyingAt("a", k_axial, {0, 0, 1}, 0), LyingAt("b", k_axial, {0, 0, 1}, 2), LyingAt("c", k_axial, {0, 0, 1}, 4),
          LyingAt("loc", Turned(20), {0, 0, 1}, 120)},
         {"a", "b", "c"},
         {0, 0, 1},
         "The series of a leaves out loc, which lies in another orientation"},
        {"the last slice of a drifting series, turned 0.6 degrees from the one beside it, is another orientation, "
         "though the turning of the series two steps away brings it there",
         {LyingAt("a", Turned(0), {0, 0, 1}, 0), LyingAt("b", Turned(0.3f), {0, 0, 1}, 2),
          LyingAt("c", Turned(0.6f), {0, 0, 1}, 4), LyingAt("d", Turned(0.9f), {0, 0, 1}, 6),
          LyingAt("e", Turned(1.2f), {0, 0, 1}, 8), LyingAt("f", Turned(1.5f), {0, 0, 1}, 10),
          LyingAt("g", Turned(2.1f), {0, 0, 1}, 12)},
         {"a", "b", "c", "d", "e", "f"},
         {0, 0, 1},
         "The series of a leaves out g, which lies in another orientation"},
        {"two localizers 2 degrees off, lying together beyond the end of a series that does not turn, are another "
         "orientation",
         {LyingAt("a", k_axial, {0, 0, 1}, 0), LyingAt("b", k_axial, {0, 0, 1}, 2), LyingAt("c", k_axial, {0, 0, 1}, 4),
          LyingAt("d", k_axial, {0, 0, 1}, 6), LyingAt("loc1", Turned(2), {0, 0, 1}, 40),
          LyingAt("loc2", Turned(2), {0, 0, 1}, 42)},
         {"a", "b", "c", "d"},
         {0, 0, 1},
         "The series of a leaves out loc1, which lies in another orientation"},
        {"a turn of a degree from the slices' own is another orientation",
         {Lying("a", k_axial), Lying("b", Turned(1)), Lying("c", k_axial)},
         {"a", "c"},
         {0, 0, 1},
         "The series of a leaves out b, which lies in another orientation"},
        {"a slice without an orientation lies along the others'",
         {Lying("a", {}), Lying("b", k_sagittal), Lying("c", k_sagittal)},
         {"a", "b", "c"},
         {-1, 0, 0},
         ""},
        {"a localizer among slices without an orientation: all kept, along the first slice's normal",
         {Lying("a", {}), Lying("b", {}), Lying("loc", k_sagittal), Lying("c", {}), Lying("d", {}), Lying("e", {})},
         {"a", "b", "loc", "c", "d", "e"},
         {0, 0, 1},
         ""},
        {"slices without an orientation fewer than those with one: along theirs, the localizer left out",
         {Lying("a", {}), Lying("b", k_coronal), Lying("c", {}), Lying("d", k_coronal), Lying("loc", k_sagittal),
          Lying("e", k_coronal), Lying("f", {}), Lying("g", k_coronal)},
         {"a", "b", "c", "d", "e", "f", "g"},
         {0, 1, 0},
         "The series of a leaves out loc, which lies in another orientation"},
        {"a lone localizer first among slices without an orientation: along z, where their positions lie apart",
         {LyingAt("loc", k_sagittal, {0, 0, 1}, 5), LyingAt("a", {}, {0, 0, 1}, 0), LyingAt("b", {}, {0, 0, 1}, 2),
          LyingAt("c", {}, {0, 0, 1}, 4), LyingAt("d", {}, {0, 0, 1}, 6)},
         {"loc", "a", "b", "c", "d"},
         {0, 0, 1},
         ""},
        {"a lone localizer 20 degrees off first, the positions lying apart along both: along z, as the more planes",
         {LyingAt("loc", Turned(20), {0, 0, 1}, 5), LyingAt("a", {}, {0, 0, 1}, 0), LyingAt("b", {}, {0, 0, 1}, 2),
          LyingAt("c", {}, {0, 0, 1}, 4), LyingAt("d", {}, {0, 0, 1}, 6)},
         {"loc", "a", "b", "c", "d"},
         {0, 0, 1},
         ""},
        {"slices without an orientation more than those with one: along theirs where the positions lie apart along "
         "it, the localizer left out",
         {Lying("loc", k_sagittal), LyingAt("a", {}, {0, 1, 0}, 0), LyingAt("b", k_coronal, {0, 1, 0}, 2),
          LyingAt("c", {}, {0, 1, 0}, 4), LyingAt("d", {}, {0, 1, 0}, 6), LyingAt("e", k_coronal, {0, 1, 0}, 8)},
         {"a", "b", "c", "d", "e"},
         {0, 1, 0},
         "The series of a leaves out loc, which lies in another orientation"},
        {"the same, the positions lying at one place along z but for the writers' rounding",
         {LyingAt("a", {}, {0, 1, 1e-4f}, 0), LyingAt("b", k_coronal, {0, 1, 1e-4f}, 2),
          LyingAt("c", {}, {0, 1, 1e-4f}, 4), LyingAt("d", {}, {0, 1, 1e-4f}, 6),
          LyingAt("e", k_coronal, {0, 1, 1e-4f}, 8)},
         {"a", "b", "c", "d", "e"},
         {0, 1, 0},
         ""},
        {"slices without an orientation more than those with one, lying apart as much along both: along the first",
         {Lying("a", {}), Lying("b", k_coronal), Lying("c", {}), Lying("d", {}), Lying("e", k_coronal)},
         {"a", "b", "c", "d", "e"},
         {0, 0, 1},
         ""},
        {"two sizes, neither of them most: all kept",
         {Lying("a", k_axial, 2), Lying("b", k_axial)},
         {"a", "b"},
         {0, 0, 1},
         ""},
    };
    for (const ChoiceCase& test : cases)
    {
        // Sorting is not part of this step. The kept slices are compared in the order in which
        // they came, so interleaved input stays interleaved.
        const Dicom::SliceChoice choice = Dicom::ChooseSlices(test.slices);
        std::vector<std::string> kept;
        for (const Dicom::Slice& slice : choice.slices)
            kept.push_back(slice.path);
        EXPECT_EQ(kept, test.kept) << test.name;
        EXPECT_EQ(choice.normal, test.normal) << test.name;
        // Only the beginning of the notice is compared, but there has to be exactly one. Slices
        // left out for their size and for their orientation are therefore expected in one text.
        if (test.notice.empty())
            EXPECT_THAT(choice.notices, testing::IsEmpty()) << test.name;
        else
            EXPECT_THAT(choice.notices, testing::ElementsAre(testing::StartsWith(test.notice))) << test.name;
    }
}

/// Echoes "p0e1", "p0e2", ... at each of 20 positions 3 mm apart of an oblique stack but for "p10" and "p11", which
/// are missing, each position turned `drift` degrees about x through the isocentre from the last and from "p12" on by
/// `step` more; as a writer of 5 digits gives them that works out each echo's cosines anew.
std::vector<Dicom::Slice> EchoesAcrossAGap(int echoes, double drift, double step)
{
    // Already turned 20 degrees about (1, 2, 3) before the drift or the step, so that the cosines
    // have digits to round.
    const glm::dquat oblique = glm::angleAxis(glm::radians(20.0), glm::normalize(glm::dvec3(1, 2, 3)));
    std::vector<Dicom::Slice> slices;
    for (int p = 0; p < 20; ++p)
        for (int e = 0; e < echoes; ++e)
            if (p != 10 && p != 11)
            {
                // The further turns share the axis of the first, so angles simply add: with a step
                // of 1.2, positions from p12 on are turned 21.2 degrees from axial and those up to
                // p9 just 20.
                const glm::dquat turn = glm::angleAxis(glm::radians(drift * p + (p >= 12 ? step : 0)),
                                                       glm::normalize(glm::dvec3(1, 2, 3))) *
                                        oblique;
                const glm::dmat2x3 cosines{turn * glm::dvec3(1, 0, 0), turn * glm::dvec3(0, 1, 0)};
                // Along the slice's own normal through the origin, with p10, the first of the
                // missing ones, at 0. The gap from p9 to p12 is 9 mm.
                const glm::dvec3 centre = 3.0 * (p - 10) * glm::cross(cosines[0], cosines[1]);
                const std::string path = "p" + std::to_string(p) + "e" + std::to_string(e + 1);
                // The nudges run from -6e-6 to 6e-6 over five echoes and then repeat. At 5 digits
                // a cosine above 0.1 ends at 1e-5, so such a nudge can change its last digit, and
                // echoes of one place come out with several slightly different orientations.
                slices.push_back(Written(path, p * echoes + e + 1, cosines, centre, 5, 3, (e % 5 - 2) * 3e-6));
            }
    return slices;
}

/// 25 oblique slices "s0" on, `step` mm apart, whose positions are written to `places` decimals, a digit a step,
/// and of which those from `from` to before `to` are turned 1.2 degrees about their rows, as where the patient moved
/// and came back, or moved once.
std::vector<Dicom::Slice> TurnedRun(double step, int places, int from = 10, int to = 15)
{
    const glm::dmat2x3 oblique = TurnedAbout({1, 2, 3}, 20);
    // Turned about the direction of the rows, so the rows stay as they are and the columns tip.
    // The corner then moves along the normal by 123.675 × sin 1.2° = 2.6 mm, more than the 1 mm
    // between slices, so the corners by themselves would put the turned run among its neighbours.
    const glm::dquat turn = glm::angleAxis(glm::radians(1.2), oblique[0]);
    const glm::dmat2x3 turned{turn * oblique[0], turn * oblique[1]};
    std::vector<Dicom::Slice> slices;
    for (int i = 0; i < 25; ++i)
    {
        // The centres stay on the normal of the unturned stack, whether a slice is turned or not,
        // so the middles of the fields keep their even step.
        const glm::dvec3 centre = glm::dvec3(-3, 20, 40) + step * (i - 12) * glm::cross(oblique[0], oblique[1]);
        const glm::dmat2x3& cosines = i >= from && i < to ? turned : oblique;
        slices.push_back(Written("s" + std::to_string(i), i + 1, cosines, centre, 6, places));
    }
    return slices;
}

TEST(SliceChoice, KeepsTheEchoesOfEveryRunWhoseCosinesAWriterRoundedApart)
{
    // Eighteen of the twenty positions are there, so this series has 144 slices and the one below
    // 216. Runs and neighbours have to be found by place, as several slices with differing cosines
    // stand at each.
    const std::vector<Dicom::Slice> stepping = EchoesAcrossAGap(8, 0, 1.2);
    const std::vector<Dicom::Slice> drifting = EchoesAcrossAGap(12, 0.3, 0);
    // The kept paths and the normal are left empty as they are not compared here. The notices stop
    // at "from p9e" and "from s", because rounding decides which echo or slice is named.
    const ChoiceCase cases[] = {
        {"a step of 1.2 degrees across a gap",
         stepping,
         {},
         {},
         "The orientation of the DICOM series of p0e1 steps by 1.20 degrees from p9e"},
        {"a drift of 0.3 degrees a position across a gap", drifting, {}, {}, ""},
        {"an oblique stack of whole millimetres 1 mm apart, 5 of its slices turned 1.2 degrees",
         TurnedRun(1, 0),
         {},
         {},
         "The orientation of the DICOM series of s0 steps by 1.20 degrees from s"},
        {"two oblique stacks of whole millimetres 1 mm apart, the second turned 1.2 degrees from the first",
         TurnedRun(1, 0, 12, 25),
         {},
         {},
         "The orientation of the DICOM series of s0 steps by 1.20 degrees from s"},
    };
    for (const ChoiceCase& test : cases)
    {
        const Dicom::SliceChoice choice = Dicom::ChooseSlices(test.slices);
        // A count is enough: ChooseSlices gives back slices of the input, so an equal number means
        // that no run was left out.
        EXPECT_EQ(choice.slices.size(), test.slices.size()) << test.name;
        if (test.notice.empty())
            EXPECT_THAT(choice.notices, testing::IsEmpty()) << test.name;
        else
            EXPECT_THAT(choice.notices, testing::ElementsAre(testing::StartsWith(test.notice))) << test.name;
    }
}
} // namespace

namespace
{
using Dicom::StoredPlane;

// One series for ChooseScale. A plane holds its rescale as slope and intercept, then the least and
// greatest value stored in it. The range gives the greatest voxel, and whether values that fit 12
// bits are to be stretched over it.
struct ScaleCase
{
    const char* name;
    std::vector<StoredPlane> planes;
    Dicom::VoxelRange range;
    /// What a voxel stands for, worked by hand.
    Dicom::Rescale voxels;
    /// Whether every voxel stands for its file's value as it is, neither rounded nor stretched.
    bool isExact;
};

// Voxels from 0 to 65,535 without the stretch of 12 bits.
const Dicom::VoxelRange k_sixteenBits{UINT16_MAX, false};

TEST(CommonScale, MapsEveryPlaneOntoWhatItsFileMeansByOneLinearMap)
{
    // Where a common step fits, it is taken: slopes 0.1 and 0.3 share 0.1, and 0.3 × 4000 / 0.1 =
    // 12,000 voxels are enough. Where it does not, the span is spread over the range: with
    // intercepts 2,000,000 apart it is 2,065,535, so a voxel is about 31.5 wide. Stretched rows
    // add half a step to the intercept, as the stretch cuts off fractions. Stretching ends once
    // the lifted range passes 4095, as 4095 + 1000 does.
    const std::vector<ScaleCase> cases = {
        {"alike, unsigned", {{{1, -1024}, 0, 3000}, {{1, -1024}, 10, 2000}}, k_sixteenBits, {1, -1024}, true},
        {"alike, signed, lifted by the least of all",
         {{{1, 0}, -399, 1000}, {{1, 0}, -20, 30000}},
         k_sixteenBits,
         {1, -399},
         true},
        {"signed after unsigned", {{{1, -1024}, 0, 4000}, {{1, -1024}, -399, 100}}, k_sixteenBits, {1, -1423}, true},
        {"11, 12 and 13 bits stored",
         {{{1, 0}, 0, 2047}, {{1, 0}, 5, 4095}, {{1, 0}, 0, 8191}},
         k_sixteenBits,
         {1, 0},
         true},
        {"12 bits, signed and not, stretched",
         {{{1, 0}, 0, 3000}, {{1, 0}, -1000, 900}},
         {UINT16_MAX, true},
         {4095.0 / 65535, -1000 + 4095.0 / 65535 / 2},
         false},
        {"12 bits whose lifted range passes 4095, not stretched",
         {{{1, 0}, 0, 4095}, {{1, 0}, -1000, 900}},
         {UINT16_MAX, true},
         {1, -1000},
         true},
        {"slopes of one step, 0.1 and 0.3", {{{0.1, 0}, 0, 4000}, {{0.3, 0}, 0, 4000}}, k_sixteenBits, {0.1, 0}, true},
        {"intercepts near 10^9 a whole number of steps apart",
         {{{0.5, 1e9}, 0, 3000}, {{0.5, 1000000099.5}, 0, 3000}},
         k_sixteenBits,
         {0.5, 1e9},
         true},
        {"intercepts 2,000,000 apart",
         {{{1, 0}, 0, 65535}, {{1, 2e6}, 0, 65535}},
         k_sixteenBits,
         {2065535.0 / 65535, 0},
         false},
        {"intercepts 100.5 apart, on slopes of 0.0001",
         {{{1e-4, 0}, 0, 65535}, {{1e-4, 100.5}, 0, 65535}},
         k_sixteenBits,
         {(100.5 + 6.5535) / 65535, 0},
         false},
        {"intercepts a whole number and a ten-millionth apart, closer to their step than to a spread",
         {{{1, 0}, 0, 1000}, {{1, 1000.0000001}, 0, 1000}},
         k_sixteenBits,
         {1, 0},
         false},
        {"slopes 1 and 0.000001", {{{1, 0}, 0, 65535}, {{1e-6, 0}, 0, 65535}}, k_sixteenBits, {1, 0}, false},
        {"intercepts that differ by less than their texts may miss them by, kept on the slope's step",
         {{{1, -1024}, 0, 4095}, {{1, -1023.99999}, 0, 4095}},
         k_sixteenBits,
         {1, -1024},
         false},
        {"the same near 300,000, on slopes of 0.5",
         {{{0.5, 3e5}, 0, 30000}, {{0.5, 300000.004}, 0, 30000}, {{0.5, 3e5}, 0, 30000}},
         k_sixteenBits,
         {0.5, 3e5},
         false},
        {"intercepts 1,000,000 and 1,000,000.3 on 12 bits, on the tenth that the greatest slope gives",
         {{{1, 1e6}, 0, 4095}, {{1, 1000000.3}, 0, 4095}},
         {UINT16_MAX, true},
         {0.1, 1e6},
         true},
        {"slopes 0.004 and 0.001 with intercepts near -47,511.8 on 12 bits, on the thousandth that the greatest slope "
         "gives, where the greatest distance misses it",
         {{{0.004, -47511.701}, 0, 4095}, {{0.001, -47511.884}, 0, 4095}},
         {UINT16_MAX, true},
         {0.001, -47511.884},
         true},
        {"intercepts a whole step apart",
         {{{2, -1000}, 0, 100}, {{2, -1010}, 0, 100}},
         k_sixteenBits,
         {2, -1010},
         true},
        {"PET, a slope a slice",
         {{{1.5e-5, 0}, 0, 32767}, {{9.1e-5, 0}, 0, 32767}},
         k_sixteenBits,
         {9.1e-5 * 32767 / 65535, 0},
         false},
        {"signed and unsigned over all 16 bits",
         {{{1, 0}, -32768, 32767}, {{1, 0}, 0, 65535}},
         k_sixteenBits,
         {98303.0 / 65535, -32768},
         false},
        {"bytes", {{{1, 0}, 0, 255}, {{2, 0}, 0, 255}}, {UINT8_MAX, false}, {510.0 / 255, 0}, false},
        {"slopes 0.1 and 0.2, half of whose values lie halfway between two voxels",
         {{{0.1, 0}, 0, 65535}, {{0.2, 0}, 0, 65535}},
         k_sixteenBits,
         {0.2, 0},
         false},
        {"slopes 1 and 10^30 over 16 signed bits, of which no step gives both",
         {{{1, -1024}, -32768, 32767}, {{1e30, -1024}, -32768, 32767}},
         k_sixteenBits,
         {1e30, -3.2768e34},
         false},
        {"slopes of many sizes that no step of theirs divides",
         {{{0.0123457, 0}, 0, 65535},
          {{0.0234568, 0}, 0, 65535},
          {{0.0011111, 0}, 0, 65535},
          {{0.987654, 0}, 0, 65535},
          {{0.5, 0}, 0, 65535},
          {{3.14159, 0}, 0, 65535}},
         k_sixteenBits,
         {3.14159, 0},
         false},
    };
    for (const ScaleCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Dicom::CommonScale scale = Dicom::ChooseScale(row.planes, row.range);
        // Relative to the slope, since the rows have slopes from about 0.00005 up to 10^30.
        EXPECT_NEAR(scale.voxels.slope, row.voxels.slope, 1e-6 * row.voxels.slope);
        EXPECT_NEAR(scale.voxels.intercept, row.voxels.intercept, 1e-3);
        // A largest error of exactly 0 is how the scale says that nothing was rounded, so it is
        // compared for equality and has to agree with the row both ways.
        EXPECT_EQ(scale.largestError == 0, row.isExact);
        // Rounded or stretched, a voxel stands for the file's value within half a step, reckoned in doubles as they
        // come; else just for it.
        for (size_t plane = 0; plane < row.planes.size(); ++plane)
            for (const StoredPlane& stored = row.planes[plane]; const int32_t value : {stored.least, stored.greatest})
            {
                const double voxel = scale.ToVoxel(plane, value);
                const double meant = value * stored.rescale.slope + stored.rescale.intercept;
                // An exact map may still miss by the rounding of the doubles it is checked in,
                // which grows with the value, hence the relative part beside the floor of 1e-9.
                // Otherwise the scale is held to the error that it states itself.
                const double tolerance = row.isExact ? std::max(1e-12 * std::abs(meant), 1e-9) : scale.largestError;
                EXPECT_LE(voxel, row.range.greatest);
                EXPECT_NEAR(voxel * scale.voxels.slope + scale.voxels.intercept, meant, tolerance)
                    << "plane " << plane << ", stored " << value;
            }
    }
}

TEST(CommonScale, KeepsTheVoxelsOfPlanesStoredAlike)
{
    // The second plane has a least value of -2 and is still lifted by 399, the least of the whole
    // series. A lift of its own would set it apart from the first plane by 397.
    const std::vector<StoredPlane> planes = {{{1, -1024}, -399, 1200}, {{1, -1024}, -2, 4000}};
    const Dicom::CommonScale scale = Dicom::ChooseScale(planes, k_sixteenBits);
    for (const int32_t stored : {-399, -1, 0, 1, 4000})
        EXPECT_EQ(scale.ToVoxel(1, stored), stored + 399);
    const std::vector<StoredPlane> twelveBits = {{{1, 0}, 0, 4095}, {{1, 0}, 7, 100}};
    const Dicom::CommonScale stretched = Dicom::ChooseScale(twelveBits, {UINT16_MAX, true});
    // Integer arithmetic, cut off and not rounded: 2048 × 65535 / 4095 is 32,775.5 and gives
    // 32,775. The largest product, 4095 × 65535, is about 268 million and fits an int.
    for (const int32_t stored : {0, 1, 2048, 4095})
        EXPECT_EQ(stretched.ToVoxel(1, stored), stored * 65535 / 4095);
}

TEST(CommonScale, NamesWhatTheFilesStoreTheirPlanesBy)
{
    using Dicom::StoredForm;
    // A form lists the rescales of a file's frames, its stored bits and whether it is signed. The
    // table compares such files: a second slope in one frame is enough to name the slope, and
    // several differences come in a fixed order. Equal forms and an empty list name nothing.
    const StoredForm ct{{{1, -1024}}, 12, false};
    const std::vector<std::pair<std::vector<StoredForm>, std::vector<std::string>>> cases = {
        {{ct, ct}, {}},
        {{ct, {{{1, -1024}, {2, -1024}}, 12, false}}, {"Rescale Slope"}},
        {{ct, {{{1, -1000}}, 13, true}}, {"Rescale Intercept", "Bits Stored", "Pixel Representation"}},
        {{}, {}},
    };
    for (const auto& [forms, differences] : cases)
        EXPECT_EQ(Dicom::ListDifferences(forms), differences);
}

// Any other is as the file gives it, and may stand for values that no float can hold: a series of such planes among
// others would be spread so thin that the others all read as one value.
TEST(CommonScale, TakesARescaleForAMapOnlyWhereItGivesEveryStoredValueANumberThatAFloatHolds)
{
    using Dicom::FindStoredRange;
    using Dicom::Rescale;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double greatestFloat = std::numeric_limits<float>::max();
    // Both ends of the stored range have to land within the floats. 10^35 × 255 does, but 10^35 ×
    // 65,535 is 6.6 × 10^39 and does not. TakeAsMap replaces just the part at fault, a slope by 1
    // and an intercept by 0. 10^34 and 3 × 10^38 are each fine, but 4095 × 10^34 + 3 × 10^38 is
    // about 3.41 × 10^38, just too much, so both go. A slope of 0 counts as a map here and is left
    // alone.
    const struct
    {
        const char* name;
        Rescale given;
        Dicom::StoredRange range;
        bool isAMap;
        Rescale taken;
    } cases[] = {
        {"CT", {1, -1024}, FindStoredRange(12, false), true, {1, -1024}},
        {"a slope of 0, taken as 1 elsewhere", {0, -1024}, FindStoredRange(16, true), true, {0, -1024}},
        {"a slope that takes the greatest value to the greatest float",
         {greatestFloat / 65535, 0},
         FindStoredRange(16, false),
         true,
         {greatestFloat / 65535, 0}},
        {"a slope of 10^35 over 8 bits", {1e35, -1024}, FindStoredRange(8, false), true, {1e35, -1024}},
        {"the same over 16", {1e35, -1024}, FindStoredRange(16, false), false, {1, -1024}},
        {"a slope of -10^35 over 16 signed bits, whose least value passes the floats",
         {-1e35, 0},
         FindStoredRange(16, true),
         false,
         {1, 0}},
        {"a slope of 10^308 over 12 bits, whose values pass the doubles",
         {1e308, -1024},
         FindStoredRange(12, false),
         false,
         {1, -1024}},
        {"an intercept of -10^308, a double", {2, -1e308}, FindStoredRange(12, true), false, {2, 0}},
        {"an intercept of the greatest float", {1, greatestFloat}, FindStoredRange(8, true), true, {1, greatestFloat}},
        {"a slope and an intercept each within the floats, but not the two",
         {1e34, 3e38},
         FindStoredRange(12, false),
         false,
         {1, 0}},
        {"no number as the slope", {nan, -1024}, FindStoredRange(12, false), false, {1, -1024}},
        {"an infinite intercept", {0.5, -infinity}, FindStoredRange(8, false), false, {0.5, 0}},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(Dicom::IsAMap(row.given, row.range), row.isAMap) << row.name;
        EXPECT_EQ(Dicom::TakeAsMap(row.given, row.range), row.taken) << row.name;
    }

    // A signed range of n bits runs from -2^(n-1) to 2^(n-1) - 1, an unsigned one from 0 to 2^n -
    // 1. No bits at all count as one bit, so the range is not a single point. The greatest value
    // of 32 bits does not fit a signed 32-bit integer, so the range needs a wider type.
    const std::pair<std::pair<uint32_t, bool>, Dicom::StoredRange> ranges[] = {
        {{12, true}, {-2048, 2047}}, {{16, false}, {0, 65535}},      {{8, true}, {-128, 127}},
        {{0, false}, {0, 1}},        {{32, false}, {0, 4294967295}},
    };
    for (const auto& [bits, range] : ranges)
        EXPECT_EQ(FindStoredRange(bits.first, bits.second), range) << bits.first << (bits.second ? " signed" : "");
}

TEST(CommonScale, SaysWhatAFileGivesThatIsNoMapWhyAndWhatIsTaken)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Stored values from 0 to 4095, which the texts about numbers beyond a float quote.
    const Dicom::StoredRange twelveBits = Dicom::FindStoredRange(12, false);
    const std::string beyond = "by which the stored values from 0 to 4095 would stand for numbers beyond those that a "
                               "float holds";
    // Of two bytes each.
    const auto accents = [](int count) {
        std::string accented;
        for (int i = 0; i < count; ++i)
            accented += "\u00e9";
        return accented;
    };
    // `rescale` holds the numbers as read and `texts` what the file wrote, since notices quote the
    // file. Padding is trimmed in the quotes, and a text of spaces counts as empty. An absent
    // text, std::nullopt, is not told at all. `read` is set where a text goes on past its number,
    // and even a number that is usable, such as 1 from "1,5", is then told.
    const struct
    {
        Dicom::Rescale rescale;
        Dicom::RescaleTexts texts;
        std::string said;
        /// Of a text that goes on past its number, that number.
        Dicom::RescaleTexts read;
    } cases[] = {
        {{1, -1024}, {"1 ", "-1024 "}, ""},
        {{nan, -1024},
         {"abc ", "-1024 "},
         "a Rescale Slope of \"abc\", which is no finite number; the project takes the "
         "slope as 1"},
        {{nan, nan},
         {" ", std::string()},
         "an empty Rescale Slope and an empty Rescale Intercept, which are no finite numbers; the project takes the "
         "slope as 1 and the intercept as 0"},
        {{1e308, 0},
         {"1e308 ", std::nullopt},
         "a Rescale Slope of \"1e308\", " + beyond + "; the project takes the slope as 1"},
        {{1, -1e308},
         {"1 ", "-1e308"},
         "a Rescale Intercept of \"-1e308\", " + beyond +
             "; the project takes the "
             "intercept as 0"},
        {{1e308, nan},
         {"1e308", "NaN"},
         "a Rescale Slope of \"1e308\", " + beyond +
             ", and a Rescale Intercept of \"NaN\", which is no finite number; the project takes the slope as 1 and "
             "the intercept as 0"},
        {{0, -1024},
         {"0.000 ", "-1024"},
         "a Rescale Slope of 0, by which every value would stand for the intercept; the project takes the slope as 1"},
        {{0, nan},
         {"0", "abc"},
         "a Rescale Slope of 0, by which every value would stand for the intercept, and a Rescale Intercept of "
         "\"abc\", which is no finite number; the project takes the slope as 1 and the intercept as 0"},
        {{1, -1024},
         {"1,5 ", "-1024"},
         "a Rescale Slope of \"1,5\", which is a number only as far as \"1\"; the project takes the slope as 1",
         {"1", std::nullopt}},
        // Of several values only the first is read, and what is read of it is one number.
        {{1, -1024},
         {"1,5\\2", "-1024"},
         "a Rescale Slope of \"1,5\\2\", which is a number only as far as \"1\"; the project takes the slope as 1",
         {"1", std::nullopt}},
        {{1.5, -0.0},
         {"1.5.2", "-0,5"},
         "a Rescale Slope of \"1.5.2\", which is a number only as far as \"1.5\" and a Rescale Intercept of "
         "\"-0,5\", which is a number only as far as \"-0\"; the project takes the slope as 1.5 and the intercept as 0",
         {"1.5", "-0"}},
        {{0, 0},
         {"0,5", "0"},
         "a Rescale Slope of \"0,5\", which is a number only as far as \"0\", by which every value would stand for "
         "the intercept; the project takes the slope as 1",
         {"0", std::nullopt}},
        {{1e39, 0},
         {"1e39.5", "0"},
         "a Rescale Slope of \"1e39.5\", " + beyond + "; the project takes the slope as 1",
         {"1e39", std::nullopt}},
        // Of a text of many values the first ten are quoted and the others counted, where more than one is left; of a
        // value longer than any number, its first 32 bytes, but not part of a character.
        {{1, 0},
         {"1,5\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11", "0"},
         "a Rescale Slope of \"1,5\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\", which is a number only as far as \"1\"; the "
         "project takes the slope as 1",
         {"1", std::nullopt}},
        {{1, 0},
         {"1,5\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12", "0"},
         "a Rescale Slope of \"1,5\\2\\3\\4\\5\\6\\7\\8\\9\\10\" and 2 more values, which is a number only as far as "
         "\"1\"; the project takes the slope as 1",
         {"1", std::nullopt}},
        {{1, 1},
         {"1", std::string(40, '0') + "1,5"},
         "a Rescale Intercept of \"" + std::string(32, '0') + "...\", which is a number only as far as \"" +
             std::string(32, '0') + "...\"; the project takes the intercept as 1",
         {std::nullopt, std::string(40, '0') + "1"}},
        {{1, 0},
         {"1,5" + std::string(40, 'x'), "0"},
         "a Rescale Slope of \"1,5" + std::string(29, 'x') +
             "...\", which is a number only as far as \"1\"; the "
             "project takes the slope as 1",
         {"1", std::nullopt}},
        {{1, 0},
         {"1,5" + accents(16), "0"},
         "a Rescale Slope of \"1,5" + accents(14) +
             "...\", which is a "
             "number only as far as \"1\"; the project takes the slope as 1",
         {"1", std::nullopt}},
    };
    // Listing and wording are two steps: ListNoMaps finds what is wrong with the rescales, and
    // DescribeToldValues makes the sentence. The table checks both at once, and an empty result
    // means that there is nothing to tell.
    const auto describe = [&](std::span<const Dicom::GivenRescale> given) {
        return DescribeToldValues(Dicom::ListNoMaps(given, twelveBits));
    };
    for (const auto& row : cases)
    {
        const Dicom::GivenRescale given{row.rescale, row.texts, row.read};
        EXPECT_EQ(describe({&given, 1}), row.said);
    }

    // Of several rescales of one file, as its frames give them: each element once, what several give alike once.
    const Dicom::GivenRescale zero{{0, 0}, {}};
    const Dicom::GivenRescale abc{{nan, -1024}, {"abc", "-1024"}};
    const Dicom::GivenRescale zeroAndNaN{{0, nan}, {"0", "NaN"}};
    // As a writer of decimal commas gives "1,5", read as 1.
    const auto commaSlope = [](int whole, const std::string& decimals) {
        // For 2 and "5" the value is 2, the text "2,5" and the part read "2". The decimals change
        // the quoted text but not the number that is taken.
        return Dicom::GivenRescale{{static_cast<double>(whole), 0},
                                   {std::to_string(whole) + "," + decimals, "0"},
                                   {std::to_string(whole), {}}};
    };
    // What several frames give alike is told once, so a slope of 0 that comes twice has one
    // mention, and values with the same reason share one clause. Of five unlike values three are
    // quoted and "2 more" counts the others.
    const std::pair<std::vector<Dicom::GivenRescale>, std::string> several[] = {
        {{zero, abc},
         "a Rescale Slope of 0, by which every value would stand for the intercept, and a Rescale Slope of \"abc\", "
         "which is no finite number; the project takes the slope as 1"},
        {{zero, zeroAndNaN, abc},
         "a Rescale Slope of 0, by which every value would stand for the intercept, and a Rescale Slope of \"abc\" "
         "and a Rescale Intercept of \"NaN\", which are no finite numbers; the project takes the slope as 1 and the "
         "intercept as 0"},
        {{abc, {{nan, 0}, {"x", "0"}}, {{nan, 0}, {"y", "0"}}, {{nan, 0}, {"z", "0"}}, {{nan, 0}, {"w", "0"}}},
         "a Rescale Slope of \"abc\", a Rescale Slope of \"x\", a Rescale Slope of \"y\" and 2 more, which are no "
         "finite numbers; the project takes the slope as 1"},
        // One reason is told once, wherever its values come.
        {{abc, zeroAndNaN},
         "a Rescale Slope of \"abc\" and a Rescale Intercept of \"NaN\", which are no finite numbers, and a Rescale "
         "Slope of 0, by which every value would stand for the intercept; the project takes the slope as 1 and the "
         "intercept as 0"},
        // What is taken, as far as each text is a number, is named as the values are.
        {{commaSlope(1, "5"), commaSlope(2, "5"), commaSlope(3, "5"), commaSlope(4, "5"), commaSlope(5, "5")},
         "a Rescale Slope of \"1,5\", which is a number only as far as \"1\", a Rescale Slope of \"2,5\", which is a "
         "number only as far as \"2\", a Rescale Slope of \"3,5\", which is a number only as far as \"3\" and 2 more; "
         "the project takes the slope as 1, the slope as 2, the slope as 3 and 2 more"},
        {{}, ""},
    };
    for (const auto& [given, said] : several)
        EXPECT_EQ(describe(given), said);

    // Of the files of a series: one notice for those told for the same reasons, naming three of what they give, each
    // with the files that give it alike, and counting the others.
    const auto commaSlopes = [&](int count) {
        // Files that give "1,01", "1,02" and so on: their texts differ, so they cannot be merged
        // as alike, yet they share one reason and one outcome, a slope of 1. This is what the
        // limit of three named files is tried on.
        std::vector<std::vector<Dicom::GivenRescale>> files;
        for (int i = 1; i <= count; ++i)
            files.push_back({commaSlope(1, ZR::Format("%02d", i))});
        return files;
    };
    const Dicom::GivenRescale xyz{{nan, 0}, {"xyz", "0"}};
    // A plain rescale with nothing to tell. It stands fourth in one series, where s03.dcm must not
    // appear in a notice, though the files after it keep their own numbers.
    const Dicom::GivenRescale taken{{1, 0}, {"1", "0"}};
    // Files are grouped by the reasons for which they are told, not by what they wrote. Files with
    // one text are named together, as s00.dcm and s04.dcm are for a slope of 0. Four unlike files
    // are named in full, while 40 give three names and "37 more files the like". A file with two
    // reasons goes into a group of its own, apart from one that has just one of them.
    const std::pair<std::vector<std::vector<Dicom::GivenRescale>>, std::vector<std::string>> series[] = {
        {commaSlopes(40),
         {"s00.dcm gives a Rescale Slope of \"1,01\", which is a number only as far as \"1\", s01.dcm a Rescale Slope "
          "of \"1,02\", which is a number only as far as \"1\", s02.dcm a Rescale Slope of \"1,03\", which is a "
          "number only as far as \"1\" and 37 more files the like; the project takes the slope as 1"}},
        {commaSlopes(4),
         {"s00.dcm gives a Rescale Slope of \"1,01\", which is a number only as far as \"1\", s01.dcm a Rescale Slope "
          "of \"1,02\", which is a number only as far as \"1\", s02.dcm a Rescale Slope of \"1,03\", which is a "
          "number only as far as \"1\" and s03.dcm a Rescale Slope of \"1,04\", which is a number only as far as "
          "\"1\"; the project takes the slope as 1"}},
        {{{zero}, {abc}, {commaSlope(1, "5")}, {taken}, {zero}, {xyz}, {commaSlope(2, "5")}},
         {"s00.dcm and s04.dcm give a Rescale Slope of 0, by which every value would stand for the intercept; the "
          "project takes the slope as 1",
          "s01.dcm gives a Rescale Slope of \"abc\" and s05.dcm a Rescale Slope of \"xyz\", which are no finite "
          "numbers; the project takes the slope as 1",
          "s02.dcm gives a Rescale Slope of \"1,5\", which is a number only as far as \"1\" and s06.dcm a Rescale "
          "Slope of \"2,5\", which is a number only as far as \"2\"; the project takes the slope as 1 and the slope "
          "as 2"}},
        {{{abc}, {abc}, {abc}, {abc}, {abc}, {xyz}},
         {"s00.dcm, s01.dcm, s02.dcm and 2 more give a Rescale Slope of \"abc\" and s05.dcm a Rescale Slope of "
          "\"xyz\", which are no finite numbers; the project takes the slope as 1"}},
        {{{zeroAndNaN}, {{{0, nan}, {"0", "xyz"}}}, {xyz}},
         {"s00.dcm gives a Rescale Slope of 0, by which every value would stand for the intercept, and a Rescale "
          "Intercept of \"NaN\", which is no finite number; and s01.dcm a Rescale Slope of 0, by which every value "
          "would stand for the intercept, and a Rescale Intercept of \"xyz\", which is no finite number; the project "
          "takes the slope as 1 and the intercept as 0",
          "s02.dcm gives a Rescale Slope of \"xyz\", which is no finite number; the project takes the slope as 1"}},
    };
    for (const auto& [given, said] : series)
    {
        std::vector<ToldFile> files;
        // Names are numbered from 00 by their place in the series. Each file's rescales are listed
        // by themselves, so the grouping is left wholly to DescribeToldFiles.
        for (size_t i = 0; i < given.size(); ++i)
            files.push_back({ZR::Format("s%02zu.dcm", i), Dicom::ListNoMaps(given[i], twelveBits)});
        // The notices are compared whole and in order, which follows the first file of each group.
        EXPECT_EQ(DescribeToldFiles(files), said);
    }
}

// Of a 12-bit JPEG 2000 frame, which the decoder stretches, the stored values are what its planes are scaled from.
TEST(CommonScale, TakesBackTheStretchOfTwelveBits)
{
    // Goes through the 4096 values of 12 bits. The stretch cuts off fractions, so 1 becomes 16 and
    // 2048 becomes 32,775, and the way back has to make up for what was cut: a plain division that
    // cuts off again could land one too low. ASSERT ends the loop at the first value that does not
    // come back.
    for (int stored = 0; stored <= 4095; ++stored)
        ASSERT_EQ(UnstretchTwelveBits(stored * 65535 / 4095), stored);
}
} // namespace
