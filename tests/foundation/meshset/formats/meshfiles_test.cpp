/*
 * Takes mesh files through their whole path: loading into vertex attributes and a stack of
 * material images, import into a project database, export, and unpacking of stored records.
 * Helpers build images and a binary glTF file in memory, so a test can change one detail and see
 * how the loader reacts. The fixture opens a store and a transfer on the same in-memory database,
 * so what the transfer imports can be checked through the store. Several tests also check that a
 * failure leaves earlier meshes and files as they were.
 */
#include "foundation/meshset/formats/meshfiles.h"

#include "foundation/meshset/formats/materialimages.h"
#include "foundation/meshset/formats/meshtransfer.h"
#include "foundation/meshset/records/meshrecords.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "projectfileio/projectfixture.h"
#include "support/data/testmeshes.h"
#include "zrframework/zrlog.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <STEPControl_Writer.hxx>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <boost/algorithm/string/replace.hpp>

using namespace MeshFiles;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;

namespace
{
constexpr const char* k_triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Copies the values as they lie in memory, so T has to be a plain type and the byte order is that
// of the machine.
template <class T>
std::string Bytes(const std::vector<T>& values)
{
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

// The pixel is given as raw bytes and must be as long as one pixel of the type, for example two
// bytes for R16.
Raster Flat(Raster::DataType type, glm::ivec2 size, const std::vector<uint8_t>& pixel)
{
    Raster image = Raster::ConstructEmpty(type, {size, 1});
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            std::ranges::copy(pixel, image.GetScanLinePtr(y, 0) + x * pixel.size());
    return image;
}

// Reads three bytes, so the raster needs at least three bytes per pixel.
glm::ivec3 FirstPixel(const Raster& layers, int layer)
{
    const uint8_t* pixel = layers.GetScanLinePtr(0, layer);
    return {pixel[0], pixel[1], pixel[2]};
}

std::string FlatPNG(glm::u8vec3 color)
{
    return Bytes(EncodePNG(Flat(Raster::RGB8, {3, 2}, {color.r, color.g, color.b})));
}

/// Two meshes of one triangle, with interleaved attributes, whose textures name the images in reverse order.
std::string MakeGLB(const std::string& from = "", const std::string& to = "")
{
    const std::string red = FlatPNG({255, 0, 0}), blue = FlatPNG({0, 0, 255});
    // Each vertex has five floats, a position and a texture coordinate, which gives the stride of
    // 20 and 60 bytes in all. Four 16-bit values follow, so the images begin at byte 68. The 9
    // lies outside the three indices in use and is read only if their accessor is shifted.
    std::string data =
        Bytes<float>({0, 0, 0, .25f, .25f, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}) + Bytes<uint16_t>({0, 1, 2, 9});
    std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" +
                       std::to_string(data.size() + red.size() + blue.size()) + R"(}],
        "bufferViews":[{"buffer":0,"byteLength":60,"byteStride":20},{"buffer":0,"byteOffset":60,"byteLength":8},
            {"buffer":0,"byteOffset":68,"byteLength":)" +
                       std::to_string(red.size()) + R"(},
            {"buffer":0,"byteOffset":)" +
                       std::to_string(68 + red.size()) + R"(,"byteLength":)" + std::to_string(blue.size()) + R"(}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
            {"bufferView":0,"byteOffset":12,"componentType":5126,"count":3,"type":"VEC2"},
            {"bufferView":1,"byteOffset":0,"componentType":5123,"count":3,"type":"SCALAR"}],
        "images":[{"bufferView":2,"mimeType":"image/png"},{"bufferView":3,"mimeType":"image/png"}],
        "textures":[{"source":1},{"source":0}],
        "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}},
            {"pbrMetallicRoughness":{"baseColorTexture":{"index":1}}}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]},
            {"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":1}]}]})";
    // Runs before the sizes in the header are worked out, so a replacement may change the length
    // of the JSON. With the default arguments the text stays as it is.
    boost::replace_first(json, from, to);
    data += red + blue;
    // Each chunk is padded to a multiple of four bytes, 501 becoming 504: the JSON with spaces,
    // the binary data with zeros.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    data.resize((data.size() + 3) / 4 * 4);
    // 28 is the file header of 12 bytes plus 8 bytes of length and type for each of the two
    // chunks.
    return "glTF" + Bytes<uint32_t>({2, uint32_t(28 + json.size() + data.size()), uint32_t(json.size())}) + "JSON" +
           json + Bytes<uint32_t>({uint32_t(data.size()), 0x004E4942}) + data;
}

