/*
 * Edits the transfer function of the current project on three pages of one layout: the opacity
 * curve over a histogram, a colour picker and a list of presets. GUI events are looked up by
 * action name in m_edits, which is filled at load, and the handlers change the function directly.
 * Update then brings plot and buttons in line with it, so handlers need not refresh those. A drag
 * keeps the function locked until it ends, and edits reach a multiplayer session through Share.
 */
#include "menustates/transferfunction/transferfunctionmenustate.h"

#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "hud/hud.h"
#include "menustates/mainmenu/mainmenulist.h"
#include "menustates/menustatemachine.h"
#include "menustates/transferfunction/colorpicker.h"
#include "menustates/transferfunction/transferfunctionplot.h"
#include "menustates/transferfunction/transferfunctionpresets.h"
#include "menustates/widgetlookup.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/voxelproject/voxelproject.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <algorithm>
#include <cstdlib>

using Action = MenuState::GUIAction;

namespace
{
constexpr int k_noAnchor = -1;
constexpr float k_grabDistance = 0.1f; // In the unit square of the plot.
constexpr int k_presetsPerPage = 6;
constexpr float k_presetPitch = 0.17f;   // In GUI units.
constexpr float k_presetNameWidth = 300; // In points.

struct NearestAnchor
{
    int index = k_noAnchor;
    // Farther than any two points of the unit square can be apart, so the first anchor always
    // replaces it. Without anchors it remains, and nothing counts as near.
    float distance = 1000;
};

NearestAnchor FindNearest(const TransferFunction::OpacityAnchors& anchors, glm::vec2 point)
{
    NearestAnchor nearest;
    for (int index = 0; index < int(anchors.size()); ++index)
    {
        const float distance = glm::distance(point, {anchors[index].first, anchors[index].second});
        // Strictly less, so of two anchors equally far the one with the lower index wins.
        if (distance < nearest.distance)
            nearest = {index, distance};
    }
    return nearest;
}

void ShowPresetName(Label& label, const std::string& name)
{
    label.SetText(FitName(name, label.fontStyle, k_presetNameWidth));
}
} // namespace

TransferFunctionMenuState::TransferFunctionMenuState(MenuStateMachine* machine)
    : MenuState(machine), m_focus(machine->GetDisplay())
{
}

TransferFunctionMenuState::~TransferFunctionMenuState() = default;

// Null unless a project is open, which callers must check. A result that is not null also means
// that GetCurrentProject() gives a project.
TransferFunction* TransferFunctionMenuState::GetFunction() const
{
    const VoxelProject* project = GetCurrentProject();
    return project && project->IsOpen() ? project->GetRenderSchemes()->GetTransferFunction() : nullptr;
}

void TransferFunctionMenuState::Load()
{
    TransferFunction* function = GetFunction();
    if (!function || !LoadLayout("TransferFunctionMenu.xml"))
        return;

    // Plot and picker work on the loaded widgets, so they can be made only after the layout.
    m_plot = std::make_unique<TransferFunctionPlot>(*m_widgets);
    m_picker = std::make_unique<ColorPicker>(*m_widgets);
    m_presets = std::make_unique<TransferFunctionPresets>();
    m_presetButtonTemplate = LoadPrototype("PresetMenuButtonTemplate.xml", "Button");
    RegisterCurveEvents();
    RegisterColorEvents();
    RegisterPresetEvents();

    // One that has never been edited has no ramp yet.
    function->Update();
    GetCurrentProject()->CreateHistogram();
    ShowPresetPage();
    ShowPage(Page::Curve);
    // Fills the plot and the buttons at once instead of at the next frame.
    Update(0, nullptr);
}

// A menu removed in the middle of a drag would otherwise leave the function locked. Hide ends the
// drag for the same reason.
void TransferFunctionMenuState::OnRemoved() { SetDragging(false); }

void TransferFunctionMenuState::Hide()
{
    SetDragging(false);
    MenuState::Hide();
}

void TransferFunctionMenuState::OnMenuButton() { m_machine->PopState(); }

