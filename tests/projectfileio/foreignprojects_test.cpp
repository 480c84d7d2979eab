/*
 * Builds small HDF5 files in the Imaris layout, and folders of TIFF stacks with a JSON
 * description, then checks the voxels, units and annotations that the reader and the project
 * return for them. The Imaris fixture writes its file in its constructor, so each of its tests
 * starts from the same volume. Voxel values encode position and channel, which turns a wrong
 * offset, level or channel into a wrong number. A writer must be destroyed before its file is
 * opened for reading, hence the scopes around it.
 */
#include "projectfileio/projectfixture.h"

#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/readers/hdf5/hdf5reader.h"
#include "projectfileio/kinds/imarisproject.h"
#include "projectfileio/signing.h"

#include <hdf5.h>

using namespace ProjectIO;
using testing::ElementsAre;

namespace
{
/// Writes with the library directly. Closing the file closes everything in it.
class ImarisWriter
{
public:
    explicit ImarisWriter(const fs::path& path)
    {
        const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
        // The strong degree lets the methods below drop their group, dataset and attribute
        // handles. With the default degree, HDF5 would keep the file open behind them after
        // H5Fclose.
        H5Pset_fclose_degree(access, H5F_CLOSE_STRONG);
        m_file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
        // m_links is already valid, as member initializers run before this body. The property
        // makes HDF5 create the missing parent groups of a path.
        H5Pset_create_intermediate_group(m_links, 1);
    }
    ~ImarisWriter() { H5Fclose(m_file); }

    // Creates the group itself, so the path must not exist yet. For a group with both attributes
    // and a dataset, call this before Store, which would create the group as a parent and make
    // H5Gcreate2 fail.
    void Describe(const std::string& path, const std::map<std::string, std::string>& attributes)
    {
        const hid_t group = H5Gcreate2(m_file, path.c_str(), m_links, H5P_DEFAULT, H5P_DEFAULT);
        for (const auto& [name, text] : attributes)
        {
            // H5T_C_S1 is one character, so a text becomes an array with an element per character:
            // "5.5" is stored as three.
            const hsize_t length = text.size();
            const hid_t space = H5Screate_simple(1, &length, nullptr);
            H5Awrite(H5Acreate2(group, name.c_str(), H5T_C_S1, space, H5P_DEFAULT, H5P_DEFAULT), H5T_C_S1, text.data());
        }
    }

