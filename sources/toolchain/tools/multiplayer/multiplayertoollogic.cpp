/*
 * Runs the confetti spray, the slide steps, the microphone and the offer to open a data card from
 * one hand's tool. Button and menu handlers mostly just set `m_rebuildRadial`, and the next
 * `Update` rebuilds the menu. `m_showSessionItems` and `m_declinedDataFile` then decide between
 * the session's items and the prompt for the card on the shown slide. The spray is on for as long
 * as the confetti manager's emitter is this tool's own point.
 */
#include "toolchain/tools/multiplayer/multiplayertoollogic.h"

#include "core.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "handheld/confirmationprompt.h"
#include "interactiveobject/interactiveobject.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "stage/confettimanager.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/slidestepping.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<MultiplayerToolLogic>("MultiplayerToolLogic");
} // namespace

// The sprayer is shared with the confetti manager, and its address is what tells this tool's spray
// from another's.
MultiplayerToolLogic::MultiplayerToolLogic(Tool* tool)
    : ToolComponent(tool), m_sprayer(std::make_shared<InteractivePoint>())
{
}

MultiplayerToolLogic::~MultiplayerToolLogic() = default;

void MultiplayerToolLogic::Init(const pugi::xml_node&)
{
    ZR::TextureManager& textures = *ZR::TextureManager::GetInstance();
    m_confettiIcon = textures.GetTexture("confetti.pvr", true);
    m_nextIcon = textures.GetTexture("next_icon.pvr", true);
    m_previousIcon = textures.GetTexture("previous_icon.pvr", true);
    m_micOffIcon = textures.GetTexture("micOff.pvr", true);
    m_micOnIcon = textures.GetTexture("micOn.pvr", true);
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetLabel(Radial::Centre, "Cancel");
        radial->SetItem(Radial::Right, m_nextIcon, "Next Slide", [this] { NextSlide(); });
        radial->SetItem(Radial::Left, m_previousIcon, "Previous Slide", [this] { PreviousSlide(); });
    }
    // Comes after the icons are loaded, because it puts them into the menu.
    ShowSessionItems(true);
}

bool MultiplayerToolLogic::IsDisabled() const
{
    // States on the way to a connection count as disabled too.
    return GetCore().GetMultiplayerClient()->GetState() != MultiplayerClient::Connected;
}

bool MultiplayerToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
    {
        StartSpray();
        return true;
    }
    // The grip also stops a spray, but the press is not used up and the method goes on to return
    // false.
    if (button == Controller::Grip)
        StopSpray();
    if (button != Controller::Touchpad)
        return false;
    // The slide may have changed since: a data card not yet declined is offered again.
    if (const std::optional card = GetShownDataCard(); card && *card != m_declinedDataFile)
    {
        // Lets `RebuildRadial` show the prompt again in place of the session's items.
        m_showSessionItems = false;
        m_declinedDataFile.clear();
    }
    // The rebuild is left to the next `Update`.
    m_rebuildRadial = true;
    return true;
}

bool MultiplayerToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
    {
        StopSpray();
        return true;
    }
    // While a data card is on offer the Down item is empty, so there is no microphone to show.
    if (button != Controller::Touchpad || !m_showSessionItems)
        return false;
    // The radial menu shows the microphone as it is when it opens.
    ShowMuteState();
    return true;
}

void MultiplayerToolLogic::Update(float)
{
    // Comes before the check for a spray, as the menu must be rebuilt whether or not one is
    // running.
    if (m_rebuildRadial)
        RebuildRadial();
    if (!IsSpraying())
        return;
    // A release that went elsewhere ends the spray too.
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller || !Hands::IsPressed(*controller, Controller::Trigger))
        StopSpray();
    else
        FollowHand();
}

// False once another emitter has taken over, so `StopSpray` does not end a spray that is not this
// tool's.
bool MultiplayerToolLogic::IsSpraying() const { return GetCore().GetConfettiManager()->GetEmitter() == m_sprayer; }

void MultiplayerToolLogic::StartSpray()
{
    // The sprayer is placed before it becomes the emitter, or the spray could start where the hand
    // was last time.
    FollowHand();
    GetCore().GetConfettiManager()->SetEmitter(m_sprayer);
    // The start is shared as the session's time; `StopSpray` shares 0 instead.
    ShareSpray(GetCore().GetMultiplayerClient()->GetTime());
}

void MultiplayerToolLogic::StopSpray()
{
    if (!IsSpraying())
        return;
    GetCore().GetConfettiManager()->SetEmitter(nullptr);
    ShareSpray(0);
}

void MultiplayerToolLogic::ShareSpray(double since) const
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    // Outside an active session the spray stays local.
    if (client.IsActiveState())
        client.UpdateConfetti({since, m_tool->IsRightHand()});
}

