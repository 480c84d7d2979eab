/*
 * Builds the row of render options and the list of colour maps, and switches options in the render
 * schemes. The widgets are clones of templates, and each carries its option or palette id as its
 * argument, by which later passes find it again. A rebuild lays out the check boxes and sets which
 * are enabled, while ShowChoices marks what the current render has chosen. Clicks don't pass
 * through the class: SetRenderOption changes the schemes, and the widgets follow when they are
 * next shown.
 */
#include "menustates/volumeactions/renderoptions.h"

#include "foundation/voxels/renderschemes/renderschemes.h"
#include "menustates/widgetlookup.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>
#include <map>

using Render = RenderSchemes::Render;

namespace
{
// These are the ids by which the schemes look up and activate a render.
constexpr int k_volumeRender = 0, k_surfaceRender = 1;
constexpr const char* k_surface = "Surface";
constexpr const char* k_surfaceOption = "SURFACE";

constexpr float k_dividerWidth = 0.4f;   // Of a check box's.
constexpr float k_paletteListWidth = 10; // In percent.
constexpr float k_palettePitch = 85;     // In points.

// An option is unavailable while the one that its `hideif` names is on in the current render.
// "GRAD" is also unavailable throughout the surface render.
bool IsAvailable(RenderSchemes& schemes, const Render::Option& option)
{
    if (schemes.GetCurrentRenderID() == k_surfaceRender && option.name == "GRAD")
        return false;
    return option.hideif.empty() || !schemes.GetCurrentRender()->IsOptionEnabled(option.hideif);
}

bool HasOption(const Render& render, const std::string& name)
{
    const std::vector<Render::Option>& options = render.GetOptions();
    return std::ranges::any_of(options, [&](const Render::Option& option) { return option.name == name; });
}

void ShowChosen(GUIActor& widget, bool isChosen)
{
    widget.SetChecked(isChosen);
    PaintWidget(widget, isChosen ? "Accent" : "Control");
}
} // namespace

// Every option but "COLORMAP" and "ZMAP" decides the render too: enabling "SURFACE" activates the
// surface render, and all else, including disabling "SURFACE", activates the volume render.
void SetRenderOption(RenderSchemes& schemes, const std::string& option, bool enable)
{
    // Both must be read before the activation below, after which another render may be the current
    // one.
    const bool roi = schemes.GetCurrentRender()->IsOptionEnabled("ROI");
    const bool cutPlane = schemes.GetCurrentRender()->IsOptionEnabled("CUT_PLANE");

    if (option != "COLORMAP" && option != "ZMAP")
        schemes.ActivateRender(option == k_surfaceOption && enable ? k_surfaceRender : k_volumeRender);

    // Fetched only now, because the activation may have changed which render is current.
    Render& render = *schemes.GetCurrentRender();
    if (option != k_surfaceOption)
        render.EnableOption(option, enable, true);
    // The tools' two options come last, so that neither the change of render nor the option just
    // set can alter them.
    render.EnableOption("ROI", roi, false);
    render.EnableOption("CUT_PLANE", cutPlane, false);
}

// The check box template is taken out of the menu itself, so it isn't displayed there and this
// object owns it. The other two templates are loaded from their own files.
RenderOptions::RenderOptions(GUIActor& menu)
    : m_menu(menu),
      m_checkBoxes(RequireWidget(menu, "CheckBoxPanel")),
      m_checkBoxTemplate(menu.DetachChild(&RequireWidget(menu, "CheckBoxTemplate"))),
      m_dividerTemplate(LoadPrototype("DividerTemplate.xml", "Divider")),
      m_paletteItemTemplate(LoadPrototype("PaletteItemTemplate.xml", "Palette"))
{
    BuildPaletteList();
}

RenderOptions::~RenderOptions() = default;

// Boxes get their enabled state here, but their marks are the old ones until ShowChoices runs. The
// colour map list takes the left 10 percent while "COLORMAP" is on, so the slider box starts
// there, and otherwise at 0.
void RenderOptions::Rebuild(RenderSchemes& schemes)
{
    BuildCheckBoxes(schemes);

    const bool mapsColors = schemes.GetCurrentRender()->IsOptionEnabled("COLORMAP");
    RequireWidget(m_menu, "LUTPanel").SetVisible(mapsColors);
    RequireWidget(m_menu, "SliderBox")
        .SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, mapsColors ? k_paletteListWidth : 0);
}

