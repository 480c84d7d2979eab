#include "toolchain/tools/multiplayer/multiplayertoollogic.h"

#include "core.h"
#include "interactiveobject/interactiveobject.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "stage/confettimanager.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<MultiplayerToolLogic>("MultiplayerToolLogic");
} // namespace

MultiplayerToolLogic::MultiplayerToolLogic(Tool* tool)
    : ToolComponent(tool), m_sprayer(std::make_shared<InteractivePoint>())
{
}

MultiplayerToolLogic::~MultiplayerToolLogic() = default;

void MultiplayerToolLogic::Init(const pugi::xml_node&)
{
    ZR::TextureManager& textures = *ZR::TextureManager::GetInstance();
    m_confettiIcon = textures.GetTexture("confetti.pvr", true);
    m_micOffIcon = textures.GetTexture("micOff.pvr", true);
    m_micOnIcon = textures.GetTexture("micOn.pvr", true);
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetLabel(Radial::Centre, "Cancel");
        radial->SetItem(Radial::Up, m_confettiIcon, "Party Mode", [this] { PartyMode(); });
        radial->SetCallback(Radial::Down, Radial::Activated, [this] { ToggleMute(); });
    }
    ShowMuteState();
}

bool MultiplayerToolLogic::IsDisabled() const
{
    return GetCore().GetMultiplayerClient()->GetState() != MultiplayerClient::Connected;
}

bool MultiplayerToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
    {
        StartSpray();
        return true;
    }
    if (button == Controller::Grip)
        StopSpray();
    return false;
}

bool MultiplayerToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
    {
        StopSpray();
        return true;
    }
    if (button != Controller::Touchpad)
        return false;
    // The radial menu shows the microphone as it is when it opens.
    ShowMuteState();
    return true;
}

void MultiplayerToolLogic::Update(float)
{
    if (!IsSpraying())
        return;
    // A release that went elsewhere ends the spray too.
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller || !Hands::IsPressed(*controller, Controller::Trigger))
        StopSpray();
    else
        FollowHand();
}

bool MultiplayerToolLogic::IsSpraying() const
{
    return GetCore().GetConfettiManager()->GetEmitter() == m_sprayer;
}

void MultiplayerToolLogic::StartSpray()
{
    FollowHand();
    GetCore().GetConfettiManager()->SetEmitter(m_sprayer);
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
        if (GetCore().GetNarrationPlayer()->GetState() != NarrationPlayer::Recording)
            return;
    }
    GetCore().GetConfettiManager()->ShootConfetti();
}

void MultiplayerToolLogic::ShowMuteState()
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    const bool muted = GetCore().GetMultiplayerClient()->GetIsMuted();
    radial->SetIcon(Radial::Down, muted ? m_micOnIcon : m_micOffIcon);
    radial->SetLabel(Radial::Down, muted ? "Unmute" : "Mute");
}

void MultiplayerToolLogic::ToggleMute()
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    client.SetIsMuted(!client.GetIsMuted());
    client.SetAreMenusDirty({true, true});
    ShowMuteState();
}