void TransferFunctionMenuState::Update(float, ZR::Camera*)
{
    const TransferFunction* function = GetFunction();
    if (!function || !m_widgets)
        return;

    const VoxelProject& project = *GetCurrentProject();
    m_plot->ShowHistogram(project.GetOctree()->GetHistogram(), project.GetColorMatrix());
    // When the plot reports true, the widgets are subscribed again so that their events arrive.
    if (m_plot->ShowFunction(*function))
        SubscribeWidgets();
    // During a drag only the plot follows; the buttons and labels below wait until it ends.
    if (m_focus.IsActive())
        return;

    GUIActor& remove = RequireWidget(*m_widgets, "RemoveOpacityAnchorButton");
    // With no opacity anchors there is nothing to remove.
    remove.SetEnabled(!function->GetOpacities().empty());
    remove.SetChecked(m_removeOpacityAnchorMode);
    RequireWidget(*m_widgets, "RemoveOpacityAnchorLabel").SetVisible(m_removeOpacityAnchorMode);
    RequireWidget(*m_widgets, "CurveHint").SetVisible(!m_removeOpacityAnchorMode);
    // The options act on the current preset, so they show only while there is one.
    RequireWidget(*m_widgets, "PresetOptions").SetVisible(!m_currentPreset.empty());
    ShowPresetName(RequireWidget<Label>(*m_widgets, "PresetName"), m_currentPreset);
}

void TransferFunctionMenuState::EventReceiver_OnEvent(const Action& event)
{
    // Actions without an entry are ignored, and so are all of them while no project is open.
    // Handlers can therefore take the function by reference without a check.
    const auto found = m_edits.find(event.action);
    if (TransferFunction* function = GetFunction(); function && found != m_edits.end())
        found->second(*function, event);
}

void TransferFunctionMenuState::ShowPage(Page page)
{
    // The page with the plot may be about to disappear, so a drag on it ends first.
    SetDragging(false);
    m_page = page;
    RequireWidget(*m_widgets, "TransferFunctionMenu").SetVisible(page == Page::Curve);
    RequireWidget(*m_widgets, "TransferFunctionColorMenu").SetVisible(page == Page::Color);
    RequireWidget(*m_widgets, "TransferFunctionPresetMenu").SetVisible(page == Page::Presets);
    // The same button closes the menu from the curve page and returns to that page from the
    // others, as the transferFunction_exit handler decides.
    SetLabelText(RequireWidget(*m_widgets, "ExitButton"), "ButtonLabel", page == Page::Curve ? "Done" : "Back");
}

void TransferFunctionMenuState::SetDragging(bool dragging)
{
    // The focus doubles as the record of whether a drag is on. Repeated calls with the same value
    // do nothing, so locking and unlocking stay paired.
    if (dragging == m_focus.IsActive())
        return;

    // If the project has gone during the drag there is nothing to unlock, but the focus still has
    // to end.
    if (TransferFunction* function = GetFunction())
        function->SetLocked(dragging);
    if (dragging)
        m_focus.Begin(RequireWidget(*m_widgets, "Plot"));
    else
        m_focus.End();
}

void TransferFunctionMenuState::Share(const TransferFunction& function) const
{
    MultiplayerClient& client = *m_machine->GetCore()->GetMultiplayerClient();
    // A narration that is replayed in a session owns the transfer function there.
    if (!client.IsActiveState() || m_machine->GetCore()->GetNarrationPlayer()->IsReplaying())
        return;
    // Both lists are sent whole, whichever of them was edited.
    client.UpdateTransferFunctionColors(function.GetColors());
    client.UpdateTransferFunctionOpacity(function.GetOpacities());
}

// The curve

void TransferFunctionMenuState::RegisterCurveEvents()
{
    m_edits["closeMenu"] = [this](TransferFunction&, const Action&) { ShowPage(Page::Curve); };
    m_edits["transferFunction_exit"] = [this](TransferFunction&, const Action&) {
        if (m_page == Page::Curve)
            m_machine->PopState();
        else
            ShowPage(Page::Curve);
    };
    m_edits["dragHistogram"] = [this](TransferFunction& function, const Action& event) {
        const GUIActor& histogram = RequireWidget(*m_widgets, "TransferFunctionHistogram");
        // The event's point is in GUI units; it becomes a position from 0 to 1 across and an
        // opacity from 0 to 1 upwards.
        DragOpacityAnchor(function, GetPlaceIn(histogram, {event.value0, event.value1}), event.isClick);
    };
    m_edits["removeOpacityAnchor"] = [this](TransferFunction& function, const Action&) {
        // The mode can always be switched off, but switched on only if there is an anchor to
        // remove.
        m_removeOpacityAnchorMode = !m_removeOpacityAnchorMode && !function.GetOpacities().empty();
    };
    m_edits["colorSliderChange"] = [this](TransferFunction& function, const Action& event) {
        SetDragging(event.isClick);
        // The slider's argument is the index of its colour anchor. Unlike opacity drags, each
        // change is shared at once.
        function.SetColorAnchorPosition(std::atoi(event.argument.c_str()), event.value0);
        Share(function);
    };
}

