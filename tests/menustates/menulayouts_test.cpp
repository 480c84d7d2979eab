// Every menu at the smallest window it is made for, with its texts measured as the text engine lays them out. Each
// state is also saved as a picture (build/pictures/layout-*.png) for a person to look at.

#include "configsettings/configmanager.h"
#include "datalibraries/volumelibrary.h"
#include "menustates/menustatemachine.h"
#include "support/application/volumetest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrtextengine/textengine.h"

#include <sstream>
#include <vector>

namespace
{
constexpr float k_pointsPerInch = 72;
/// Glyphs rise this much of the tallest line above the baseline; the rest hangs below it.
constexpr float k_ascent = 0.75f;

struct PlacedText
{
    const Label* label;
    GUIRect box; ///< In GUI units, y up.
};

/// Where the text engine puts the text of a label that is drawn at its lower left corner (see TextEngine::DrawText).
GUIRect MeasureText(const Label& label, glm::ivec2 dpi)
{
    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(dpi.x, dpi.y);
    float tallestLine = 0;
    const glm::vec2 pixels = engine.GetTextSize(label.text, label.color, label.fontStyle, &tallestLine);
    const glm::vec2 unitsPerPixel = label.GetUnitsPerPoint() * k_pointsPerInch / glm::vec2(dpi);
    const glm::vec2 size = pixels * unitsPerPixel;
    const float finishedLines = pixels.y - tallestLine;

    const GUIRect place = label.GetRect();
    float left = place.left;
    if (label.alignment & TEXT_ALIGN_RIGHT)
        left -= size.x;
    else if (label.alignment & TEXT_ALIGN_HCENTER)
        left -= size.x / 2;

    float baselineDown = 0; // In pixels below the corner.
    if (label.alignment & TEXT_ALIGN_TOP)
        baselineDown = std::ceil((tallestLine - finishedLines) / 2);
    else if (label.alignment & TEXT_ALIGN_VCENTER)
        baselineDown = std::ceil((tallestLine / 2 - finishedLines) / 2);
    const float top = place.bottom - (baselineDown - k_ascent * tallestLine) * unitsPerPixel.y;
    return {left, top, left + size.x, top - size.y};
}

/// The button, card or panel that the text is written on: the nearest one that draws itself where the text starts. A
/// text beside a swatch is written on what holds the swatch.
const GUIActor* FindGround(const Label& label)
{
    const glm::vec2 start = label.GetCentre();
    for (GUIActor* parent = label.GetParent(); parent; parent = parent->GetParent())
    {
        ZR::RenderProxy& proxy = parent->GetRenderProxy();
        const GUIRect rect = parent->GetRect();
        if (proxy.GetMesh() && proxy.GetMaterial() && rect.left <= start.x && start.x <= rect.right &&
            rect.bottom <= start.y && start.y <= rect.top)
            return parent;
    }
    return nullptr;
}

void CollectTexts(const GUIActor& actor, glm::ivec2 dpi, std::vector<PlacedText>& texts)
{
    if (!actor.IsVisible() || !actor.GetRect().Touches(actor.GetClipRect()))
        return;
    if (const auto* label = dynamic_cast<const Label*>(&actor); label && !label->text.empty())
        texts.push_back({label, MeasureText(*label, dpi)});
    for (int child = 0; child < actor.GetChildCount(); ++child)
        CollectTexts(*actor.GetChild(child), dpi, texts);
}

bool Overlap(const GUIRect& a, const GUIRect& b, float margin)
{
    return a.left + margin < b.right && b.left + margin < a.right && a.bottom + margin < b.top &&
           b.bottom + margin < a.top;
}

bool Inside(const GUIRect& inner, const GUIRect& outer, float margin)
{
    return inner.left + margin >= outer.left && inner.right - margin <= outer.right &&
           inner.top - margin <= outer.top && inner.bottom + margin >= outer.bottom;
}

std::string Describe(const Label& label)
{
    std::ostringstream text;
    text << '"' << label.text << "\" (" << (label.GetName().empty() ? "unnamed" : label.GetName());
    if (const GUIActor* parent = label.GetParent())
        text << " in " << parent->GetName();
    text << ')';
    return text.str();
}

class MenuLayouts : public VolumeTest
{
protected:
    MenuLayouts() { SetWindowSize({1200, 800}); }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }

    void AddToLibrary(const std::string& name, const fs::path& path)
    {
        VolumeLibrary::LibraryEntry entry;
        entry.name = name;
        entry.path = path.string();
        GetCore().GetVolumeLibrary()->PutEntry(entry);
    }

    void Press(const std::string& widget, glm::vec2 place = glm::vec2(0.5f))
    {
        Click(WidgetPixel(Widget(widget), place));
        Step(2);
    }

