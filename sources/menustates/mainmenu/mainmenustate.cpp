/*
 * Runs the main menu: it routes button actions to handlers, keeps the current folder, sort order
 * and picked pair, and opens the chosen projects. Handlers that change what is listed only set
 * m_listDirty; Update then rebuilds the list once, from the libraries and the stored settings.
 * Load has to create the controls, the list and the index before the handlers can use them. While
 * projects are being compared, a pick goes into m_pair, and opening waits for the confirm button.
 */
#include "menustates/mainmenu/mainmenustate.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cardmanager/cardrestorer.h"
#include "datalibraries/volumelibrary.h"
#include "desktop/filedialog.h"
#include "menustates/mainmenu/alphabetindex.h"
#include "menustates/mainmenu/mainmenulist.h"
#include "menustates/menustatemachine.h"
#include "menustates/projectopening.h"
#include "multiplayer/multiplayerclient.h"
#include "presentations/presentationmanager.h"
#include "projectfileio/project.h"
#include "sphinxvoicecontroller/rulesetregistry.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/screensaver.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <utility>

namespace
{
constexpr const char* k_gridSetting = "useProjectGridView";
constexpr const char* k_presentationsSetting = "showPresentationsInMainMenu";
constexpr float k_folderWidth = 250, k_slotNameWidth = 120, k_statusNameWidth = 300;
} // namespace

/// Found before there are tiles, whose names are the user's.
struct MainMenuState::Controls
{
    struct Slot
    {
        GUIActor* button;
        GUIActor* icon;
        Label* label;
    };

    explicit Controls(GUIActor& root)
        : back(root.FindActor("BackButton")),
          confirm(root.FindActor("ConfirmButton")),
          empty(root.FindActor("EmptyHint")),
          title(root.FindActor<Label>("Title")),
          folder(root.FindActor<Label>("CurrentDirLabel")),
          status(root.FindActor<Label>("Status")),
          slots{{root.FindActor("FirstProjectButton"), root.FindActor("FirstProjectIcon"),
                 root.FindActor<Label>("FirstProjectLabel")},
                {root.FindActor("SecondProjectButton"), root.FindActor("SecondProjectIcon"),
                 root.FindActor<Label>("SecondProjectLabel")}}
    {
    }

    GUIActor *back, *confirm, *empty;
    Label *title, *folder, *status;
    // Indexed by ProjectPair::Slot, so the first project's controls must come first.
    Slot slots[2];
};

MainMenuState::MainMenuState(MenuStateMachine* machine) : MenuState(machine) {}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares those types.
MainMenuState::~MainMenuState() = default;

// Ends the listening that Load starts.
void MainMenuState::OnRemoved() { StopListeningForRuleSet(); }

void MainMenuState::Load()
{
    ListenForRuleSet(VoiceCmd::MainMenuFilter);
    std::unique_ptr<GUIActor> tiles = GUILoader::GetInstance().LoadDOC("MainMenuButtonTemplate.xml");
    const std::unique_ptr<GUIActor> letter = GUILoader::GetInstance().LoadDOC("AlphabetButtonTemplate.xml");
    // On failure m_list stays null, which Update checks before it touches anything.
    if (!tiles || !letter || !LoadLayout("MainMenu.xml"))
        return;

    GetEventManager()->Subscribe<ZR::BasicEvents::GUIHover>(this);
    // The pointers are looked up once and kept, so later tiles with the same names as controls
    // cannot be found in their place.
    m_controls = std::make_unique<Controls>(*m_widgets);
    m_list = std::make_unique<MainMenuList>(*m_widgets->FindActor<ScrollWindow>("ScrollList"), std::move(tiles),
                                            *m_machine->GetCore()->GetPresentationLibrary());
    // The index clones its prototype, so the letter's document may go at the end of Load, whereas
    // the list takes over its templates and clones them at each rebuild.
    m_index = std::make_unique<AlphabetIndex>(*m_widgets->FindActor("Content"), *letter->FindActor("Button"));
    m_controls->empty->SetVisible(false);

    BuildFilterButtons();
    RegisterEvents();
    // This and SetComparing use both the controls and the list, and bring the menu to its starting
    // state: top level, one project at a time.
    ShowFolder({});
    SetComparing(false);
}

void MainMenuState::BuildFilterButtons()
{
    GUIActor* container = m_widgets->FindActor("filterContainer");
    const std::unique_ptr<GUIActor> layout = GUILoader::GetInstance().LoadDOC("FilterCheckBoxTemplate.xml");
    // Without the container or the template the menu still works, only without these check boxes.
    if (!container || !layout)
        return;

    // Detached from its document, which is destroyed on return, so that the filters live on under
    // the container.
    GUIActor* filters = container->AddChild(layout->DetachActor("Filters"));
    filters->FindActor("ButtonIconCheckBox")->SetChecked(ConfigManager::GetBoolVariable(k_gridSetting));
    filters->FindActor("ViewPresentationsSwitchCheckBox")
        ->SetChecked(ConfigManager::GetBoolVariable(k_presentationsSetting));
}

