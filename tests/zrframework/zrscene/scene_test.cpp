/*
 * Renders generated models, compares the pixels with worked-out values, and checks how the loader
 * treats damaged files, node names and transforms. A script writes the models into the working
 * directory once per suite; every test then gets its own factory, loader, renderer and picture.
 * Most tests pass through Load, which parses and uploads, and then Draw, which clears, renders and
 * reads back. Tests that alter mesh data before upload, or expect loading to fail, call the loader
 * directly.
 */
#include "configsettings/configmanager.h"
#include "materialmanager/materialfactory.h"
#include "support/graphics/gltest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrscene/postprocessfilters.h"
#include "zrframework/zrscene/zrsceneloader.h"
#include "zrframework/zrscene/zrscenerenderer.h"
#include "zrframework/zrserialisation.h"

namespace
{
class Scene : public GLTest
{
protected:
    static void SetUpTestSuite()
    {
        // The shell expands TEVORAN_SOURCE_DIR, so the environment must define it. If the script
        // fails, the assertion returns before the search path is added.
        ASSERT_EQ(std::system(R"(/usr/bin/python3 "$TEVORAN_SOURCE_DIR/tests/zrframework/zrscene/make_models.py")"), 0);
        ZR::FileSystem::AddResourcesSearchPath(fs::current_path());
    }

    Scene()
    {
        m_factory.LoadMaterialList();
        m_loader.SetMaterialFactory(&m_factory);
        BeginPicture({256, 256}, {0, 0, 0, 1}, true);
    }

    std::unique_ptr<ZR::SceneNode> Load(const std::string& path)
    {
        auto root = m_loader.Load(path);
        root->UploadMeshes(true);
        return root;
    }

    /// A panel at the origin fills the middle half of the picture.
    Picture Draw(ZR::SceneNode* node)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // At distance 1 a 90 degree view spans -1 to 1, so one unit is 128 pixels and x = 0.6
        // lands near column 205.
        const ZR::Camera camera = MakeCamera({0, -1, 0}, {0, 0, 0}, 90);
        m_renderer.AddNode(node).Render(&camera);
        return ReadPicture();
    }

    // Declared before m_loader so that it is destroyed after the loader that was given its
    // address.
    MaterialFactory m_factory;
    ZR::SceneLoader m_loader;
    ZR::SceneRenderer m_renderer;
};

int CountGreys(const Picture& picture)
{
    // Fully dark and fully bright pixels are left out, so on a white shape over black this counts
    // only blended edge pixels.
    return picture.Count([](glm::ivec4 pixel) { return pixel.r > 20 && pixel.r < 235; });
}

TEST_F(Scene, TexturesStandUprightAndTakeTheirLightMap)
{
    const auto root = Load("panels.bdae");
    glEnable(GL_CULL_FACE);
    for (const auto& [name, level] : {std::pair("Unlit", 255), std::pair("Lightmapped", 128)})
    {
        const Picture picture = Draw(root->FindNode(name));
        // The panel covers pixels 64 to 191, so 96 and 160 are the middles of its quadrants, away
        // from any colour border.
        EXPECT_TRUE(IsNear(picture.At(96, 96), {level, 0, 0, 255})) << name;
        EXPECT_TRUE(IsNear(picture.At(160, 96), {0, level, 0, 255})) << name;
        EXPECT_TRUE(IsNear(picture.At(96, 160), {0, 0, level, 255})) << name;
        EXPECT_EQ(picture.CountLit(), 128 * 128) << name;
    }
}

