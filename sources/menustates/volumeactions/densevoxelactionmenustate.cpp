// The life of the menu and what it shows. What its controls do is in volumeactionevents.cpp.

#include "menustates/volumeactions/densevoxelactionmenustate.h"

#include "core.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/meshset/meshset.h"
#include "handheld/tablet.h"
#include "menustates/mainmenu/mainmenulist.h"
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "menustates/meshreviewmenustate.h"
#include "menustates/volumeactions/moviecontrols.h"
#include "menustates/volumeactions/renderoptions.h"
#include "menustates/volumeactions/rendersliders.h"
#include "menustates/widgetlookup.h"
#include "projects/voxelproject/voxelproject.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
constexpr int k_closeVoiceCommand = 3;
// The layout must hold a button and a label for each, numbered from 1.
constexpr int k_presetCount = 3;
constexpr float k_nameWidth = 270; // In points.
// In percent of a thumbnail's width.
constexpr float k_nameAfterOneThumbnail = 150, k_nameAfterTwoThumbnails = 250;
} // namespace

DenseVoxelActionMenuState::DenseVoxelActionMenuState(MenuStateMachine* machine)
    : MenuState(machine), m_focus(machine->GetDisplay())
{
}

DenseVoxelActionMenuState::~DenseVoxelActionMenuState() = default;

void DenseVoxelActionMenuState::Load()
{
    // Leaves before anything is subscribed or built if there is no open project or the layout
    // fails. Other methods therefore test m_widgets before they use it.
    VoxelProject* project = GetOpenProject();
    if (!project || !LoadLayout("VolumeActionMenu.xml"))
        return;

    ListenForVoice();
    // Sliders and options must exist before ShowProject, which uses both without a check. Resuming
    // the review comes last, as it may push another state on top of this one.
    m_sliders = std::make_unique<RenderSliders>(RequireWidget(*m_widgets, "SliderBox"));
    m_options = std::make_unique<RenderOptions>(*m_widgets);
    RegisterRenderEvents();
    RegisterMovieEvents();
    RegisterProjectEvents();
    ShowProject(*project);
    ResumeMeshReview(*project);
}

void DenseVoxelActionMenuState::ResumeMeshReview(const VoxelProject& project)
{
    // A copy of another user's menu is loaded without being stacked.
    const MeshSet* meshSet = project.GetMeshSetPtr().get();
    if (meshSet && meshSet->IsReviewMode() && m_machine->GetCurrentState() == this)
        m_machine->PushState<MeshReviewMenuState>();
}

VoxelProject* DenseVoxelActionMenuState::GetOpenProject() const
{
    // A project that exists but is not open counts as none, so callers need only one null check.
    VoxelProject* project = GetCurrentProject();
    return project && project->IsOpen() ? project : nullptr;
}

void DenseVoxelActionMenuState::OnRemoved() { EndDrag(); }

void DenseVoxelActionMenuState::Hide()
{
    // Comes before the choice below, so a drag ends whichever way the menu is hidden.
    EndDrag();
    // The copy of another user's menu must not act for this one.
    if (!m_widgets || m_machine->GetMirror().GetState() == this)
        return MenuState::Hide();

    // This path skips the base class's Hide. The widgets lose their subscriptions, and the state
    // itself goes on hearing actions from the wrist view alone, until Show subscribes without a
    // mask.
    m_widgets->Unsubscribe();
    GetEventManager()->Subscribe<GUIAction>(this, VirtualDisplay::GetMask(DisplayView::Wrist));
}

void DenseVoxelActionMenuState::Show()
{
    MenuState::Show();
    GetEventManager()->Subscribe<GUIAction>(this);
    // Hide took away the widgets' subscriptions. The flag makes the next update go through
    // RefreshRenderControls, which ends by subscribing them again.
    m_controlsDirty = true;
}

void DenseVoxelActionMenuState::OnMenuButton() { m_machine->PopState(); }

void DenseVoxelActionMenuState::EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event)
{
    if (event.commandId != k_closeVoiceCommand)
        return;

    // The state that this uncovers was deaf to the first post.
    GetEventManager()->Unsubscribe<VoiceCmd::VoiceCommandEvent>(this);
    // Having unsubscribed, this state does not receive its own post below. The cleared flag lets
    // Update subscribe again if the menu is still in use. The pop must come before the post, so
    // that the uncovered state is there to hear it.
    m_hearsVoice = false;
    m_machine->PopState();
    GetEventManager()->Post(event);
}