void MultiplayerToolLogic::FollowHand()
{
    if (const ControllerPtr& controller = m_tool->GetController())
        m_sprayer->SetPositionAndRotation(controller->position, controller->transform);
}

void MultiplayerToolLogic::PartyMode()
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (client.IsActiveState())
    {
        client.UpdatePartyMode(client.GetTime());
        // In a session the client is told, and confetti is shot directly only while a narration is
        // being recorded. Without a session it is always shot here.
        if (GetCore().GetNarrationPlayer()->GetState() != NarrationPlayer::Recording)
            return;
    }
    GetCore().GetConfettiManager()->ShootConfetti();
}

void MultiplayerToolLogic::RebuildRadial()
{
    // Cleared first, so that a request made during the rebuild is kept for the next frame.
    m_rebuildRadial = false;
    // The prompt needs both a data card on the shown slide and no earlier answer to it.
    if (m_showSessionItems || !GetShownDataCard())
        return ShowSessionItems(true);
    ShowSessionItems(false);
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    // The callbacks run later, when the slide may have changed, so they look up the shown card
    // again.
    prompt.SetOption1Callback([this] { LaunchData(); });
    prompt.SetOption2Callback([this] { DeclineData(); });
    prompt.SetOption1Text("Launch Data");
    prompt.SetOption2Text("Don't Launch Data");
    prompt.Show();
}

void MultiplayerToolLogic::ShowSessionItems(bool shown)
{
    m_showSessionItems = shown;
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    if (!shown)
    {
        // Only Up and Down are emptied; the slide steps on Left and Right stay usable beside the
        // prompt.
        for (const int item : {Radial::Up, Radial::Down})
            radial->SetItem(item, nullptr, "", {});
        return;
    }
    radial->SetItem(Radial::Up, m_confettiIcon, "Party Mode", [this] { PartyMode(); });
    // Only the callback is set here; the icon and label depend on the microphone and come from
    // `ShowMuteState`.
    radial->SetCallback(Radial::Down, Radial::Activated, [this] { ToggleMute(); });
    ShowMuteState();
}

std::optional<std::string> MultiplayerToolLogic::GetShownDataCard() const
{
    const std::vector slides = GetCore().GetSupplementalLibrary()->GetActiveFilesList();
    const int shown = GetCore().GetSupplementalFileManager()->GetSlideIndex();
    // The index is checked before it is used: with no slides, or one past the end, there is no
    // card.
    if (shown < 0 || shown >= int(slides.size()) ||
        SupplementalLibrary::GetFileFormat(slides[size_t(shown)]) != SupplementalLibrary::QZC)
        return std::nullopt;
    return slides[size_t(shown)].string();
}

void MultiplayerToolLogic::NextSlide() { StepSlide(true); }

void MultiplayerToolLogic::PreviousSlide() { StepSlide(false); }

void MultiplayerToolLogic::StepSlide(bool forward)
{
    StepSlides(GetCore(), forward);
    // An answer holds for one stay on a slide: stepping away and back offers the card again.
    m_declinedDataFile.clear();
    m_rebuildRadial = true;
    m_showSessionItems = false;
}

void MultiplayerToolLogic::LaunchData()
{
    m_rebuildRadial = true;
    m_declinedDataFile.clear();
    // If the slide shown by now has no card, nothing is launched and the rebuild brings back the
    // session's items.
    if (const std::optional card = GetShownDataCard())
    {
        GetCore().GetSupplementalFileManager()->LaunchQZC(*card);
        // Opened, it is not offered again on this slide.
        m_declinedDataFile = *card;
        m_showSessionItems = true;
    }
}

void MultiplayerToolLogic::DeclineData()
{
    m_rebuildRadial = true;
    m_showSessionItems = true;
    // Remembered so that the next touchpad press does not offer the same card again. With no card
    // shown, nothing is remembered.
    m_declinedDataFile = GetShownDataCard().value_or("");
}

void MultiplayerToolLogic::ShowMuteState()
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    const bool muted = GetCore().GetMultiplayerClient()->GetIsMuted();
    // Icon and label show what a press will do, not the present state: when muted, the
    // microphone-on icon and "Unmute".
    radial->SetIcon(Radial::Down, muted ? m_micOnIcon : m_micOffIcon);
    radial->SetLabel(Radial::Down, muted ? "Unmute" : "Mute");
}

void MultiplayerToolLogic::ToggleMute()
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    client.SetIsMuted(!client.GetIsMuted());
    // Both flags are set, so neither hand's menu keeps the old state.
    client.SetAreMenusDirty({true, true});
    ShowMuteState();
}