TEST_F(Scene, InstancesKeepTheirDataWhileOtherMeshesAreDrawn)
{
    const auto root = Load("panels.bdae");
    ZR::SceneNode* node = root->FindNode("Plain");
    root->FindNode("Lightmapped")->m_visible = false;
    // Unlit stays visible in the tree but sits 9 units up, far outside the view, so it cannot
    // colour the sampled pixels.
    root->FindNode("Unlit")->SetLocalMatrix(glm::translate(glm::mat4(1), {0, 0, 9}));
    node->m_localMatrices = {glm::translate(glm::mat4(1), {-0.6f, 0, 0}), glm::translate(glm::mat4(1), {0.6f, 0, 0})};
    const glm::vec4 colors[] = {{1, 0, 0, 1}, {0, 0, 1, 1}};

    node->m_proxies[0].SetFullyLit(true);
    ZR::IMesh& mesh = *node->m_proxies[0].m_mesh;
    mesh.SetInstanceCount(2);
    mesh.SetInstanceMatrices(node->m_localMatrices.data());
    mesh.SetInstanceColors(colors);
    mesh.UploadInstanceMatrices();
    mesh.UploadInstanceColors();

    const Picture picture = Draw(root.get());
    EXPECT_TRUE(IsNear(picture.At(50, 128), {255, 0, 0, 255}));
    EXPECT_TRUE(IsNear(picture.At(205, 128), {0, 0, 255, 255}));
    // One-unit panels centred at -0.6 and 0.6 end at -0.1 and 0.1, which leaves a dark gap in the
    // middle.
    EXPECT_TRUE(IsNear(picture.Center(), {0, 0, 0, 255}));
}

TEST_F(Scene, LitModelsShowBeforeEverySky)
{
    const auto root = Load("gallery.bdae");
    m_renderer.LoadSkybox(true, ZR::SceneRenderer::k_noSkybox);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    for (int sky = 0; sky < 3; ++sky)
    {
        BeginPicture({900, 500}, {1, 0, 1, 1}, true);
        const ZR::Camera camera = MakeCamera({0, -2.5f, 0.4f}, {0, 0, 0.3f});
        m_renderer.DrawSkybox(&camera, sky);
        m_renderer.AddNode(root.get()).Render(&camera);

        const Picture picture = ReadPicture();
        picture.Save("sky" + std::to_string(sky));
        // Magenta is the clear colour, so a single remaining pixel of it means the sky left a
        // hole.
        EXPECT_EQ(picture.Count([](glm::ivec4 pixel) { return pixel == glm::ivec4(255, 0, 255, 255); }), 0);
        const glm::ivec4 ball = picture.At(280, 300);
        EXPECT_GT(ball.r, ball.b + 60);
    }

    ConfigManager::SetIntVariable("greenScreenColorARGB", 0x1180C040);
    // The variable is ARGB: 0x80, 0xC0 and 0x40 are the colour, and the 0x11 alpha is expected to
    // come out as 255.
    m_renderer.DrawSkybox(nullptr, ZR::SceneRenderer::k_greenScreen);
    EXPECT_TRUE(IsNear(ReadPicture().Center(), {0x80, 0xC0, 0x40, 255}, 0));
}