void DenseVoxelActionMenuState::ListenForVoice()
{
    // The subscription and the flag change together; Update relies on the flag to avoid
    // subscribing twice.
    GetEventManager()->Subscribe<VoiceCmd::VoiceCommandEvent>(this);
    m_hearsVoice = true;
}

void DenseVoxelActionMenuState::Update(float, ZR::Camera*)
{
    // A command that closed a menu over this one must not close this one too, but the next one may.
    if (!m_hearsVoice && m_widgets)
        ListenForVoice();
    // The project can close while the menu is up, so it is looked up anew at each update and never
    // kept.
    if (VoxelProject* project = GetOpenProject(); project && m_widgets)
        ShowProject(*project);
}

void DenseVoxelActionMenuState::ShowProject(VoxelProject& project)
{
    RenderSchemes& schemes = *project.GetRenderSchemes();
    // These three values decide which controls there are. A change in any of them calls for a
    // rebuild, while changed slider values do not.
    const Arrangement arrangement{&project, schemes.GetCurrentRenderID(),
                                  schemes.GetCurrentRender()->GetActiveVariant()};

    // Rebuilding would take the slider out of the user's hand.
    if (!m_focus.IsActive() && (m_controlsDirty || arrangement != m_arrangement))
    {
        // Both are updated only when the rebuild takes place. A change that arrives while a widget
        // is held therefore stays noticed, and the first update after the release acts on it.
        m_controlsDirty = false;
        m_arrangement = arrangement;
        RefreshRenderControls(project);
    }

    // From here on everything is refreshed at each update, so changes made elsewhere show up too.
    // It follows the rebuild because the values go into the widgets just made.
    m_sliders->ShowValues(project);
    m_options->ShowChoices(schemes);
    ShowMovieControls(*m_widgets, project);
    project.SetAreMovieControlsDirty(false);
    ShowSwitches();
}

void DenseVoxelActionMenuState::RefreshRenderControls(VoxelProject& project)
{
    RefreshHeader(project);
    RefreshShaderPresets(project);
    m_sliders->Rebuild(project);
    m_options->Rebuild(*project.GetRenderSchemes());
    // A single frame leaves nothing to play, so these settings show from two frames on.
    RequireWidget(*m_widgets, "TimeSeriesSettings").SetVisible(project.GetFrameCount() > 1);
    // Must stay last, so that the widgets made by the two rebuilds above are subscribed as well.
    SubscribeWidgets();
}

void DenseVoxelActionMenuState::RefreshHeader(const VoxelProject& project)
{
    // The pictures are for choosing between two projects; one alone goes by its name.
    const VoxelProject* second = m_machine->GetCore()->GetAttachedProject();
    const bool compares = second != nullptr;
    GUIActor& firstButton = RequireWidget(*m_widgets, "ThumbnailBackground");
    GUIActor& secondButton = RequireWidget(*m_widgets, "SecondThumbnailBackground");
    firstButton.SetInteractive(compares);
    secondButton.SetVisible(compares);
    // The accent marks the current project. With no second project the comparison is with null and
    // never holds, so the first button gets the accent.
    PaintWidget(firstButton, &project == second ? "Line" : "Accent");
    PaintWidget(secondButton, &project == second ? "Accent" : "Line");

    // Requests from the previous arrangement must not deliver their pictures after the new ones.
    // Their callbacks also hold references to widgets.
    m_thumbnails.CancelAll();
    RequireWidget(*m_widgets, "FirstProjectThumbnail").SetVisible(compares);
    if (compares)
    {
        ShowThumbnail(*m_machine->GetCore()->GetProject(), "FirstProjectThumbnail");
        ShowThumbnail(*second, "SecondProjectThumbnail");
    }

    auto& name = RequireWidget<Label>(*m_widgets, "ProjectNameLabel");
    // The name is fitted with the label's own font style, since its width depends on the font.
    name.SetText(FitName(project.GetProjectName(), name.fontStyle, k_nameWidth));
    // With a thumbnail 40 wide, the name starts at 60 beside one and at 100 beside two.
    name.SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative,
                      compares ? k_nameAfterTwoThumbnails : k_nameAfterOneThumbnail);
}