// Handles one step of a press, drag or release on the plot. With anchors at (0.2, 0.5) and (0.8,
// 0.5), a press at (0.25, 0.5) is 0.05 from the first and moves it, while a press at (0.5, 0.5) is
// 0.3 from both and adds a new one.
void TransferFunctionMenuState::DragOpacityAnchor(TransferFunction& function, glm::vec2 point, bool pressed)
{
    const NearestAnchor nearest = FindNearest(function.GetOpacities(), point);
    const bool isNear = nearest.distance < k_grabDistance;
    // Updated before any branch can return, so that presses in remove mode are recorded too.
    const bool wasPressed = std::exchange(m_wasPressed, pressed);

    if (m_removeOpacityAnchorMode)
    {
        // An anchor is removed when the pointer is released near it. Presses and releases
        // elsewhere leave the mode on.
        if (pressed || !isNear)
            return;
        function.RemoveOpacityAnchor(nearest.index);
        m_removeOpacityAnchorMode = false;
    }
    else if (isNear || wasPressed)
    {
        // While the button stays down the nearest anchor follows even beyond the grab distance.
        // Otherwise a quick movement would leave it behind and add another.
        function.SetOpacityAnchorPosition(nearest.index, point.x);
        function.SetOpacityAnchorOpacity(nearest.index, point.y);
    }
    else
    {
        // Takes the opacity first and the position second, the reverse of the point's order.
        function.AddOpacityAnchor(point.y, point.x);
    }

    SetDragging(pressed);
    // The steps of a drag stay local, and the session gets the result on release.
    if (!pressed)
        Share(function);
}

// Colours

void TransferFunctionMenuState::RegisterColorEvents()
{
    m_edits["openColorMenu"] = [this](TransferFunction& function, const Action&) {
        // No anchor to edit means that the page adds a new one.
        ShowColorMenu(function, k_noAnchor);
    };
    m_edits["openEditColorMenu"] = [this](TransferFunction& function, const Action& event) {
        ShowColorMenu(function, std::atoi(event.argument.c_str()));
    };
    m_edits["slide_hue"] = [this](TransferFunction&, const Action& event) { m_picker->SetHue(event.value0); };
    m_edits["dragColor"] = [this](TransferFunction&, const Action& event) {
        m_machine->GetDisplay()->HideCursor(event.pointer);
        m_picker->PointAt({event.value0, event.value1});
    };

    // Wraps an edit with what all three colour buttons have in common: the picked colour is
    // converted from display to linear, the result is shared and the curve page comes back. The
    // edit is captured by copy, because the handler outlives this function.
    const auto concluding = [this](auto edit) {
        return [this, edit](TransferFunction& function, const Action&) {
            edit(function, ToLinearColor(m_picker->GetColor()));
            Share(function);
            ShowPage(Page::Curve);
        };
    };
    m_edits["addColor"] =
        concluding([](TransferFunction& function, glm::vec3 color) { function.AddColorAnchor(color); });
    m_edits["editColor"] = concluding([this](TransferFunction& function, glm::vec3 color) {
        function.SetColorAnchorColor(m_editedColorAnchor, color);
    });
    m_edits["removeColor"] =
        concluding([this](TransferFunction& function, glm::vec3) { function.RemoveColorAnchor(m_editedColorAnchor); });
}

void TransferFunctionMenuState::ShowColorMenu(const TransferFunction& function, int editedAnchor)
{
    const TransferFunction::ColorAnchors anchors = function.GetColors();
    // Any index outside the list opens the page for adding, with pure red as the starting colour.
    const bool editing = editedAnchor >= 0 && editedAnchor < int(anchors.size());
    // Anchors hold linear colours and the picker displayed ones, so the conversion here is the
    // reverse of the one made when an edit is concluded.
    const glm::vec3 color = editing ? ToDisplayColor(anchors[editedAnchor].second) : glm::vec3(1, 0, 0);

    m_editedColorAnchor = editedAnchor;
    m_picker->SetColor(color);
    // Keeps showing the colour from before the edit, while the picker's own preview follows the
    // changes.
    RequireWidget(*m_widgets, "EditColorPreview").SetColor(glm::vec4(color, 1));
    for (const char* name : {"EditColorPreview", "EditColorLabels", "EditSliderButtons"})
        RequireWidget(*m_widgets, name).SetVisible(editing);
    RequireWidget(*m_widgets, "AddButton").SetVisible(!editing);
    ShowPage(Page::Color);
}