    // The extent runs from the slowest axis to the fastest, {z, y, x} for voxels. HDF5 converts
    // the doubles to the stored type and takes as many as the extent holds, so values may be
    // longer but not shorter.
    void Store(const std::string& path, hid_t type, std::vector<hsize_t> extent, std::vector<double> values)
    {
        const hid_t space = H5Screate_simple(static_cast<int>(extent.size()), extent.data(), nullptr);
        const hid_t dataset = H5Dcreate2(m_file, path.c_str(), type, space, m_links, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    }

private:
    hid_t m_file;
    hid_t m_links = H5Pcreate(H5P_LINK_CREATE);
};

/// 31 × 16 × 5 voxels of 2x + 100z + 1000 × channel in a padded dataset, and a level of 7 + 10z, halved in x and y.
class ImarisTest : public ProjectFixture
{
protected:
    ImarisTest()
    {
        ImarisWriter file(m_path);
        file.Describe("DataSetInfo/TimeInfo", {{"FileTimePoints", "1"}});
        // The extents imply the voxel size: (5.5 + 10) / 31 = 0.5, 8 / 16 = 0.5 and (15 - 5) / 5 =
        // 2.
        file.Describe("DataSetInfo/Image", {{"X", "31"},
                                            {"Y", "16"},
                                            {"Z", "5"},
                                            {"Unit", "um"},
                                            {"ExtMin0", "-10"},
                                            {"ExtMin1", "0"},
                                            {"ExtMin2", "5"},
                                            {"ExtMax0", "5.5"},
                                            {"ExtMax1", "8"},
                                            {"ExtMax2", "15"}});
        for (int channel = 0; channel < 3; ++channel)
        {
            const std::string name = "/Channel " + std::to_string(channel);
            file.Describe("DataSetInfo" + name, {{"Name", "dye" + std::to_string(channel)}});

            std::vector<double> voxels(32 * 16 * 8), histogram(256);
            // A padded plane has 32 × 16 = 512 voxels, so i % 32 is x and i / 512 is z. The
            // padding follows the same formula, so reading it by mistake gives nonzero values.
            for (int i = 0; i < std::ssize(voxels); ++i)
                voxels[i] = 2 * (i % 32) + 100 * (i / 512) + 1000 * channel;
            // Channel 2 fills bin 127, and 127 / 255 = 0.498 is the data range usage expected of
            // the reader.
            histogram[125 + channel] = 1;
            const std::string fine = "DataSet/ResolutionLevel 0/TimePoint 0" + name;
            file.Store(fine + "/Data", H5T_STD_U16LE, {8, 16, 32}, voxels);
            file.Store(fine + "/Histogram", H5T_STD_U64LE, {256}, histogram);

            const std::string coarse = "DataSet/ResolutionLevel 1/TimePoint 0" + name;
            // This level is 15 voxels wide in a dataset of 16. Its values are the same in all
            // channels, which tells it apart from the fine level.
            file.Describe(coarse, {{"ImageSizeX", "15"}, {"ImageSizeY", "8"}, {"ImageSizeZ", "5"}});
            for (int i = 0; i < 16 * 8 * 8; ++i)
                voxels[i] = 7 + 10 * (i / 128);
            file.Store(coarse + "/Data", H5T_STD_U16LE, {8, 8, 16}, voxels);
        }

        file.Store("Scene/Content/Points0/CoordsXYZR", H5T_IEEE_F32LE, {1, 4}, {0, 0, 5, 1});
        for (const std::string graphs : {"Scene/Content/Filaments0/Graphs", "Scene/Content/Filaments1/Graphs"})
        {
            file.Store(graphs + "/Vertices", H5T_IEEE_F32LE, {2, 5}, {0, 0, 5, 1, 0, 1, 2, 8, 3, 0});
            // The second segment names vertex 2, which a graph of two vertices lacks. It must be
            // dropped, or it would reach into the next filament once the graphs are joined.
            file.Store(graphs + "/Segments", H5T_STD_I64LE, {2, 2}, {0, 1, 1, 2});
        }
    }

