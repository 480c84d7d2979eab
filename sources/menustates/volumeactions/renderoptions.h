#pragma once

#include <memory>
#include <string>

class GUIActor;
class RenderSchemes;

/// Switches an option as its check box does: "SURFACE" chooses that render, and an option that only the first render
/// has returns to it. "ROI" and "CUT_PLANE" are the tools' and stay as they are.
void SetRenderOption(RenderSchemes& schemes, const std::string& option, bool enable);

/// The row of render options, and the list of colour maps that appears with "COLORMAP".
class RenderOptions
{
public:
    /// `menu` must outlive this.
    explicit RenderOptions(GUIActor& menu);
    ~RenderOptions();

    void Rebuild(RenderSchemes& schemes);
    void ShowChoices(RenderSchemes& schemes);

private:
    void BuildCheckBoxes(RenderSchemes& schemes);
    void BuildPaletteList();
    GUIActor& AddCheckBox(const std::string& name, const std::string& text, const std::string& icon, float centre);
    /// Unless it is in view already.
    void ScrollToPalette(const std::string& id);

    GUIActor& m_menu;
    GUIActor& m_checkBoxes;
    std::unique_ptr<GUIActor> m_checkBoxTemplate, m_dividerTemplate, m_paletteItemTemplate;
    std::string m_shownPalette; ///< The one that the list was last scrolled to.
};
