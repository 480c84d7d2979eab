/*
 * Checks the render schemes: their shader variants, the options and sliders that choose and feed
 * them, and the ways their settings are stored, as a project preset or as JSON. The fixture opens
 * a small even volume, and Render() gives the scheme under test. Persistence tests change
 * settings, write them, and read them into a restarted application or a second RenderSchemes. The
 * last test covers the transfer function's ramp alone.
 */
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/rendering/drivertest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <json/json.h>

#include <fstream>

using testing::ElementsAre;

namespace
{
class Schemes : public DriverTest
{
protected:
    Schemes()
    {
        Open({MakeVolume(Raster::R8, glm::ivec3(8), [](glm::ivec3) { return glm::vec4(100); })}, 0);
    }

    // Moves settings of several kinds away from their defaults, so that a restored copy cannot
    // match by chance. The two parameters called Brightness differ in type and must both survive
    // under their common name.
    void ChangeEverything()
    {
        m_schemes->ActivateRender(1);
        Render().FindFloat("Brightness")->value = 0.5f;
        Render().FindVect3("Brightness")->value = {1, 2, 3};
        Render().FindFloat("Contrast")->value = -0.25f;
        Render().FindVect2("Window")->value = {-3, -1};
        Render().EnableOption("ZMAP", true, true);
        m_schemes->SetCurrentPalette(5);
    }
};

/// Links a quarter of the variants, so that the four run side by side.
class EveryVariant : public Schemes, public testing::WithParamInterface<int>
{
};

// The ramp is stored from the top down: level 254 is in row 0 and level 0 in row 254. The bytes
// are widened to int so that a failed comparison prints numbers.
glm::ivec4 Texel(const TransferFunction& function, int level)
{
    return *reinterpret_cast<const glm::u8vec4*>(function.GetRamp().GetScanLinePtr(254 - level, 0));
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Schemes, EveryVariant, testing::Range(0, 4));

TEST_P(EveryVariant, Links)
{
    for (int index = 0; index < m_schemes->GetRenderCount(); ++index)
    {
        RenderSchemes::Render& render = *m_schemes->GetRender(index);
        // Each of the four instances starts at its own number and steps by 4, so 384 variants
        // split into 96 each and none is left out or linked twice.
        for (int variant = GetParam(); variant < int(render.variants.size()); variant += 4)
        {
            render.SetActiveVariant(variant);
            ASSERT_TRUE(render.GetShader().IsLinked()) << render.fshader << render.variants[variant].fileSuffix;
        }
    }
}

TEST_F(Schemes, VariantsKeepTheOrderThatPeersRelyOn)
{
    // A variant is addressed by its index, so these counts and positions are fixed points: adding
    // or moving an option shifts the indices after it.
    EXPECT_EQ(m_schemes->GetRenderCount(), 4);
    EXPECT_EQ(Render().variants.size(), 384u);
    EXPECT_EQ(Render().variants[4].fileSuffix, "-GRAD-COLORMAP");
    EXPECT_EQ(Render().variants[48].fileSuffix, "-COLORRGB");

    RenderSchemes::Render render("test", "f", "v", "-x");
    // The rule lets b occur only together with A, so of the four combinations "-x-b" is missing.
    // The option G given to Reload varies slowest: the three variants without it come first, then
    // the same three with it, which makes six.
    render.SetOptionsAndRules({{.name = "A", .defines = "a"}, {.name = "B", .defines = "b"}},
                              {{"b", {"b", {"A"}, {}}}});
    render.Reload({{.name = "G", .defines = "g"}});
    std::vector<std::string> suffixes;
    for (const auto& variant : render.variants)
        suffixes.push_back(variant.fileSuffix);
    EXPECT_THAT(suffixes, ElementsAre("-x", "-x-a", "-x-b-a", "-x-g", "-x-g-a", "-x-g-b-a"));
}

TEST_F(Schemes, RulesSwitchRivalOptionsOffAndSlidersFollowTheVariant)
{
    Render().EnableOption("COLORMAP", true, true);
    // With false as the last argument a rival that is already on keeps its place; with true the
    // new option pushes it out.
    Render().EnableOption("ZMAP", true, false);
    EXPECT_THAT(Render().GetEnabledOptions(), ElementsAre("COLORMAP"));
    Render().EnableOption("ZMAP", true, true);
    EXPECT_THAT(Render().GetEnabledOptions(), ElementsAre("ZMAP"));

    EXPECT_TRUE(Render().FindFloat("Opacity")->status);
    // The four-part Contrast has a use only in variants with COLORRGB, so its status changes as
    // soon as that option does.
    EXPECT_FALSE(Render().FindVect4("Contrast")->status);
    Render().EnableOption("COLORRGB", true, false);
    EXPECT_TRUE(Render().FindVect4("Contrast")->status);

    Render().FindFloat("Contrast")->SetValue(2);
    // With true a render comes up with its own settings, here a Contrast of 1. Without it, as in
    // the step from render 0 to render 1 below, the current Contrast and options are carried over.
    m_schemes->ActivateRender(2, true);
    EXPECT_FLOAT_EQ(Render().FindFloat("Contrast")->GetValue(), 1);
    m_schemes->ActivateRender(0, true);
    m_schemes->ActivateRender(1);
    EXPECT_NEAR(Render().FindFloat("Contrast")->GetValue(), 2, 1e-5);
    EXPECT_TRUE(Render().IsOptionEnabled("ZMAP"));
}

TEST_F(Schemes, NativeThresholdsAreWhereTheDisplayValueFades)
{
    Render().FindVect2("Window")->SetValue({0.2f, 0.6f});
    Render().FindFloat("Contrast")->SetValue(4);
    Render().FindVect4("RGBA Threshold Low")->SetValue({0, 0.5f, 0, 0});
    const auto [low, high] = Render().GetNativeThresholds(2);
    // The window is 0.4 wide, so the first channel fades a sixteenth of that above the lower edge,
    // at 0.225. The second channel has a limit of its own at 0.5, which is higher and therefore
    // decides.
    EXPECT_NEAR(low[0], 0.2 + 0.4 / 16, 1e-4);
    EXPECT_NEAR(low[1], 0.5, 1e-5);
    EXPECT_NEAR(high[1], 1, 1e-5);
    EXPECT_EQ(high[2], 0);
}

TEST_F(Schemes, SettingsSurviveARestartInTheirOwnPreset)
{
    ChangeEverything();
    m_schemes->GetTransferFunction()->SetAnchors({{0.5f, {1, 0, 0}}}, {{0.25f, 0.75f}});
    // Taken before ROI is switched on. The restored render must equal this map and list only ZMAP,
    // so the region option is not part of what is saved.
    const auto saved = Render().ToMap();
    Render().EnableOption("ROI", true, false);
    m_schemes->SaveShaderSettings(m_project, 2);
    EXPECT_EQ(m_project.GetDBAccessor().GetString("default::renders2::Surface::Brightness"), "1.00000 2.00000 3.00000");

    Restart();
    m_schemes->LoadShaderSettings(m_project);
    // The default preset was never written and still gives render 0; only preset 2 brings back
    // render 1.
    EXPECT_EQ(m_schemes->GetCurrentRenderID(), 0);
    m_schemes->LoadShaderSettings(m_project, 2);
    EXPECT_EQ(m_schemes->GetCurrentRenderID(), 1);
    EXPECT_EQ(Render().ToMap(), saved);
    EXPECT_THAT(Render().GetEnabledOptions(), ElementsAre("ZMAP"));
    EXPECT_EQ(Render().FindFloat("Brightness")->value, 0.5f);
    EXPECT_EQ(m_schemes->GetCurrentPaletteIDint(), 5);
    // A single anchor holds for the whole ramp, so even level 7 is red with an opacity of 0.75 *
    // 255, cut to 191.
    EXPECT_EQ(Texel(*m_schemes->GetTransferFunction(), 7), glm::ivec4(255, 0, 0, 191));
}

TEST_F(Schemes, JsonRestoresWhatItDescribes)
{
    ChangeEverything();
    RenderSchemes restored;
    restored.Deserialize(m_schemes->Serialize().toStyledString());
    EXPECT_EQ(restored.Serialize(), m_schemes->Serialize());
    EXPECT_EQ(restored.GetCurrentRender()->FindFloat("Contrast")->value, -0.25f);

    // Text that names only the palette is accepted and sets just that.
    restored.Deserialize(R"({"Palette": 3})");
    EXPECT_EQ(restored.GetCurrentPaletteIDint(), 3);
}

TEST_F(Schemes, DamagedValuesAreSkipped)
{
    // An intact value beside the damaged ones. It has to arrive, so loading cannot simply give up
    // at the first bad entry.
    Render().FindFloat("Opacity")->value = 1.5f;
    m_schemes->SaveShaderSettings(m_project);
    ProjectIO::DBAccessor database = m_project.GetDBAccessor();
    database.PutString("default::renders::MultipurposeShader::Brightness ", "bright");
    database.PutRaw("default::renders::MultipurposeShader::Contrast", "\x7f");
    database.PutRaw("default::transferFunctionColors", "\x09\x01\x01\x01 too short");

    RenderSchemes loaded;
    loaded.LoadShaderSettings(m_project);
    // Broken syntax, wrong types, a number that is none and extreme nesting must all leave the
    // settings alone. The last text is cut off after a valid palette, which must not be applied
    // either.
    for (const std::string& text :
         {std::string("["), std::string("[1]"), std::string(R"({"Palette": "blue", "Renders": 3})"),
          std::string(R"({"Palette": {}, "ActiveRenderer": []})"),
          std::string(R"({"Renders": {"MultipurposeShader": {"Sliders": {"Opacity": "nan", "Window": []}}}})"),
          std::string(100'000, '[') + std::string(100'000, ']'), std::string(R"({"Palette": 3, "Rend)")})
        loaded.Deserialize(text);
    EXPECT_EQ(loaded.GetCurrentRender()->ToMap(), Render().ToMap());
    EXPECT_EQ(loaded.GetCurrentPaletteID(), "");
}

TEST_F(Schemes, UserColourMapsJoinTheSixteenBuiltInOnes)
{
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("TevoranColorMaps", ZR::Location::UserPictures);
    const std::vector<uint8_t> png =
        EncodePNG(MakeVolume(Raster::RGB8, {3, 10, 1}, [](glm::ivec3 v) { return glm::vec4(v * 20, 0); }));
    for (const char* name : {"mine.PNG", "twin.png"})
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    std::ofstream(folder / "broken.png") << "not an image";

    // Has to follow the writing of the files, since this is where the folder is read. The twins
    // hold the same picture and count once, and the broken file adds nothing, which makes 16 + 1
    // maps.
    RenderSchemes::OpenSchemeFile("shaders/RenderSchemes.xml");
    EXPECT_EQ(GetPalettes().size(), 17u);
    ASSERT_EQ(GetPaletteRaster().size(), 1u);
    // The picture is three pixels wide with red values 0, 20 and 40, so 20 can only come from the
    // column at x = 1.
    EXPECT_EQ(GetPaletteRaster().begin()->second.GetScanLinePtr(0, 0)[0], 20) << "of the middle column";

    RenderSchemes schemes;
    schemes.SetCurrentPalette(GetPalettes().begin()->first);
    // Stepping back from the first palette wraps to the last, and stepping on from there wraps to
    // the first.
    schemes.PreviousePalette();
    EXPECT_EQ(schemes.GetCurrentPaletteID(), GetPalettes().rbegin()->first);
    schemes.NextPalette();
    EXPECT_EQ(schemes.GetCurrentPaletteID(), GetPalettes().begin()->first);
}

TEST(TransferFunctions, InterpolateBetweenAnchorsInAnyOrderHoweverClose)
{
    TransferFunction function({}, {});
    EXPECT_EQ(Texel(function, 100), glm::ivec4(255));

    function.SetAnchors({{1, glm::vec3(1)}, {0, glm::vec3(0)}},
                        {{0.5f, 0}, {0.5001f, 1}, {0.5002f, 0}, {0.5003f, 0.4f}});
    // Level 127 lies at 127 / 255 = 0.498, before the first opacity anchor, and level 128 at
    // 0.502, after the last, where 0.4 * 255 = 102. The spike to 1 falls between the two levels
    // and must not show.
    for (int level = 0; level < 255; ++level)
        EXPECT_EQ(Texel(function, level), glm::ivec4(level, level, level, level < 128 ? 0 : 102)) << level;

    // The lock holds off SetAnchors but not removal. Index 2 is out of range and ignored. Index 0
    // is the white anchor, as anchors keep the order they were given in, so black remains for
    // every level.
    function.SetLocked(true);
    function.SetAnchors({}, {});
    function.RemoveColorAnchor(2);
    function.RemoveColorAnchor(0);
    EXPECT_EQ(Texel(function, 200), glm::ivec4(0, 0, 0, 102));
}
