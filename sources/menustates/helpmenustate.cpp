/*
 * Fills a scrolling list with one button per training topic and plays the presentation of the one
 * pressed. The buttons are clones of a template, and they share one action, so the file to play
 * travels as the button's argument. A single table supplies both this list and `GetTopics`.
 */
#include "menustates/helpmenustate.h"

#include "core.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrverify.h"

namespace
{
// Serves as the distance between buttons, the measure of the list's length and the snap interval,
// so that scrolling comes to rest on whole rows.
constexpr float k_rowPitch = 85;
constexpr const char* k_trainingFolder = "training/";

constexpr HelpTopic k_topics[] = {
    {"Intro to Controls", "OculusControlTutorial.qzp"},
    {"Transformation Tool", "Transformation.qzp"},
    {"Cutting Plane Tool", "CutplaneTool.qzp"},
    {"Visualization Settings", "VisualizationSetting.qzp"},
    {"Watching Narrations", "ResumePlayback.qzp"},
    {"Measuring Tool", "MeasureTool.qzp"},
    {"Decorate Data Tool", "DecorateDataTool.qzp"},
    {"Studio Tool", "StudioTool.qzp"},
    {"Camera Tool", "CameraTool.qzp"},
    {"Label Tool", "LabelTool.qzp"},
    {"Narration Tool", "NarrationTool.qzp"},
    {"Raycaster Tool", "RayCasterTool.qzp"},
};
} // namespace

// The table is static, so the span stays valid for the whole run.
std::span<const HelpTopic> HelpMenuState::GetTopics() { return k_topics; }

void HelpMenuState::Load()
{
    // Without the layout there is no list and no event; the menu button still closes the menu.
    if (!LoadLayout("HelpMenu.xml"))
        return;
    BuildTopicList();
    RegisterEvent("help_menu_action", [this](const GUIAction& action) { PlayTopic(action.argument); });
    RegisterEvent("help_exit", [this](const GUIAction&) { m_machine->PopState(); });
}

void HelpMenuState::PlayTopic(const std::string& file)
{
    PresentationManager& presentations = *m_machine->GetCore()->GetPresentationManager();
    // Both players are stopped first, so that neither a presentation nor a narration runs on
    // beside the topic.
    presentations.StopPlaying(true);
    m_machine->GetCore()->GetNarrationPlayer()->StopPlaying();
    boost::filesystem::path path(file);
    presentations.PlayPresentation(path);
    presentations.UpdatePresentationOverview();
}

void HelpMenuState::BuildTopicList()
{
    // Owns the template only until this function returns, which is why the list gets clones and
    // not the prototype itself.
    const std::unique_ptr<GUIActor> layout = GUILoader::GetInstance().LoadDOC("HelpMenuButtonTemplate.xml");
    GUIActor* prototype = layout ? layout->FindActor("Button") : nullptr;
    auto* list = m_widgets->FindActor<ScrollWindow>("ScrollList");
    // The label is checked once on the prototype; the loop then uses the label of each clone
    // without a test.
    if (!prototype || !list ||
        !QZCHECK(prototype->FindActor<Label>("ButtonLabel"), "The help menu's button template has no ButtonLabel"))
        return;

    float top = 0;
    for (const auto& [title, file] : k_topics)
    {
        GUIActor* button = list->AddChild(prototype->CloneTree());
        button->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, top);
        button->SetName(title);
        // The argument is the path that `PlayTopic` receives, such as "training/LabelTool.qzp".
        button->SetArgument(std::string(k_trainingFolder) + file);
        button->FindActor<Label>("ButtonLabel")->SetText(title);
        top += k_rowPitch;
    }
    // After the loop `top` is the end of the last row: 12 topics make 1020, with the last button
    // at 935.
    list->SetInternalLength(top);
    list->SetSnapInterval(k_rowPitch);
}

void HelpMenuState::OnMenuButton() { m_machine->PopState(); }