// Presets

void TransferFunctionMenuState::RegisterPresetEvents()
{
    m_edits["openPresetMenu"] = [this](TransferFunction&, const Action&) { ShowPage(Page::Presets); };
    m_edits["applyPreset"] = [this](TransferFunction& function, const Action& event) {
        ApplyPreset(function, event.argument, false);
    };
    m_edits["applyDefaultPreset"] = [this](TransferFunction& function, const Action&) {
        ApplyPreset(function, m_currentPreset, true);
    };
    m_edits["savePreset"] = [this](TransferFunction& function, const Action&) {
        constexpr int k_warningMilliseconds = 3000;
        // Without a current preset there is no name to save under, and the press does nothing.
        if (!m_currentPreset.empty() &&
            !m_presets->Save(m_currentPreset, {function.GetColors(), function.GetOpacities()}))
            m_machine->GetCore()->GetHUD()->ShowWarning("The preset could not be saved", k_warningMilliseconds);
    };
    m_edits["clearPreset"] = [this](TransferFunction& function, const Action&) {
        // With the name gone, the next Update hides the preset's options.
        m_currentPreset.clear();
        function.SetAnchors({}, {});
        Share(function);
    };

    for (const auto& [action, step] : {std::pair("previousPresetPage", -1), std::pair("nextPresetPage", 1)})
    {
        // The step is copied into the handler, which runs long after the loop. Clamping keeps the
        // page within range at both ends.
        m_edits[action] = [this, pages = step](TransferFunction&, const Action&) {
            m_presetPage = std::clamp(m_presetPage + pages, 0, GetLastPresetPage());
            ShowPresetPage();
        };
    }
}

void TransferFunctionMenuState::ApplyPreset(TransferFunction& function, const std::string& name, bool fromDefaults)
{
    // The defaults give the preset as delivered, the others as m_presets holds it. If the name is
    // unknown, function, current preset and page all stay as they are.
    const auto anchors = fromDefaults ? TransferFunctionPresets::GetDefault(name) : m_presets->Get(name);
    if (!anchors)
        return;

    function.SetAnchors(anchors->colors, anchors->opacities);
    m_currentPreset = name;
    Share(function);
    ShowPage(Page::Curve);
}

int TransferFunctionMenuState::GetLastPresetPage() const
{
    // Pages count from zero: six presets give 5 / 6 = 0 and seven give 6 / 6 = 1. With none, -1 /
    // 6 rounds to 0, so the clamp above still has a valid range.
    return (int(m_presets->GetNames().size()) - 1) / k_presetsPerPage;
}

void TransferFunctionMenuState::ShowPresetPage()
{
    GUIActor& list = RequireWidget(*m_widgets, "PresetWindow");
    list.DeleteChildren();

    const std::vector<std::string> names = m_presets->GetNames();
    const int first = m_presetPage * k_presetsPerPage;
    // The last page may be partly filled: with eight presets, page 1 starts at index 6 and shows
    // two rows.
    for (int row = 0; row < k_presetsPerPage && first + row < int(names.size()); ++row)
    {
        const std::string& name = names[first + row];
        GUIActor& button = *list.AddChild(m_presetButtonTemplate->CloneTree());
        ShowPresetName(RequireWidget<Label>(button, "ButtonLabel"), name);
        button.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Absolute, float(row) * k_presetPitch);
        // The full name, as the label may be shortened and applyPreset looks the preset up by this
        // argument.
        button.SetArgument(name);
    }

    RequireWidget(*m_widgets, "PreviousPresetPage").SetEnabled(m_presetPage > 0);
    RequireWidget(*m_widgets, "NextPresetPage").SetEnabled(m_presetPage < GetLastPresetPage());
    // Last, so that the buttons just made are included.
    SubscribeWidgets();
}
