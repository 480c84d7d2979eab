// The General and Controller tabs of the settings.

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "hud/hud.h"
#include "menustates/config/settingstab.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/channelcolors.h"
#include "statesync/worldstate.h"
#include "vrselector/screensaver.h"

namespace
{
/// The check boxes that only store their setting.
constexpr struct
{
    // Kept apart from the key because the two often differ: "check_swc_loop" stores "loopControl".
    const char* widget;
    const char* key;
} k_generalFlags[] = {
    {"check_swc_loop", "loopControl"},
    {"check_component_color", "componentColoring"},
    {"showScaleBar", "scaleBar"},
    {"distanceFade", "distanceFade"},
    {"RenderToolsForScreenshot", "RenderToolsForScreenshot"},
    {"cutSWC", "cutSWC"},
    {"check_renderInsideOfMeshes", "renderMeshBackFaces"},
    {"check_showBoundingBox", "showBoundingBox"},
    {"check_showCitation", "showCitation"},
    {"check_showLabels", "showLabels"},
    {"check_watertight", "watertight"},
    {"check_enableTexMeshShading", "meshTexLuminanceOn"},
    {"check_enableShinySurfaces", "shinySurfaces"},
    {"check_pdbChainColoring", "pdbChainColoring"},
    {"check_enablePDBInteraction", "enablePDBInteraction"},
    {"check_cutplaneMaskInteraction", "cutplaneMaskInteraction"},
};

/// Each has the check box "check_" and its name.
constexpr const char* k_controllerFlags[] = {
    "showButtonLabels",
    "primarySwipeToRotate",
    "secondarySwipeToRotate",
    "primaryTeleport",
    "secondaryTeleport",
    "primaryFreeFly",
    "secondaryFreeFly",
    "primaryRadialMenuTouchpadMode",
    "secondaryRadialMenuTouchpadMode",
};

// Null without a project or while its volume is not open. The bindings below call this each time
// instead of keeping the pointer, because the current project and its render can change while the
// tab is shown.
RenderSchemes::Render* FindCurrentRender(const Core& core)
{
    const VoxelProject* project = core.GetCurrentProject();
    return project && project->IsOpen() ? project->GetRenderSchemes()->GetCurrentRender() : nullptr;
}

void BindVolumeSettings(SettingsTab& tab, Core& core)
{
    // The scheme is applied to the current project at once. Without a project only the setting
    // changes.
    tab.BindCheckBox("check_colorBlind", SettingsTab::Flag("useColorBlindMode", [&core](bool colorBlind) {
                         if (VoxelProject* project = core.GetCurrentProject())
                             ApplyColorScheme(*project, colorBlind);
                     }));
    tab.BindCheckBox("check_interpolateVoxels", SettingsTab::Flag("interpolateVoxels", [&core](bool) {
                         // The setting concerns every open volume, not just the current one, so
                         // the octree caches of all of them are cleared and nothing cached under
                         // the old value remains.
                         for (VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
                             volume->GetOctree()->ClearCache();
                     }));

    // This box has no stored setting. It reads and writes the "DIFF" option of the current render,
    // so it follows a change of render by itself. Without a render it shows as unticked and a
    // click does nothing.
    const auto showsEdges = [&core] {
        const auto* render = FindCurrentRender(core);
        return render && render->IsOptionEnabled("DIFF");
    };
    const auto showEdges = [&core](bool show) {
        if (auto* render = FindCurrentRender(core))
            render->EnableOption("DIFF", show, true);
    };
    tab.BindCheckBox("check_useDifferenceShader", {showsEdges, showEdges});
    // Hidden when there is no render to act on, and also while the render has "COLORRGB" enabled.
    tab.BindVisibility("check_useDifferenceShader", [&core] {
        const auto* render = FindCurrentRender(core);
        return render && !render->IsOptionEnabled("COLORRGB");
    });
}

void BindMeshCutting(SettingsTab& tab, Core& core)
{
    MultiplayerClient& client = *core.GetMultiplayerClient();

    // The setter is that of an ordinary flag, and the callback also passes each change on to the
    // multiplayer client.
    auto cut = SettingsTab::Flag("cutMesh", [&client](bool on) { client.UpdateCutMeshes(on); });
    // In a session the shared value takes precedence over the user's own setting, so the box shows
    // what the session uses. The old getter is copied into `own` before the assignment replaces
    // it, and it answers again once there are no session values.
    cut.get = [&core, own = cut.get] {
        const auto* shared = GetSessionValues(core);
        return shared ? shared->cutMeshes : own();
    };
    tab.BindCheckBox("check_cutMesh", cut);

    auto offset =
        SettingsTab::Number("surfaceCutOffset", [&client](float value) { client.UpdateMeshCutDistance(value); });
    // The same precedence as for the flag above: if the session has a cut distance of 0.3 and the
    // user's own setting is 0.1, the slider stands at 0.3.
    offset.get = [&core, own = offset.get] {
        const auto* shared = GetSessionValues(core);
        return shared ? shared->meshCutDistance : own();
    };
    tab.BindSlider("CutSurfaceOffsetSlider", "surfaceCutOffset_label", SettingsTab::AsDecimal, offset);
}

void BindPublicUse(SettingsTab& tab, Core& core)
{
    tab.BindCheckBox("demoMode", SettingsTab::Flag("demoMode", [&core](bool on) {
                         // Only switching on shows the message; it tells the user how to get out
                         // again.
                         if (on)
                             core.GetHUD()->ShowMessage(
                                 "Demo mode activated. Press the O key on your keyboard to exit.", 3000, 0.0003f);
                     }));
    tab.BindAction("button_startExhibitMode", [&core] {
        core.GetScreenSaver()->SetIsExhibitMode(true);
        // Two states are popped: these settings, then the state beneath them on the stack.
        core.GetMenuStateMachine()->PopState();
        core.GetMenuStateMachine()->PopState();
    });
}
} // namespace

void BindGeneralTab(SettingsTab& tab, Core& core)
{
    // These boxes need no callback, because nothing has to be told here when they change. A
    // setting that must act at once belongs in one of the functions called below.
    for (const auto& [widget, key] : k_generalFlags)
        tab.BindCheckBox(widget, SettingsTab::Flag(key));

    tab.BindSlider("RadiusSizeSlider", "radius_multiplier_value", SettingsTab::AsFactor,
                   SettingsTab::Number("radiusMultiplier"));
    tab.BindSlider("menuBrightnessSlider", "menuBrightnessValue", SettingsTab::AsPercent,
                   SettingsTab::Number("menuBrightness"));
    tab.BindSlider("headClippingRadiusSlider", "headClippingRadiusValue", SettingsTab::AsFactor,
                   SettingsTab::Number("headClippingRadius"));

    BindVolumeSettings(tab, core);
    BindMeshCutting(tab, core);
    BindPublicUse(tab, core);
}

void BindControllerTab(SettingsTab& tab, Core&)
{
    // The widget's name is derived from the key, so "primaryTeleport" needs a box called
    // "check_primaryTeleport". The temporary string lives until the end of the whole statement,
    // which keeps the pointer valid during the call.
    for (const char* key : k_controllerFlags)
        tab.BindCheckBox((std::string("check_") + key).c_str(), SettingsTab::Flag(key));

    tab.BindSlider("controllerSmoothingSlider", "controllerSmoothingValue", SettingsTab::AsDecimal,
                   SettingsTab::Number("controllerSmoothing"));

    // Used only for its getter and setter, since the hand is chosen with a button and not with a
    // check box. The lambdas hold copies, so they do not depend on this local variable.
    const auto isLeft = SettingsTab::Flag("isPrimaryWristHand");
    tab.BindLabel("option_label_hand", [isLeft] { return isLeft.get() ? "Left" : "Right"; });
    // Only the flag is flipped here. The label reads the flag itself, so its text also follows
    // when the setting is changed elsewhere.
    tab.BindAction("switch_hand", [isLeft] { isLeft.set(!isLeft.get()); });
}