void MainMenuState::RegisterEvents()
{
    using Argument = const std::string&;
    // In exhibit mode the configuration and help buttons do nothing.
    const auto openUnlessExhibit = [this](MenuId menu) {
        if (!m_machine->GetCore()->GetScreenSaver()->GetIsExhibitMode())
            m_machine->OpenMenu(menu);
    };
    const std::pair<const char*, std::function<void(Argument)>> handlers[] = {
        {"mm_config", [=](Argument) { openUnlessExhibit(MenuId::Config); }},
        {"mm_help", [=](Argument) { openUnlessExhibit(MenuId::Help); }},
        {"dense_voxel_action", [this](Argument name) { ChooseProject(name); }},
        {"folder_action", [this](Argument name) { ShowFolder(m_currentFolder / name); }},
        {"presentation_action",
         [this](Argument name) { m_machine->GetCore()->GetPresentationManager()->PlayPresentation(name, 0); }},
        {"mm_refresh_scroll_items", [this](Argument) { m_listDirty = true; }},
        {"previous_dir",
         [this](Argument) {
             // From "Heads/CT" this goes to "Heads", then to the empty path, where it stops.
             if (!m_currentFolder.empty())
                 ShowFolder(m_currentFolder.parent_path());
         }},
        {"bad_dense_voxel_path", [this](Argument name) { RelocateProject(name); }},
        {"sort_name",
         [this](Argument) {
             m_sortDescending = !m_sortDescending;
             m_listDirty = true;
         }},
        {"icon_view", [this](Argument) { ToggleSetting(k_gridSetting); }},
        {"projects_presentations_switch", [this](Argument) { ToggleSetting(k_presentationsSetting); }},
        {"select_multiple", [this](Argument) { SetComparing(!m_selectMultiple); }},
        {"first_project", [this](Argument) { m_pair.SetTurn(ProjectPair::First); }},
        {"second_project", [this](Argument) { m_pair.SetTurn(ProjectPair::Second); }},
        {"confirm_selection", [this](Argument) { OpenComparison(); }},
        {"letter", [this](Argument key) { m_list->ScrollTo(m_index->GetOffset(key.c_str()[0])); }},
    };
    for (const auto& [action, handler] : handlers)
        RegisterEvent(action, [handler = handler](const GUIAction& event) { handler(event.argument); });
}

void MainMenuState::Show()
{
    MenuState::Show();
    // The project that was open may have a new thumbnail.
    m_listDirty = true;
}

void MainMenuState::Update(float, ZR::Camera*)
{
    if (!m_list)
        return;

    // A grid spreads over the display, and a row's name takes the width of the list.
    const ViewSurface surface = m_machine->GetDisplay()->GetSurface(DisplayView::Main);
    const float width = float(surface.width) * surface.pointsPerPixelX;
    const bool grid = ConfigManager::GetBoolVariable(k_gridSetting);
    // The exchange stands before the test of the mode, so that the width is stored in either
    // layout. A change missed by the other layout does no harm, because switching layouts rebuilds
    // the list anyway.
    if (std::exchange(m_gridWidth, width) != width && grid)
        m_listDirty = true;
    const float listWidth = m_list->GetWidth();
    // The first layout changes the width from 0, so rows built with the provisional name width are
    // rebuilt with the real one.
    if (std::exchange(m_listWidth, listWidth) != listWidth && !grid)
        m_listDirty = true;

    // Clearing the flag and rebuilding once covers all requests since the last update. It also
    // keeps a tile from being deleted in the middle of its own action.
    if (std::exchange(m_listDirty, false))
        RebuildList();
    // Follows the rebuild, because it reads the offsets that Build has just filled in.
    m_index->Highlight(m_list->GetScrollOffset());
    // Repeated at each update, so a slot's icon also picks up a thumbnail that finishes loading
    // after the pick.
    if (m_selectMultiple)
        ShowPair();
}

void MainMenuState::RebuildList()
{
    const bool presentations = ConfigManager::GetBoolVariable(k_presentationsSetting);
    const bool exhibit = m_machine->GetCore()->GetScreenSaver()->GetIsExhibitMode();
    // Outside exhibit mode the list stays empty, and ListProjects then lets all projects through.
    const std::vector<std::string> keywords = exhibit ? ScreenSaver::GetKeywords() : std::vector<std::string>();
    std::vector<MainMenuItem> items =
        presentations ? ListPresentations(*m_machine->GetCore()->GetPresentationLibrary())
                      : ListProjects(*m_machine->GetCore()->GetVolumeLibrary(), m_currentFolder, keywords);
    // Sorting must precede Build, which fixes positions and records the first item of each
    // initial.
    SortItems(items, m_sortDescending);

    const bool grid = ConfigManager::GetBoolVariable(k_gridSetting);
    m_list->Build(items, grid ? TileArrangement::Grid(m_gridWidth) : TileArrangement::Rows(), *m_index);
    // The tiles are new, so the marks have to be set again; an empty pair hides all badges.
    m_list->Mark(m_selectMultiple ? m_pair : ProjectPair());
    m_controls->title->SetText(presentations ? "<b>Presentations</b>" : "<b>Projects</b>");
    m_controls->empty->SetVisible(items.empty());
    // The new tiles raise no actions here until they are subscribed, so this follows Build.
    SubscribeWidgets();
}