    const fs::path m_path = m_folder / "brain.ims";
};

TEST_F(ImarisTest, TheReaderServesTheIncludedChannelsOfAnyBox)
{
    HDF5Reader reader;
    reader.OpenFile(m_path.string());
    EXPECT_EQ(reader.GetSize(), glm::ivec3(31, 16, 5));
    EXPECT_EQ(reader.GetVoxelDimensions(), glm::vec3(0.5f, 0.5f, 2));
    EXPECT_EQ(reader.GetVoxelUnit(), "\xB5m");
    EXPECT_THAT(reader.GetChannelNames(), ElementsAre("Channel 1: dye0", "Channel 2: dye1", "Channel 3: dye2"));
    EXPECT_NEAR(reader.GetDataRangeUsage(), 0.498f, 0.001f);

    // The box starts one voxel left of the volume, hence the 0. Row (1, 1) lies at z = 2, so x = 0
    // holds 100 × 2 + 1000 = 1200.
    const Raster odd = reader.ReadBlockOfChannel({-1, 0, 1}, {3, 2, 2}, 0, 1, 0);
    EXPECT_THAT(std::span(odd.Row<uint16_t>(1, 1), 3), ElementsAre(0, 1200, 1202));
    // The order of the list is kept: channel 2 comes first, with 2 × 3 + 2000 = 2006.
    reader.SetIncludedChannels({2, 0});
    EXPECT_EQ(reader.ReadBlock({3, 0, 0}, {1, 1, 1}, 0).Row<glm::u16vec2>(0)[0], glm::u16vec2(2006, 6));
    // The coarse level holds 7 here, so these zeros are not read from it.
    EXPECT_EQ(reader.ReadBlock({3, 0, 0}, {1, 1, 1}, 1).Row<glm::u16vec2>(0)[0], glm::u16vec2(0));
    EXPECT_FALSE(reader.ReadBlock({0, 0, 0}, {1, 1, 1}, 0, 2).Valid());
}

TEST_F(ImarisTest, AnnotationsCountFromTheCornerAndFilamentsStayApart)
{
    HDF5Reader reader;
    reader.OpenFile(m_path.string());
    // The stored point (0, 0, 5) less the minimum corner (-10, 0, 5) gives (10, 0, 0).
    EXPECT_THAT(reader.GetCounts(), ElementsAre(ElementsAre(glm::vec3(10, 0, 0))));

    const SWCP::Graph graph = reader.GetSWCGraph();
    ASSERT_EQ(graph.vertices.size(), 4u);
    ASSERT_EQ(graph.edges.size(), 2u);
    const SWCP::Vertex& last = graph.vertices[3];
    EXPECT_EQ(std::tuple(last.id, last.x, last.z, last.radius), std::tuple(3, 11.0, 3.0, 3.0f));
    // Vertices are renumbered across filaments: 0 and 1 of the second graph become 2 and 3.
    EXPECT_EQ(std::pair(graph.edges[1].idParent, graph.edges[1].idChild), std::pair(int64_t{2}, int64_t{3}));
}

TEST_F(ImarisTest, ABlockComesFromTheCoarsestLevelThatIsFineEnough)
{
    const auto imaris = std::make_shared<ImarisProject>();
    ASSERT_TRUE(imaris->Open(m_path, 400));
    Project project(imaris);
    ASSERT_EQ(project.GetGeometry(), (Geometry{{16, 8, 4}, 1}));
    const auto voxel = [&](int node, int x, int z) {
        return project.GetBlockSynchronous(0, node, {}, true).Row<glm::u16vec3>(2, z)[x];
    };

    // Node 6 is child 5, binary 101, with its origin at (16, 0, 4). So x is 30 and z is 4: 2 × 30
    // + 100 × 4 = 460.
    EXPECT_EQ(voxel(6, 14, 0), glm::u16vec3(460, 1460, 2460));
    EXPECT_EQ(voxel(6, 15, 0), glm::u16vec3(0)) << "The dataset's padding is not part of the volume";
    // The mean of 27 and 37. Equal channels show that the fine level was not used.
    EXPECT_EQ(voxel(0, 14, 1), glm::u16vec3(32)) << "Planes 2 and 3 of the coarse level";
    // Averaging in the padded plane 5, which holds 57, would give 52.
    EXPECT_EQ(voxel(0, 14, 2), glm::u16vec3(47)) << "Its last plane, alone";
}

TEST_F(ImarisTest, TheFileOpensAsAReadOnlyProjectWithADatabaseBesideIt)
{
    const std::string original = Load(m_path);
    {
        Project project = OpenProject(m_folder);
        ASSERT_EQ(project.GetStatus(), PS_VALID);
        EXPECT_EQ(project.GetVoxelUnit(), "μm");
        EXPECT_FALSE(project.AddBlock(project.GetBlockSynchronous(0, 0, {}, false), 0, 0, {}, false) || Sign(m_path));
        project.AddExperiment("other");
        project.SetExperiment("other");
        EXPECT_EQ(project.GetCurrentExperiment(), "default");
        project.SetVoxelSize({3, 3, 3});
    }
    // The project above is closed by its scope first. The new voxel size must come back although
    // the file itself keeps its bytes.
    EXPECT_EQ(OpenProject(m_path).GetVoxelSize(), glm::vec3(3));
    EXPECT_EQ(Load(m_path), original);

    Save(m_folder / "cut.ims", original.substr(0, original.size() / 2));
    EXPECT_EQ(OpenProject(m_folder / "cut.ims").GetStatus(), PS_INVALID);
    EXPECT_FALSE(fs::exists(m_folder / "cut.qzm"));
}

TEST_F(ImarisTest, AMinimalFileStatesItsSizeOnlyWithItsData)
{
    {
        // Truncates the fixture's file, so nothing of DataSetInfo remains and the voxel size falls
        // back to 1.
        ImarisWriter file(m_path);
        const std::string channel = "DataSet/ResolutionLevel 0/TimePoint 0/Channel 0";
        file.Describe(channel, {{"ImageSizeX", "3"}, {"ImageSizeY", "1"}, {"ImageSizeZ", "1"}});
        file.Store(channel + "/Data", H5T_STD_U8LE, {1, 1, 4}, {1, 2, 3, 4});
    }
    Project project = OpenProject(m_path);
    ASSERT_EQ(project.GetStatus(), PS_VALID);
    const Raster root = project.GetBlockSynchronous(0, 0, {}, false);
    EXPECT_THAT(std::span(root.Row<uint8_t>(0), 4), ElementsAre(1, 2, 3, 0));
    EXPECT_EQ(project.GetVoxelSize(), glm::vec3(1));
}

using MouselightTest = ProjectFixture;

TEST_F(MouselightTest, NodesAreStacksInNestedFolders)
{
    const auto plane = [](int node) { return MakeBlock(0, node).Crop({0, 0, 0}, {7, 6, 1}); };
    WriteTiffFile(plane(0), 1, (m_folder / "default.0.tif").string(), false);
    // Folder digits count from 1 and lead to node 8 × parent + digit: 2 is node 2, and 2/3 is 8 ×
    // 2 + 3 = 19.
    WriteTiffFile(plane(19), 1, (m_folder / "2/3/default.0.tif").string(), false);
    Save(m_folder / "tree.json", R"({"levels": 3, "block_filename": "default.0.tif", "voxelsize_used_um": [1, 1, 2],
                                     "origin_um": [100, 100, 100], "swc_offset_um": [1, 2, 3]})");

