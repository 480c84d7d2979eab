/*
 * Puts a probe tool into the application whose scene draws test texts on the controller's screen,
 * then looks at the result both through the headset's left eye and in the screen's own frame
 * buffer. The tool factory creates the scene from XML, so the tests pass texts in and read the
 * display's state through static members. A test enters VR, selects the probe tool and only then
 * asks for its scene. Each test runs once per kind of VR runtime.
 */
#include "menustates/menustatemachine.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/toolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sstream>

namespace
{
/// Shows what the test gives it on the controller's screen, and notes how the display part was left.
class ScreenProbeScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    void Init(const pugi::xml_node& component) override
    {
        ToolScene::Init(component);
        m_screen.Create();
    }

    void LoadControllerModel(bool rightHand) override
    {
        ToolScene::LoadControllerModel(rightHand);
        // The display node belongs to the model just loaded, so the screen must be given the new
        // one after each load, and only once the base class has set `m_model`.
        m_screen.SetDisplay(m_model.display);
    }

    void Update(float) override
    {
        // While there are no texts nothing is rendered, which gives the tests a blank view to
        // compare with.
        if (!s_texts.empty())
            m_screen.Render(s_texts);
    }

    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override
    {
        ToolScene::DrawScene(renderer, view);
        m_screen.Draw(view);
        // Noted after both draws, so it shows the state in which the display part is left for
        // whatever draws next. A model without a display counts as not visible.
        s_displayLeftVisible = m_model.display && m_model.display->m_visible;
    }

    ZR::SceneNode* GetDisplay() const { return m_screen.GetDisplay(); }
    Picture ReadImage() const
    {
        m_screen.GetFrameBuffer().BindForReading();
        Picture image = Picture::Read(ControllerScreen::k_size);
        // Unbound again so that later reads and draws do not land on the screen's buffer.
        ZR::FrameBuffer::Unbind();
        return image;
    }

    // Static because the texts may be set before a scene exists and must carry over to one that is
    // created anew.
    static inline std::vector<ControllerScreen::Text> s_texts;
    static inline bool s_displayLeftVisible = false;

private:
    ControllerScreen m_screen;
};

// Registered during static initialisation, so the class name is known before a fixture adds the
// tool that refers to it.
const bool k_registered = ToolchainRegistry::Register<ScreenProbeScene>("ScreenProbeScene");

/// The controllers' description that the shipped tools' scenes have.
std::string GetShippedHandle()
{
    std::string xml;
    pugi::xml_document document;
    // The document is parsed only if the file could be read. Either failure gives an empty string,
    // and the probe tool then gets no handle description.
    if (!ZR::FileSystem::OpenFile("Toolchain.xml").ReadAll(xml) || !document.load_string(xml.c_str()))
        return "";
    std::ostringstream handle;
    document.select_node("//handlePrimary").node().print(handle);
    return handle.str();
}

class ControllerScreenTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    ControllerScreenTest()
    {
        // Static texts outlive a test, and leftovers would spoil the next test's blank view.
        ScreenProbeScene::s_texts.clear();
        Tools().GetToolFactory().AddTools(R"(<tools><tool name="ScreenProbe" displayName="Screen" order="6">
            <component class="DefaultToolDevices"/><component class="ScreenProbeScene">)" +
                                          GetShippedHandle() + "</component></tool></tools>");
    }

    // Dereferences without a check, so the probe tool must already have been selected for this
    // hand.
    ScreenProbeScene& Scene() { return *Tools().GetHeldTool(true)->GetComponent<ScreenProbeScene>(); }

    /// The right controller's face, close before the left eye.
    Picture SeeTheScreen()
    {
        LookAt({0.02f, -1.3f, 1.3f});
        // Points the hand ahead and about 31 degrees down (0.6 down for each 1 forward), which
        // turns the controller's face towards the eye.
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.6f});
        // A changed pose reaches the device only at its next update.
        Step();
        MoveProbe(Right, {0.02f, -1.35f, 1.27f});
        return SeeWith(Left);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Controllers, ControllerScreenTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(ControllerScreenTest, ShowsItsTextsOnTheDisplayAndHidesItFromTheOrdinaryDraw)
{
    // A name for each runtime keeps the second run from overwriting the first one's pictures.
    const std::string name = GetParam() == VRSelector::Oculus ? "screen_stick" : "screen_wand";
    m_headset.eyeSize = glm::ivec2(600);
    EnterVR(GetParam());
    GetCore().GetMenuStateMachine()->SelectTool(true, "ScreenProbe");
    const Picture blank = SeeTheScreen();
    // Stops here if the model has no display, as the later checks would then fail without saying
    // why.
    ASSERT_TRUE(Scene().GetDisplay()) << "the model has no display";
    EXPECT_FALSE(ScreenProbeScene::s_displayLeftVisible);

    // The numbers are pixels in the screen's image. The `<n>` breaks the second text into two
    // lines, and the third asks for a style that does not exist.
    ScreenProbeScene::s_texts = {{"Color: <c#20d020ff>Green</c>", "Small", {6, 22}},
                                 {"Count:<n>12", "Regular", {6, 44}},
                                 {"style", "NoSuchStyle", {100, 44}}};
    const Picture shown = SeeTheScreen();
    shown.Save(name);
    EXPECT_FALSE(ScreenProbeScene::s_displayLeftVisible);
    EXPECT_GT(shown.CountDifferent(blank), 150) << "the texts do not show on the controller";

    const Picture image = Scene().ReadImage();
    image.Save(name + "_image");
    // The box excludes its `to` edges: {6, 6} to {40, 24} looks at 34 * 18 = 612 pixels.
    const auto inBox = [&](glm::ivec2 from, glm::ivec2 to, const Picture::Filter& filter) {
        int count = 0;
        for (int y = from.y; y < to.y; ++y)
            for (int x = from.x; x < to.x; ++x)
                count += filter(image.At(x, y));
        return count;
    };
    const auto isWhite = [](glm::ivec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // The span's colour 20d020 is (32, 208, 32), which passes; white has too much red and blue to
    // count as green.
    const auto isGreen = [](glm::ivec4 p) { return p.g > 150 && p.r < 110 && p.b < 110; };
    EXPECT_GT(inBox({6, 6}, {40, 24}, isWhite), 20) << "the text outside the span is white";
    EXPECT_GT(inBox({45, 6}, {100, 24}, isGreen), 20) << "the span has its colour";
    EXPECT_GT(inBox({6, 28}, {60, 46}, isWhite), 20) << "the first line";
    EXPECT_GT(inBox({6, 52}, {40, 70}, isWhite), 20) << "the second line";
    // The rows from 46 to 49 must stay empty, which proves that `<n>` really started a new line
    // and did not just draw on.
    EXPECT_EQ(inBox({6, 46}, {60, 50}, isWhite), 0) << "between the lines";
    EXPECT_GT(inBox({100, 28}, {150, 48}, isWhite), 20) << "an unknown style draws with the first";
}

TEST_P(ControllerScreenTest, FollowsAChangeOfControllerModel)
{
    EnterVR(GetParam());
    GetCore().GetMenuStateMachine()->SelectTool(true, "ScreenProbe");
    ScreenProbeScene::s_texts = {{"12", "Regular", {10, 10}}};
    const Picture before = SeeTheScreen();
    // Kept only to compare addresses; it must not be dereferenced after the scenes are
    // invalidated, as its model may be gone.
    const ZR::SceneNode* oldDisplay = Scene().GetDisplay();

    Tools().InvalidateToolScenes();
    const Picture after = SeeTheScreen();
    ASSERT_TRUE(Scene().GetDisplay());
    EXPECT_NE(Scene().GetDisplay(), oldDisplay);
    // The screen must hold the display of the model now in use, not merely a different node from
    // before.
    EXPECT_EQ(Scene().GetDisplay(), Scene().GetControllerModel()->FindNode("display"));
    // The texts are not set again, so the image has to carry over to the new model. Fewer than 20
    // pixels may differ.
    EXPECT_LT(after.CountDifferent(before), 20) << "the new model shows another image";
}
