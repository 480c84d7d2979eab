#include "toolchain/tools/multiplayer/multiplayertoollogic.h"

#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<MultiplayerToolLogic>("MultiplayerToolLogic");
} // namespace

MultiplayerToolLogic::~MultiplayerToolLogic() = default;

void MultiplayerToolLogic::Init(const pugi::xml_node&)
{
    m_micOffIcon = ZR::TextureManager::GetInstance()->GetTexture("micOff.pvr", true);
    m_micOnIcon = ZR::TextureManager::GetInstance()->GetTexture("micOn.pvr", true);
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetLabel(Radial::Centre, "Cancel");
        radial->SetCallback(Radial::Down, Radial::Activated, [this] { ToggleMute(); });
    }
    ShowMuteState();
}

bool MultiplayerToolLogic::IsDisabled() const
{
    return GetCore().GetMultiplayerClient()->GetState() != MultiplayerClient::Connected;
}

/// The radial menu shows the microphone as it is when it opens.
bool MultiplayerToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad)
        return false;
    ShowMuteState();
    return true;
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