void MainMenuState::ShowFolder(boost::filesystem::path folder)
{
    m_currentFolder = std::move(folder);
    // Cut to fit like any name, while m_currentFolder keeps the full path for comparison.
    m_controls->folder->SetText(FitName(m_currentFolder.string(), m_controls->folder->fontStyle, k_folderWidth));
    // The back button and the title take turns: the title shows at the top level, the button below
    // it.
    m_controls->back->SetVisible(!m_currentFolder.empty());
    m_controls->title->SetVisible(m_currentFolder.empty());
    m_list->ScrollTo(0);
    m_listDirty = true;
}

void MainMenuState::ToggleSetting(const char* name)
{
    ConfigManager::SetBoolVariable(name, !ConfigManager::GetBoolVariable(name));
    // The old offset has no meaning in a list with another layout or other contents.
    m_list->ScrollTo(0);
    m_listDirty = true;
}

// Leaving the mode hides the marks but keeps m_pair, so the earlier picks are back when it is
// entered again.
void MainMenuState::SetComparing(bool comparing)
{
    m_selectMultiple = comparing;
    for (GUIActor* control : {m_controls->confirm, m_controls->slots[0].button, m_controls->slots[1].button})
        control->SetVisible(comparing);
    m_list->Mark(comparing ? m_pair : ProjectPair());
}

void MainMenuState::ShowPair()
{
    for (const ProjectPair::Slot index : {ProjectPair::First, ProjectPair::Second})
    {
        const Controls::Slot& slot = m_controls->slots[index];
        const std::string& name = m_pair[index];
        const char* prompt = index == ProjectPair::First ? "Pick the first" : "Pick the second";
        slot.label->SetText(name.empty() ? prompt : FitName(name, slot.label->fontStyle, k_slotNameWidth));
        slot.button->SetChecked(m_pair.GetTurn() == index);
        // No picture is found for an empty slot or for a project that is not listed, as after a
        // change of folder. The icon then keeps what it last showed.
        if (ZR::TexturePtr picture = m_list->GetPicture(name))
            slot.icon->SetTexture(std::move(picture));
    }
    m_controls->confirm->SetEnabled(m_pair.IsComplete());
}

void MainMenuState::EventReceiver_OnEvent(const ZR::BasicEvents::GUIHover& event)
{
    m_list->SetHovered(event.argument, event.entered);
}

void MainMenuState::OnMenuButton() { m_machine->PopState(); }

void MainMenuState::ChooseProject(const std::string& name)
{
    // An empty second name means that nothing is to be attached.
    if (!m_selectMultiple)
        return OpenProjects(name, {});
    m_pair.Pick(name);
    m_list->Mark(m_pair);
}

void MainMenuState::OpenComparison()
{
    if (m_pair.IsComplete())
        OpenProjects(m_pair[ProjectPair::First], m_pair[ProjectPair::Second]);
}

void MainMenuState::OpenProjects(const std::string& name, const std::string& attachedName)
{
    VolumeLibrary& library = *m_machine->GetCore()->GetVolumeLibrary();
    if (!library.HasEntry(name))
        return;

    MultiplayerClient& client = *m_machine->GetCore()->GetMultiplayerClient();
    if (client.IsActiveState())
    {
        m_machine->GetCore()->GetCardManager()->SetIsRestoringSharedCard(true);
        // Runs for any active client, but only a connected one stops below. One that is active and
        // not yet connected announces the projects and also opens them here.
        AnnounceProjects(*m_machine->GetCore(), name, attachedName);
    }
    // Every member of a session, this one too, opens what the shared state names.
    if (client.GetState() == MultiplayerClient::Connected)
        return;

    Label& status = *m_controls->status;
    // Clears the message of an earlier failure before the new attempt.
    status.SetText("");
    std::string failure;
    if (!OpenInViewer(*m_machine, name, library.GetEntry(name).path, &failure))
    {
        const std::string reason = ProjectIO::GetOpenFailureReason(failure);
        status.SetText("Could not open " + FitName(name, status.fontStyle, k_statusNameWidth) +
                       (reason.empty() ? "" : ": " + reason));
    }
    else if (!attachedName.empty())
        AttachToViewer(*m_machine, attachedName, library.GetEntry(attachedName).path);
}

// Works on a copy of the entry, so the library changes only when a file was chosen and PutEntry
// runs. If the choice fails, the list stays as it is.
void MainMenuState::RelocateProject(const std::string& name)
{
    VolumeLibrary& library = *m_machine->GetCore()->GetVolumeLibrary();
    VolumeLibrary::LibraryEntry entry = library.GetEntry(name);
    if (!library.HasEntry(name) || !ChooseProjectFile(entry.path))
        return;
    library.PutEntry(entry, "", true);
    m_listDirty = true;
}
