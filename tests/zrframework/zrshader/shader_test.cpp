/*
 * Checks how shader text is prepared and how built programs are shared and fed. The first two
 * tests work on strings alone: defines are placed into a source, and includes are expanded through
 * a reader callback. The others use the GLTest fixture, building programs and reading a drawn
 * picture back. The program cache and the material manager are reached through GetInstance(), so
 * what one test puts there is not local to it.
 */
#include "support/graphics/gltest.h"
#include "zrframework/zrmaterials/zrmaterialmanager.h"
#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrshader/zrshadersource.h"

#include <pugixml.hpp>

namespace
{
using Programs = GLTest;

constexpr const char* k_vertex = "#version 330\nin vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0, 1); }";

TEST(ShaderSource, DefinesFollowTheVersionDirective)
{
    const std::array<const char*, 3> cases[] = {
        {"A;B=1", "#version 330 core\nx", "#version 330 core\n#define A\n#define B 1\n#line 2\nx"},
        {" A = b_2; ", "/* a */ // b\n# version 450\r\nx", "/* a */ // b\n# version 450\r\n#define A b_2\n#line 1\nx"},
        {"A1;B", "x", "#define A\n#line 1\nx"},
        {"A;1", "x", "x"},
        {"", "#version 330\nx", "#version 330\nx"}};
    for (const auto& [defines, source, expected] : cases)
        EXPECT_EQ(ZR::InsertDefines(defines, source).text, expected);
}

TEST(ShaderSource, AFileIsIncludedOnceEvenByItself)
{
    // Each file read this way includes itself before its own name. The inner include becomes an
    // empty line, which is why a blank line precedes the a in the result.
    const auto read = [](const std::string& name) { return "#include \"" + name + "\"\n" + name; };
    EXPECT_EQ(ZR::ExpandIncludes("1\n #include \"a\"\n2", read), "1\n\na\n2");
}

TEST_F(Programs, TheCacheKeepsFailuresAndRebuildsInANewContext)
{
    ZR::ShaderManager& cache = *ZR::ShaderManager::GetInstance();
    ZR::Program* sky = cache.GetProgram("skybox.fs", "skybox.vs");
    EXPECT_TRUE(sky->IsLinked());
    // The same two shader names under another first argument give a separate program.
    EXPECT_NE(cache.GetProgram("A", "skybox.fs", "skybox.vs", ""), sky);
    EXPECT_FALSE(cache.GetProgram("absent.fs", "skybox.vs")->IsLinked());
    EXPECT_FALSE(ZR::Program().Build("", k_vertex, "#version 330\nnonsense"));

    // The Program object outlives the context, so pointers held elsewhere stay valid. Its OpenGL
    // name changes, so it has to be read again after the next GetProgram().
    const uint32_t oldName = sky->GetProgramID();
    ZR::ForgetGLContext();
    EXPECT_EQ(cache.GetProgram("skybox.fs", "skybox.vs"), sky);
    EXPECT_NE(sky->GetProgramID(), oldName);
}

TEST_F(Programs, AGlobalReachesEachProgramAtItsOwnLocation)
{
    pugi::xml_document description;
    description.load_string(R"(<m><parameter name="u_shared" type="mat4" value="1 2 3 4 5 6" global="true"/></m>)");
    ZR::Mesh2D quad;
    quad.Upload({0, 0}, {1, 1});

    ZR::Program programs[2];
    std::vector<ZR::MaterialInstancePtr> instances;
    for (ZR::Program& program : programs)
    {
        // PLACE puts u_shared at location 3 in the first program and 7 in the second, so a
        // location remembered from one would miss in the other.
        ASSERT_TRUE(program.Build(instances.empty() ? "PLACE=3" : "PLACE=7", k_vertex, R"(#version 450
            layout(location = PLACE) uniform vec2 u_shared; uniform float u_own[1]; out vec4 color;
            void main() { color = vec4(u_shared, u_own[0], 1); })"));
        const ZR::MaterialPtr material = ZR::MaterialManager::GetInstance()->CreateMaterial("m", &program);
        material->ReadParameters(description.first_child());
        instances.push_back(material->CreateInstance("i"));
    }
    // Set through the first instance only, yet expected in both pictures: 0.2 of 255 gives the
    // green of 51. u_own is not global, so blue is 255 in the first picture and 0 in the second.
    instances[0]->Set("u_shared", glm::vec2(1.0f, 0.2f));
    instances[0]->Set("u_own", 1.0f);

    for (int i = 0; i < 2; ++i)
    {
        instances[i]->Bind();
        quad.Draw(&programs[i]);
        EXPECT_TRUE(IsNear(ReadPicture().Center(), {255, 51, i == 0 ? 255 : 0, 255}));
    }
}
} // namespace