    /// No text of the menu on top runs past what it is written on or into another text, and there is a picture.
    void ExpectTextsFit(const std::string& picture)
    {
        SCOPED_TRACE(picture);
        Screenshot().Save("layout-" + picture);

        const GUIActor* root = Machine().GetCurrentState()->GetWidgets();
        ASSERT_TRUE(root);
        const glm::ivec2 dpi = GetCore().GetVirtualDisplay()->GetDPI();
        std::vector<PlacedText> texts;
        CollectTexts(*root, dpi, texts);
        ASSERT_FALSE(texts.empty());

        const float pixel = 2.0f / float(m_windowSize.y);
        for (auto text = texts.begin(); text != texts.end(); ++text)
        {
            if (const GUIActor* ground = FindGround(*text->label))
            {
                EXPECT_TRUE(Inside(text->box, ground->GetRect(), -pixel))
                    << Describe(*text->label) << " runs past " << ground->GetName();
            }
            EXPECT_TRUE(Inside(text->box, text->label->GetClipRect(), -pixel)) << Describe(*text->label) << " is cut";
            for (auto other = std::next(text); other != texts.end(); ++other)
                EXPECT_FALSE(Overlap(text->box, other->box, pixel))
                    << Describe(*text->label) << " overlaps " << Describe(*other->label);
        }
    }
};

glm::vec4 ThreeClouds(glm::ivec3 voxel, int frame)
{
    const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 12; };
    return glm::max(glm::vec4(cloud({10, 16, 12 + frame}), cloud({22, 16, 12}), cloud({16, 16, 22}), 0), 0.0f);
}
} // namespace

TEST_F(MenuLayouts, TheMainMenuAndHelp)
{
    PressMenuKey();
    ExpectTextsFit("main-empty");

    AddToLibrary("Embryo, day 3", TestVolume{.name = "embryo"}.Write());
    AddToLibrary("Kidney glomeruli, cleared, left lobe, second staining", TestVolume{.name = "kidney"}.Write());
    AddToLibrary("2 retina", TestVolume{.name = "retina"}.Write());
    GetCore().GetVolumeLibrary()->AddFolder("Zebrafish");
    App().OpenProjectList();
    Step(5, 0.11f);
    ExpectTextsFit("main-grid");

    Press("ButtonIconCheckBox");
    ExpectTextsFit("main-list");
    const std::string longName = "Kidney glomeruli, cleared, left lobe, second staining";
    EXPECT_EQ(Widget(longName).GetParent()->FindActor<Label>("ButtonLabel")->text, longName) << "a row has room for it";
    Press("SortNameCheckBox");
    Press("SelectMultipleCheckBox");
    Press("Embryo, day 3");
    Press("2 retina");
    ExpectTextsFit("main-compare");

    Press("HelpButton");
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Help));
    ExpectTextsFit("help");
}

TEST_F(MenuLayouts, TheMenusOfAVolume)
{
    AddToLibrary("Embryo", TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .frameCount = 4}.Write());
    PressMenuKey();
    Press("Embryo");
    PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    ExpectTextsFit("volume");

    Press("Channel2Button");
    ExpectTextsFit("volume-channel");
    Press("Surface");
    ExpectTextsFit("volume-surface");
    Press("COLORMAP");
    ExpectTextsFit("volume-colormap");

    Press("ColorsButton");
    ExpectTextsFit("colors");
    Press("ExitButton");

    Press("TFCheckBox");
    ExpectTextsFit("transfer-empty");
    Press("PresetsButton");
    ExpectTextsFit("transfer-presets");
    Click(WidgetPixel(*Widget("PresetWindow").GetChild(1)));
    RunFrames(4);
    ExpectTextsFit("transfer");
    Press("AddColorButton");
    ExpectTextsFit("transfer-add-color");
    Press("CancelButton");
    Press("SliderButton");
    ExpectTextsFit("transfer-edit-color");
    Press("CancelButton");
    Press("ExitButton");

    Press("SettingsButton");
    ExpectTextsFit("settings-general");
    for (const std::string tab : {"octree", "controller"})
    {
        Press("button_" + tab + "Tab");
        ExpectTextsFit("settings-" + tab);
    }
}

TEST_F(MenuLayouts, TheMenuOfTwoComparedVolumes)
{
    AddToLibrary("before", TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .name = "before"}.Write());
    PressMenuKey();
    Press("before");
    Attach(TestVolume{.voxels = ThreeClouds, .type = Raster::RGB8, .name = "after"});
    PressMenuKey();
    ASSERT_TRUE(Machine().IsAtVolumeMenu());
    ExpectTextsFit("volume-compared");
}