TEST_F(Scene, FxaaAndMultisamplingEachSoftenAnEdge)
{
    const auto root = Load("small.bdae");
    root->GetChild(0)->m_proxies[0].SetFullyLit(true);
    // The tilt of 0.3 radians about the viewing axis gives slanted edges, which show stair steps
    // when nothing smooths them.
    root->SetLocalMatrix(glm::rotate(glm::translate(glm::mat4(1), {0, 0, 0.2f}), 0.3f, {0, 1, 0}));
    const Picture jagged = Draw(root.get());
    ASSERT_EQ(CountGreys(jagged), 0);

    const auto copy = [](const ZR::FrameBuffer& from, const ZR::FrameBuffer& to) {
        from.BindForReading();
        to.BindForDrawing();
        // OpenGL accepts a depth blit only with GL_NEAREST, and a multisampled source needs
        // rectangles of equal size.
        glBlitFramebuffer(0, 0, 256, 256, 0, 0, 256, 256, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    };
    ZR::FrameBuffer other;
    other.Create(256, 256, true, true, true, true);
    copy(m_target, other);

    PostProcessFilters filters;
    filters.Init();
    ConfigManager::SetBoolVariable("FXAA", true);
    filters.UpdateFromConfig();
    filters.SetSize({256, 256});
    // The filter samples the copy in other while drawing to m_target, since a texture must not be
    // read and written in one pass.
    m_target.Bind();
    other.BindTexture(0);
    filters.Apply();
    const Picture filtered = ReadPicture();
    filtered.Save("fxaa");
    EXPECT_GT(CountGreys(filtered), 300);
    EXPECT_LT(filtered.CountDifferent(jagged), 1600);

    other.Recreate(true);
    other.Bind();
    Draw(root.get());
    // The blit resolves the samples into m_target, and the greys are counted there without the
    // filter running again.
    copy(other, m_target);
    EXPECT_GT(CountGreys(ReadPicture()), 300);
}

TEST_F(Scene, AMeshThatReachesOutsideItsVerticesIsNotDrawn)
{
    const std::function<void(ZR::Mesh&)> faults[] = {[](ZR::Mesh& mesh) { mesh.m_rawShortIndices.back() = 4; },
                                                     [](ZR::Mesh& mesh) { mesh.m_uvOffset = mesh.m_stride - 4; },
                                                     [](ZR::Mesh& mesh) { mesh.m_rawVertices.pop_back(); }};
    for (const auto& damage : faults)
    {
        // The Load helper would upload at once; here the damage has to come between parsing and
        // upload.
        const auto root = m_loader.Load("small.bdae");
        damage(static_cast<ZR::Mesh&>(*root->GetChild(0)->m_proxies[0].m_mesh));
        root->UploadMeshes(true);
        EXPECT_EQ(Draw(root.get()).CountLit(), 0);
    }
}

TEST_F(Scene, EveryTruncatedModelIsRefused)
{
    fs::copy_file("small.bdae", "cut.bdae");
    // The cast to int lets the loop end: an unsigned size would never drop below 0.
    for (auto size = int(fs::file_size("cut.bdae")) - 1; size >= 0; --size)
    {
        fs::resize_file("cut.bdae", size);
        EXPECT_THROW(m_loader.Load("cut.bdae"), std::runtime_error) << size;
    }
    EXPECT_EQ(m_loader.Load("absent.bdae")->GetChildCount(), 0);
}

TEST_F(Scene, NodesAreNamedPlacedAndMoved)
{
    std::string scene = R"(<C><library_visual_scenes><visual_scene id="s">
        <node name="a"><rotate>0 0 2 90</rotate><translate>+1 -2.5 3e1</translate><scale>2 2 2</scale>
            <node><translate>1 .5 7</translate><rotate>0 0 0 90</rotate></node></node>
        <node><translate>9 9 9</translate><matrix>1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1</matrix></node>
        </visual_scene></library_visual_scenes><scene><instance_visual_scene url="##s"/></scene></C>)";
    ZRSerialisation::Write(ZR::FileSystem::OpenFile("nodes.bdae", ZR::IFile::FILE_WRITE, ZR::Location::WorkingDir),
                           std::pair(std::array<int32_t, 4>{}, scene));

    const auto root = Load("nodes.bdae");
    ZR::SceneNode* leaf = root->FindNode("a-0");
    ASSERT_TRUE(leaf && root->FindNode("root-1"));
    // Parent scale 2 and a quarter turn about z carry the child's (1, 0, 0) to (0, 2, 0), giving
    // (1, -0.5, 30). The child's text "1 .5 7" thus counts only up to the 1.
    EXPECT_LT(glm::distance(leaf->GetWorldMatrix()[3], {1, -0.5f, 30, 1}), 1e-5f);

    root->FindNode("root-1")->AddChild(leaf);
    EXPECT_EQ(root->FindNode("a")->GetChild(0), nullptr);
    // The matrix replaces the node's translation of 9 9 9, so its (4, 5, 6) plus the leaf's (1, 0,
    // 0) gives (5, 5, 6).
    EXPECT_EQ(leaf->GetWorldMatrix()[3], glm::vec4(5, 5, 6, 1));
}
} // namespace