void RenderOptions::BuildCheckBoxes(RenderSchemes& schemes)
{
    // A check box whose option the current render lacks keeps its state, also across the rebuild that a change of
    // render brings.
    std::map<std::string, bool> wereChosen;
    // The states must be gathered before the children are deleted. An option that had no box
    // before reads as not chosen.
    m_checkBoxes.ForEachChild([&](GUIActor* box) { wereChosen[box->GetArgument()] = box->GetChecked(); });
    m_checkBoxes.DeleteChildren();
    const std::vector<Render::Option>& options = schemes.GetRender(k_volumeRender)->GetOptions();
    // One slot more than there are options. With 9 options, "DIFF" among them, the pitch is 10: 8
    // boxes and the surface box take 90 percent, which leaves 10 for dividers of 4 each.
    const float pitch = 100.0f / float(options.size() + 1);

    float left = 0;
    for (const Render::Option& option : options)
    {
        // The settings menu has this one.
        if (option.name == "DIFF")
            continue;

        GUIActor& box = AddCheckBox(option.name, option.text, option.icon, left + pitch / 2);
        box.SetEnabled(IsAvailable(schemes, option));
        ShowChosen(box, wereChosen[option.name]);
        left += pitch;
        if (option.addDivider != "True")
            continue;

        // The divider is centred in its own gap: with a pitch of 10 and `left` at 30 it stands at
        // 32, and the next box's slot starts at 34.
        m_checkBoxes.AddChild(m_dividerTemplate->CloneTree())
            ->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, left + k_dividerWidth * pitch / 2);
        left += k_dividerWidth * pitch;
    }
    // Surface is a render and not an option of the volume render, so its box is added by hand. Its
    // argument differs from its name, because the argument is what SetRenderOption compares.
    AddCheckBox(k_surface, k_surface, "surface_icon.pvr", left + pitch / 2).SetArgument(k_surfaceOption);
}

GUIActor& RenderOptions::AddCheckBox(const std::string& name, const std::string& text, const std::string& icon,
                                     float centre)
{
    GUIActor& box = *m_checkBoxes.AddChild(m_checkBoxTemplate->CloneTree());
    box.SetName(name);
    box.SetArgument(name);
    box.SetParameter(GUIAnchorKind::CentreLeft, GUIAnchorUnit::Relative, centre);
    RequireWidget(box, "CheckBoxIcon").SetTexture(ZR::TextureManager::GetInstance()->GetTexture(icon));
    SetLabelText(box, "CheckBoxLabel", text);
    return box;
}

void RenderOptions::BuildPaletteList()
{
    auto& list = RequireWidget<ScrollWindow>(m_menu, "LUTList");
    float top = 0;
    for (const auto& [id, texture] : GetPalettes())
    {
        GUIActor& item = *list.AddChild(m_paletteItemTemplate->CloneTree());
        item.SetArgument(id);
        item.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, top);
        RequireWidget(item, "Swatch").SetTexture(texture);
        top += k_palettePitch;
    }
    list.SetSnapInterval(k_palettePitch);
    // `top` has passed the last item by now, so it is the full length: 4 palettes make 340 points.
    list.SetInternalLength(top);
}

// Boxes are matched by argument. One whose option the current render lacks is skipped and so keeps
// its mark.
void RenderOptions::ShowChoices(RenderSchemes& schemes)
{
    const Render& render = *schemes.GetCurrentRender();
    m_checkBoxes.ForEachChild([&](GUIActor* box) {
        const std::string& option = box->GetArgument();
        if (option == k_surfaceOption)
            ShowChosen(*box, render.GetName() == k_surface);
        else if (HasOption(render, option))
            ShowChosen(*box, render.IsOptionEnabled(option));
    });

    const std::string palette = schemes.GetShownPaletteID();
    RequireWidget(m_menu, "LUTList").ForEachChild([&](GUIActor* item) {
        ShowChosen(*item, item->GetArgument() == palette);
    });
    ShowChosen(RequireWidget(m_menu, "TFCheckBox"), palette == RenderSchemes::k_transferFunctionPaletteID);
    // Scrolling only when the palette changes leaves the user free to scroll away from the chosen
    // one.
    if (palette != m_shownPalette)
        ScrollToPalette(palette);
}

void RenderOptions::ScrollToPalette(const std::string& id)
{
    auto& list = RequireWidget<ScrollWindow>(m_menu, "LUTList");
    const float unitsPerPoint = list.GetUnitsPerPoint().y;
    if (list.GetHalfSize().y <= 0)
        return; // Until the first layout there are no units to scroll by.

    // Set only after the layout check, so that a call that came too early is repeated by the next
    // ShowChoices.
    m_shownPalette = id;
    for (int index = 0; index < list.GetChildCount(); ++index)
    {
        if (list.GetChild(index)->GetArgument() != id)
            continue;
        // Scrolls no further than needed. At 0.01 units per point, item 5 spans 4.25 to 5.1; in a
        // view 3.4 high at offset 0, the list moves to 1.7, which puts the item at the lower edge.
        const float top = float(index) * k_palettePitch * unitsPerPoint, bottom = top + k_palettePitch * unitsPerPoint;
        const float offset = list.GetScrollOffset(), height = 2 * list.GetHalfSize().y;
        if (top < offset)
            list.SetScrollOffset(top);
        else if (bottom > offset + height)
            list.SetScrollOffset(std::max(bottom - height, 0.0f));
        return;
    }
}
