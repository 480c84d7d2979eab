#pragma once

#include "menustates/menustate.h"
#include "menustates/widgetfocus.h"

#include <glm/vec2.hpp>

#include <map>
#include <memory>
#include <string>

class ColorPicker;
class TransferFunction;
class TransferFunctionPlot;
class TransferFunctionPresets;

/// Edits the current volume's transfer function: opacity anchors on its histogram, colour anchors on a ramp, and
/// presets of both. Handlers change only the function, and each update shows it as it is.
class TransferFunctionMenuState : public MenuState
{
public:
    explicit TransferFunctionMenuState(MenuStateMachine* machine);
    ~TransferFunctionMenuState() override;

    void Load() override;
    void OnRemoved() override;
    void Hide() override;
    void Update(float seconds, ZR::Camera* camera) override;
    void EventReceiver_OnEvent(const GUIAction& event) override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::TransferFunction; }

private:
    enum class Page
    {
        Curve,
        Color,
        Presets
    };

    /// Null while no project is open.
    TransferFunction* GetFunction() const;
    void RegisterCurveEvents();
    void RegisterColorEvents();
    void RegisterPresetEvents();

    void ShowPage(Page page);
    void ShowColorMenu(const TransferFunction& function, int editedAnchor);
    void ShowPresetPage();
    int GetLastPresetPage() const;

    void DragOpacityAnchor(TransferFunction& function, glm::vec2 point, bool pressed);
    /// While an anchor is held, only the plot is shown and peers cannot replace the anchors.
    void SetDragging(bool dragging);
    void ApplyPreset(TransferFunction& function, const std::string& name, bool fromDefaults);
    void Share(const TransferFunction& function) const;

    std::map<std::string, std::function<void(TransferFunction&, const GUIAction&)>> m_edits; ///< By action.
    std::unique_ptr<TransferFunctionPlot> m_plot;
    std::unique_ptr<ColorPicker> m_picker;
    std::unique_ptr<TransferFunctionPresets> m_presets;
    std::unique_ptr<GUIActor> m_presetButtonTemplate;
    WidgetFocus m_focus;

    Page m_page = Page::Curve;
    bool m_removeOpacityAnchorMode = false;
    bool m_wasPressed = false;
    int m_editedColorAnchor = 0;
    int m_presetPage = 0;
    std::string m_currentPreset; ///< The one last applied; empty if there is none.
};
