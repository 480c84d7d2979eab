/*
 * Shows the settings menu one tab at a time. A press on a tab button reaches SelectTab, which
 * repaints the buttons and has BuildTab replace the page and its bindings. Updates refresh the
 * shown tab, and events go to that tab first and then to the handlers registered in Load.
 */
#include "menustates/config/configmenustate.h"

#include "menustates/config/settingstab.h"
#include "menustates/menustatemachine.h"
#include "menustates/widgetlookup.h"

namespace
{
// A tab is known by its index in this table, and the first entry is the one shown on opening.
constexpr struct
{
    const char* button; ///< Also its action.
    const char* label;
    const char* caption;
    const char* layout;
    void (*bind)(SettingsTab&, Core&);
} k_tabs[] = {
    {"button_generalTab", "GeneralLabel", "General", "ConfigMenu_General.xml", BindGeneralTab},
    {"button_octreeTab", "OctreeLabel", "Rendering", "ConfigMenu_Octree.xml", BindRenderingTab},
    {"button_captureTab", "VideoLabel", "Video", "ConfigMenu_VideoCapture.xml", BindVideoTab},
    {"button_audioTab", "AudioLabel", "Audio", "ConfigMenu_Audio.xml", BindAudioTab},
    {"button_controllerTab", "ControllerLabel", "Controller", "ConfigMenu_Controller.xml", BindControllerTab},
};
} // namespace

ConfigMenuState::ConfigMenuState(MenuStateMachine* machine) : MenuState(machine) {}

// Defined here because the header only declares SettingsTab, and the unique_ptr needs the complete
// type to delete it.
ConfigMenuState::~ConfigMenuState() = default;

void ConfigMenuState::Load()
{
    if (!LoadLayout("ConfigMenu.xml"))
        return;

    RegisterEvent("volaction_close", [this](const GUIAction&) { m_machine->PopState(); });
    for (size_t index = 0; index < std::size(k_tabs); ++index)
    {
        RegisterEvent(k_tabs[index].button, [this, index](const GUIAction& event) {
            // Every update refreshes the shown tab.
            if (event.argument != "refresh")
                SelectTab(index);
        });
    }
    SelectTab(0);
}

void ConfigMenuState::SelectTab(size_t index)
{
    for (const auto& tab : k_tabs)
    {
        const bool isSelected = &tab == &k_tabs[index];
        GUIActor& button = RequireWidget(*m_widgets, tab.button);
        PaintWidget(button, isSelected ? "Background" : "FaintBackground");
        RequireWidget(button, "ActiveLine").SetVisible(!isSelected);
        SetLabelText(button, tab.label, ChoiceCaption(tab.caption, isSelected));
    }
    BuildTab(index);
}

void ConfigMenuState::BuildTab(size_t index)
{
    GUIActor& content = RequireWidget(*m_widgets, "TabContent");
    // The old tab goes before its widgets, since its bindings hold references to the page that
    // DeleteChildren removes.
    m_tab.reset();
    content.DeleteChildren();

    m_tab = std::make_unique<SettingsTab>(*content.AddChild(LoadPrototype(k_tabs[index].layout, "ScrollingList")));
    m_tab->SetSubscriber([this] { SubscribeWidgets(); });
    // Binding comes before the refresh, which works on what has been bound, and subscribing comes
    // last, when the page is filled.
    k_tabs[index].bind(*m_tab, *m_machine->GetCore());
    m_tab->Refresh();
    SubscribeWidgets();
}

void ConfigMenuState::Update(float seconds, ZR::Camera*)
{
    if (m_tab)
        m_tab->Refresh(seconds);
}

void ConfigMenuState::EventReceiver_OnEvent(const GUIAction& event)
{
    // Actions that the tab does not know, such as the tab buttons and the close button, fall
    // through to the registered events.
    if (!m_tab || !m_tab->Handle(event))
        MenuState::EventReceiver_OnEvent(event);
}

void ConfigMenuState::OnMenuButton() { m_machine->PopState(); }