class MeshFile : public ProjectFixture
{
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        Save(m_folder / name, bytes);
        return (m_folder / name).string();
    }

    // Has to be declared first, because the two members below are constructed from it.
    ProjectIO::DBAccessor m_database = ProjectIO::DBAccessor::CreateInMemory();
    MeshStore m_store{m_database};
    MeshTransfer m_transfer{m_database};
};
} // namespace

TEST_F(MeshFile, OBJShapesKeepTheirColoursAndMaterials)
{
    Write("blue.png", FlatPNG({0, 0, 255}));
    // No lost.png is written, so the load has to get by without it.
    Write("m.mtl", "newmtl lost\nmap_Kd lost.png\nnewmtl blue\nmap_Kd blue.png\n");
    const Model model = LoadOBJ(Write("m.obj", "mtllib m.mtl\nv 0 0 0 1 0.5 0\nv 1 0 0 1 0.5 0\nv 0 1 0 1 0.5 0\n"
                                               "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvt 0.25 0.5\n"
                                               "o bare\nf 1/1 2/1 3/1\no quad\nusemtl blue\nf 4/1 5/1 6/1 7/1\n"));
    const MeshAttributes& mesh = model.attributes;
    // The triangle gives 3 indices and the quad, cut into two triangles, gives 6.
    ASSERT_EQ(mesh.indices.size(), 9u);
    // The quad's vertices come after the three of the triangle, so its indices have to start at 3.
    EXPECT_EQ(std::ranges::min(std::span(mesh.indices).subspan(3)), 3u);
    EXPECT_THAT(mesh.tags, ElementsAre(0, 0, 0, 1, 1, 1, 1));
    // 0.5 becomes 127, as 127.5 is cut and not rounded. Vertices without a colour come out white.
    EXPECT_EQ(mesh.colors.front(), glm::u8vec3(255, 127, 0));
    EXPECT_EQ(mesh.colors.back(), glm::u8vec3(255));
    EXPECT_EQ(mesh.uvs, std::vector(7, glm::vec2(0.25f, 0.5f)));
    // The 3 x 2 image is widened to 4. The material without a file still takes up layer 0, in
    // black, so blue is layer 1, as the tags of the quad say.
    ASSERT_EQ(model.materials.GetSize(), glm::ivec3(4, 2, 2));
    EXPECT_EQ(FirstPixel(model.materials, 0), glm::ivec3(0));
    EXPECT_EQ(FirstPixel(model.materials, 1), glm::ivec3(0, 0, 255));
}