void DenseVoxelActionMenuState::ShowThumbnail(const BaseProject& project, const char* picture)
{
    const VolumeLibrary& library = *m_machine->GetCore()->GetVolumeLibrary();
    const std::string name = project.GetProjectName();
    // A project that the library does not know gets an empty name here, and so the default picture
    // below.
    std::string thumbnail = library.HasEntry(name) ? library.GetEntry(name).thumbnail : "";

    // The callback below keeps a reference to this widget, so the widget must live until the
    // picture has arrived or the request is cancelled.
    GUIActor& actor = RequireWidget(*m_widgets, picture);
    if (thumbnail.empty())
        actor.SetTexture(ZR::TextureManager::GetInstance()->GetTexture("defaultProjectThumbnail.pvr", true));
    else
        m_thumbnails.LoadProject(std::move(thumbnail), [&actor](ZR::TexturePtr texture) { actor.SetTexture(texture); });
}

void DenseVoxelActionMenuState::RefreshShaderPresets(const VoxelProject& project)
{
    for (int preset = 0; preset < k_presetCount; ++preset)
    {
        // Presets count from 0 and widgets from 1: preset 0 is shown by "Shader Preset 1" and its
        // "Preset 1 Label".
        const std::string number = std::to_string(preset + 1);
        const bool isSelected = preset == project.GetShaderPreset();
        // Tells a filled slot from an empty one, but only for slots that are not selected: the
        // selected one is black either way.
        const char* color = project.HasShaderPreset(preset) ? "DarkBackground" : "InactiveGray";

        GUIActor& button = RequireWidget(*m_widgets, "Shader Preset " + number);
        PaintWidget(button, isSelected ? "Black" : color);
        button.SetChecked(isSelected);
        SetLabelText(button, "Preset " + number + " Label", ChoiceCaption(number, isSelected));
    }
}

void DenseVoxelActionMenuState::ShowSwitches()
{
    // Over the window the menu has no place in the room to keep.
    const VirtualDisplay& display = *m_machine->GetDisplay();
    GUIActor& lock = RequireWidget(*m_widgets, "LockButton");
    // Only the curved mode lets the user press the lock. Its check mark and colour follow the
    // display's state in every mode.
    lock.SetEnabled(display.GetMode() == VirtualDisplay::Curved);
    lock.SetChecked(display.GetIsLocationLocked());
    PaintWidget(lock, display.GetIsLocationLocked() ? "Accent" : "InactiveGray");

    const bool showsTablet = m_machine->GetCore()->GetTablet()->GetIsShown();
    GUIActor& tablet = RequireWidget(*m_widgets, "TabletIconBorder");
    tablet.SetChecked(showsTablet);
    PaintWidget(tablet, showsTablet ? "Accent" : "InactiveGray");
    // The words follow the same value as the icon, read once above, so the two cannot disagree.
    ShowTabletSwitch(showsTablet);
}

/// Both words stay, and the one that holds is lit.
void DenseVoxelActionMenuState::ShowTabletSwitch(bool isShown)
{
    // The headset's display is seen from further away than the window.
    const bool inHeadset = m_machine->GetCore()->GetVRSelector()->ShouldUseVirtualDisplay();
    const int style = TextEngine::GetInstance().GetFontStyleIndex(inHeadset ? "Regular" : "Small");
    // The word that holds is drawn as a chosen option, and the other is dimmed by a colour tag
    // within its text.
    const auto caption = [](const std::string& word, bool holds) {
        return holds ? ChoiceCaption(word, true) : "<c#555555FF>" + word + "</c>";
    };
    // The two conditions are opposites, so exactly one word is lit: OFF while the tablet is
    // hidden, ON while it is shown.
    RequireWidget<Label>(*m_widgets, "TabletOffText").SetText(caption("OFF", !isShown), style, true);
    RequireWidget<Label>(*m_widgets, "TabletOnText").SetText(caption("ON", isShown), style, true);
}