    Project project = OpenProject(m_folder / "tree.json");
    ASSERT_EQ(project.GetStatus(), PS_VALID) << project.GetLastError();
    EXPECT_TRUE(Same(project.GetBlockSynchronous(0, 19, {}, false), plane(19)));
    EXPECT_FALSE(project.DoesBlockExist(0, 2));
    // A node without a stack still reads as a blank block of the usual size and format.
    EXPECT_TRUE(Same(project.GetBlockSynchronous(0, 2, {}, false), Raster::ConstructEmpty(Raster::R16, {7, 6, 1})));
    // The offset less the origin and half the volume. Three levels make it 28 × 24 × 4 voxels, or
    // 28 × 24 × 8 in units, so x is 1 - 100 - 14 = -113.
    EXPECT_EQ(project.GetSWCTransform()[3], glm::vec4(-113, -110, -101, 1));

    // The third text names a stack that exists, by way of folder 2, and is refused all the same.
    for (const char* text : {"{", R"({"levels": "x"})", R"({"levels": 1, "block_filename": "2/../default.0.tif"})"})
    {
        Save(m_folder / "bad.json", text);
        EXPECT_EQ(OpenProject(m_folder / "bad.json").GetStatus(), PS_INVALID) << text;
    }
    // The nested arrays are well-formed JSON, but deep enough to exhaust the stack of a recursive
    // parser. The other text breaks off inside a key.
    for (const std::string& text : {std::string(100'000, '[') + std::string(100'000, ']'), std::string(R"({"lev)")})
    {
        Save(m_folder / "bad.json", text);
        const Project project = OpenProject(m_folder / "bad.json");
        EXPECT_EQ(project.GetStatus(), PS_INVALID);
        EXPECT_THAT(project.GetLastError(), testing::HasSubstr("neither a project nor a MouseLight description"));
    }
}
} // namespace