TEST_F(MeshFile, GLBVerticesNameTheImageOfTheirTexture)
{
    // The text opens with an escaped quote. A scan that took it for the end of the text would go
    // on to count 5000 nested brackets.
    const std::string brackets = R"("\")" + std::string(5'000, '[') + '"';
    EXPECT_NO_THROW(LoadGLB(Write("text.glb", MakeGLB(R"("2.0")", R"("2.0","extras":)" + brackets))))
        << "brackets in a text do not nest";
    const Model model = LoadGLB(Write("m.glb", MakeGLB()));
    // The indices of the second mesh are moved up by the three vertices of the first.
    EXPECT_THAT(model.attributes.indices, ElementsAre(0, 1, 2, 3, 4, 5));
    // The first mesh goes through material 0 and texture 0 to image 1, the second one to image 0.
    EXPECT_THAT(model.attributes.tags, ElementsAre(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(model.attributes.positions[2], glm::vec3(0, 1, 0));
    // The vertical coordinate is flipped: 0.25 in the file becomes 1 - 0.25.
    EXPECT_EQ(model.attributes.uvs[0], glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(FirstPixel(model.materials, 1), glm::ivec3(0, 0, 255));
}

TEST_F(MeshFile, FBXPartsAreJoined)
{
    // Owns the scene, so it must live until the export is done.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(Write("m.obj", std::string(k_triangle) + "o b\nv 0 0 5\nf 1 2 4\n"), 0);
    ASSERT_EQ(Assimp::Exporter().Export(scene, "fbxa", (m_folder / "m.fbx").string()), AI_SUCCESS);

    const MeshAttributes mesh = LoadFBX((m_folder / "m.fbx").string()).attributes;
    ASSERT_THAT(mesh.indices, ElementsAre(0, 1, 2, 3, 4, 5));
    // The last corner of the second part, which shows that its vertices were appended after those
    // of the first.
    EXPECT_EQ(mesh.positions[5], glm::vec3(0, 0, 5));
}

TEST_F(MeshFile, STEPRootsAreEachAddedOnceAndFaceOutwards)
{
    STEPControl_Writer writer;
    writer.Transfer(BRepPrimAPI_MakeBox(gp_Pnt(50, 0, 0), 10, 20, 30).Shape(), STEPControl_AsIs);
    writer.Transfer(BRepPrimAPI_MakeCylinder(5, 20).Shape(), STEPControl_AsIs);
    writer.Write((m_folder / "m.stp").c_str());

    const std::vector<glm::vec3> corners = LoadSTEP((m_folder / "m.stp").string()).attributes.positions;
    double volume = 0;
    // Each triangle spans a tetrahedron with the origin, whose signed volume is a · (b × c) / 6.
    // The sum is the enclosed volume only if the faces point outwards: a reversed face subtracts,
    // and a root added twice counts twice.
    for (size_t i = 0; i < corners.size(); i += 3)
        volume += glm::dot(corners[i], glm::cross(corners[i + 1], corners[i + 2])) / 6;
    const double cylinder = std::numbers::pi * 5 * 5 * 20;
    // The box gives 6000 and the cylinder about 1571. The margin of 2 % of the cylinder, about 31,
    // allows for its curved side being made of flat triangles.
    EXPECT_NEAR(volume, 10 * 20 * 30 + cylinder, 0.02 * cylinder);
}

TEST_F(MeshFile, ImagesOfAnyTypeBecomeLayersOfTheFirst)
{
    const Raster layers =
        CombineMaterialImages({Flat(Raster::RGBA8, {5, 2}, {1, 2, 3, 4}), Flat(Raster::R16, {2, 7}, {0, 9}),
                               Flat(Raster::RGB8, {1, 1}, {5, 6, 7})});
    // The largest width, 5, is raised to 8 and the largest height is 7, with one layer for each
    // image.
    ASSERT_EQ(layers.GetSize(), glm::ivec3(8, 7, 3));
    // Of the 16-bit value the high byte, 9, is kept and repeated in all three channels.
    EXPECT_EQ(FirstPixel(layers, 1), glm::ivec3(9));
    EXPECT_EQ(FirstPixel(layers, 2), glm::ivec3(5, 6, 7));
    // Byte 31 is the alpha of the eighth and last pixel in the row, which has to be opaque
    // although the source had no alpha.
    EXPECT_EQ(layers.GetScanLinePtr(6, 2)[31], 255);
}

TEST_F(MeshFile, DamagedFilesAreSkippedAndReplaceNothing)
{
    const std::string corners = Bytes<float>({8, 0, 0, 0, 8, 0, 0, 0, 8});
    // Stored before the file is overwritten below under the same name, so that the failed import
    // has something it could replace.
    ASSERT_TRUE(m_transfer.ImportMeshes({Write("kept.OBJ", k_triangle)}));
    // The OBJ files name corners or texture coordinates that do not exist, or have no content. The
    // ng files claim 2^30 corners, use index 3 of three corners, or end one index early. In the
    // GLB files a fourth vertex runs past its 60-byte view, shifted indices read 1, 2, 9, accessor
    // 7 of three is named, the data stops after 300 bytes, or arrays nest 100,000 deep. The others
    // have the wrong content, an extension that is not accepted, or no file.
    const std::vector<std::string> damaged = {
        Write("kept.OBJ", "v 0 0 0\nv 1 0 0\nf 1 2 3\n"),
        Write("uv.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2/4 3/4\n"),
        Write("before.obj", "v 0 0 0\nf -1 -2 -3\n"),
        Write("empty.obj", ""),
        Write("count.ng", Bytes<int>({1 << 30}) + corners),
        Write("index.ng", Bytes<int>({3}) + corners + Bytes<int>({0, 1, 3})),
        Write("short.ng", Bytes<int>({3}) + corners + Bytes<int>({0, 1})),
        Write("range.glb", MakeGLB(R"("count":3,"type":"VEC3")", R"("count":4,"type":"VEC3")")),
        Write("index.glb", MakeGLB(R"("byteOffset":0,)", R"("byteOffset":2,)")),
        Write("accessor.glb", MakeGLB(R"("POSITION":0)", R"("POSITION":7)")),
        Write("cut.glb", MakeGLB().substr(0, 300)),
        Write("deep.glb", MakeGLB(R"("version":"2.0")", R"("version":"2.0","extras":)" + std::string(100'000, '[') +
                                                            std::string(100'000, ']'))),
        Write("text.fbx", "not a model"),
        Write("text.step", "not a model"),
        Write("other.gltf", k_triangle),
        (m_folder / "missing.fbx").string(),
        Write("notes.txt", k_triangle),
    };
    // Static, because a lambda that converts to a plain function pointer cannot capture a local
    // variable.
    static std::string log;
    const auto sink = std::exchange(LoggingFunc, [](const char* format, va_list arguments) {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, arguments);
        log += text;
    });
    for (const std::string& file : damaged)
    {
        // Emptied for each file, so a message about an earlier one cannot satisfy the checks.
        log.clear();
        EXPECT_FALSE(m_transfer.ImportMeshes({file})) << file;
        EXPECT_THAT(log, HasSubstr("W: ")) << file;
        EXPECT_THAT(log, HasSubstr(file + " was not imported")) << file;
    }
    LoggingFunc = sink;

    // The good files of a list are imported all the same.
    std::vector<std::string> list = damaged;
    list.push_back(Write("last.ng", Bytes<int>({3}) + corners + Bytes<int>({0, 1, 2})));
    // One failure makes the result false, even though the last file is imported.
    EXPECT_FALSE(m_transfer.ImportMeshes(list));
    EXPECT_THAT(m_store.ListMeshes(), ElementsAre(Key("kept.OBJ"), Key("last.ng")));
    // Three vertices and one triangle, as in the first kept.OBJ, so the damaged one did not
    // replace it.
    EXPECT_EQ(m_store.GetSizes("kept.OBJ"), glm::ivec2(3, 1));
    // Files that failed count as processed too.
    EXPECT_EQ(m_transfer.GetIOItemizedProgress(), std::pair(int(list.size()), int(list.size())));
}

TEST_F(MeshFile, AFailedOrCancelledExportLeavesTheTarget)
{
    m_transfer.ImportMeshes({Write("a.obj", k_triangle)});
    const std::string target = Write("out.obj", "precious");

    EXPECT_FALSE(m_transfer.ExportMeshes({"absent"}, {target}));
    // Progress reaches 100 even when the export fails, so a caller waiting for it does not hang.
    EXPECT_EQ(m_transfer.GetIOProgress(), 100);
    EXPECT_FALSE(m_transfer.ExportMeshes({"a.obj"}, {(m_folder / "nowhere" / "out.obj").string()}));
    // The request is made before the export begins and still stops it. It is used up by that
    // export, since the one further below succeeds.
    m_transfer.CancelIO();
    EXPECT_FALSE(m_transfer.ExportMeshes({"a.obj"}, {target}));
    EXPECT_EQ(Load(target), "precious");

    // The extension given is replaced by obj, so this writes to the target, which is only now
    // overwritten.
    EXPECT_TRUE(m_transfer.ExportMeshes({"a.obj"}, {(m_folder / "out.txt").string()}));
    EXPECT_THAT(Load(target), testing::EndsWith("v 0.000000 1.000000 0.000000\nf 1 2 3\n"));
}

TEST_F(MeshFile, AProjectImportsInTheBackgroundIntoTheExperimentNamed)
{
    ProjectIO::Project project = Convert();
    const std::string first = project.GetCurrentExperiment();
    project.AddExperiment("second");
    // The paths come in one string, here separated by a carriage return and line feed.
    ASSERT_TRUE(project.ImportMeshOBJs("second", Write("a.obj", k_triangle) + "\r\n" + Write("b.obj", k_triangle)));
    // Switches the current experiment after the import was started; the meshes must still go to
    // the one named in the call.
    project.SetExperiment(first);
    // The import runs on another thread, so its results are looked at only once it reports 100.
    while (project.GetMeshIOPercentage() < 100)
        std::this_thread::yield();

    EXPECT_TRUE(project.GetMeshNamesAndSizes(first).empty());
    ASSERT_TRUE(project.RandomizeMeshColors("second"));
    const std::map<std::string, int> colors = project.GetMeshColors("second");
    ASSERT_THAT(colors, ElementsAre(Key("a.obj"), Key("b.obj")));
    EXPECT_NE(colors.at("a.obj"), colors.at("b.obj"));
}

TEST(MeshRecords, ThatContradictThemselvesAreRefused)
{
    const MeshGeometry geometry = MeshGeometry::FromAttributes(TestMeshes::Ball(glm::vec3(0), 1));
    MeshGeometry wild = geometry;
    // The vertex count is one more than the highest valid index.
    wild.indices16.back() = uint16_t(wild.GetVertexCount());
    // All but the last contradict the record's own fields or shorten its data. The last one packs
    // a geometry whose sizes agree but whose final index is out of range, so the indices
    // themselves have to be checked.
    const std::function<void(MeshRecord&)> damages[] = {
        [](MeshRecord& r) { r.stride = 0; },
        [](MeshRecord& r) { r.indexSize = 3; },
        [](MeshRecord& r) { r.vertexBytes += 16; },
        [](MeshRecord& r) { r.vertexBytes -= 16; },
        [](MeshRecord& r) { r.indexBytes = -6; },
        [](MeshRecord& r) { r.indexBytes = 0x7FFFFFF0; },
        [](MeshRecord& r) { r.vertexBlock.pop_back(); },
        [&](MeshRecord& r) { r = MeshRecord::Pack(wild); },
    };
    for (const auto& damage : damages)
    {
        // A fresh record each time, so that each damage is tested alone.
        MeshRecord record = MeshRecord::Pack(geometry);
        damage(record);
        EXPECT_THROW(record.Unpack(), std::runtime_error) << &damage - damages;
    }

    for (const int side : {1, 64}) // Stored raw, and compressed.
    {
        MaterialRecord record = MaterialRecord::Pack(Flat(Raster::RGB8, glm::ivec2(side), {1, 2, 3}));
        EXPECT_EQ(FirstPixel(record.Unpack(), 0), glm::ivec3(1, 2, 3));
        // One missing byte has to be noticed in both forms of storage.
        record.payload.pop_back();
        EXPECT_THROW(record.Unpack(), std::runtime_error);
    }
}

TEST(MeshGeometry, NarrowsItsIndicesWhenEnoughIsErased)
{
    // 256 x 256 cells have 257 x 257 = 66049 vertices, more than 16-bit indices can address.
    MeshAttributes wall = TestMeshes::Wall(glm::vec3(0), 256, 256);
    wall.tags.assign(wall.positions.size(), 0);
    // Marks the first three rows of 257 vertices as painted.
    std::fill_n(wall.tags.begin(), 3 * 257, VertexLayout::k_paintedBit);
    MeshGeometry geometry = MeshGeometry::FromAttributes(wall);
    ASSERT_TRUE(geometry.indices16.empty());

    EXPECT_EQ(geometry.RemovePaintedVertices(), 3 * 257);
    // 254 rows with 65278 vertices remain, few enough for 16 bits. They span 253 rows of 256
    // cells, each cell with two triangles or 6 indices.
    EXPECT_EQ(geometry.indices16.size(), 6u * 256 * 253);
    EXPECT_TRUE(geometry.indices32.empty());
    // The box has to shrink with the mesh, so it now starts at 3, where the first remaining row
    // lies.
    EXPECT_EQ(geometry.box, (MeshBox{{0, 0, 3}, {256, 0, 256}}));
}
