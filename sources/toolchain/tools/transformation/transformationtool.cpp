#include "toolchain/tools/transformation/transformationtool.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

using Radial = RadialMenuComponent;

namespace
{
const bool k_registered = ToolchainRegistry::Register<TransformationTool>("TransformationTool");

constexpr float k_hapticStep = 0.05f;
constexpr float k_minHandDistance = 1e-4f;
constexpr glm::ivec4 k_boxColor(76, 157, 189, 100);
constexpr glm::ivec4 k_pickedBoxColor(222, 180, 87, 255);

bool Contains(const ITransformation& placement, const glm::vec3& worldPoint)
{
    const glm::vec3 point = placement.WorldToLocal(worldPoint);
    const auto [low, high] = placement.GetBounds();
    return glm::all(glm::lessThan(low, point)) && glm::all(glm::lessThan(point, high));
}
} // namespace

void TransformationTool::Init(const pugi::xml_node&)
{
    auto* menu = m_tool->GetComponent<Radial>();
    if (!menu)
        return;

    ZR::TextureManager& textures = *ZR::TextureManager::GetInstance();
    menu->SetLabel(Radial::Up, "Rotate Data");
    menu->SetIcon(Radial::Up, textures.GetTexture("RotateData.pvr"));
    menu->SetCallback(Radial::Up, Radial::Activated, [this] { ToggleSpin(); });
    menu->SetIcon(Radial::Down, textures.GetTexture("Transformation_LaserPointer.pvr"));
    menu->SetCallback(Radial::Down, Radial::Activated, [this] { SetPointerOn(!m_pointerOn); });
    menu->SetLabel(Radial::Centre, "Cancel");
    SetPointerOn(false);
}

VoxelProject* TransformationTool::GetVolume(size_t index) const
{
    auto* volume = index == 0 ? dynamic_cast<VoxelProject*>(GetCore().GetProject()) : GetCore().GetAttachedProject();
    return volume && volume->GetTransformation() ? volume : nullptr;
}

TransformationTool::Volumes TransformationTool::Pick() const
{
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    Volumes all;
    for (size_t i = 0; i < k_volumeCount; ++i)
    {
        const VoxelProject* volume = GetVolume(i);
        if (volume && Contains(*volume->GetTransformation(), tip))
            return Volumes().set(i);
        all[i] = volume != nullptr;
    }
    return all;
}

TransformationTool* TransformationTool::GetPartner() const
{
    auto* other = m_tool->GetOtherHandComponent<TransformationTool>();
    return other && (other->m_held & m_held).any() ? other : nullptr;
}

bool TransformationTool::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger && button != Controller::Grip)
        return false;
    // The other grab button changes nothing while one holds.
    if (m_held.any())
        return true;

    m_grabButton = button;
    m_held = Pick();
    if (TransformationTool* partner = GetPartner())
    {
        // A hand on both volumes joins a hand on one.
        partner->m_held = m_held &= partner->m_held;
        partner->Rebase();
    }
    Rebase();
    return m_held.any();
}

bool TransformationTool::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != m_grabButton || m_held.none())
        return false;
    Release();
    return true;
}

void TransformationTool::Release()
{
    if (TransformationTool* partner = GetPartner())
        partner->Rebase();
    m_held.reset();
}

void TransformationTool::Rebase()
{
    m_handAtGrab = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    m_tipAtGrab = GetControllerTipWorldPosition(m_tool->GetController());
    for (size_t i = 0; i < k_volumeCount; ++i)
    {
        const VoxelProject* volume = GetVolume(i);
        m_volumesAtGrab[i] = volume ? volume->GetTransformation()->GetTransform() : glm::mat4(1);
        m_namesAtGrab[i] = volume ? volume->GetProjectName() : "";
    }
}

void TransformationTool::Update(float)
{
    // A menu may have consumed the release, or another user opened other data meanwhile.
    if (!Hands::IsPressed(*m_tool->GetController(), m_grabButton) || HasDataChanged())
        Release();
    if (m_held.any())
        Drag();
    if (m_pointerOn)
        DrawPointer();
    ShowBoundingBoxes();
}

bool TransformationTool::HasDataChanged() const
{
    for (size_t i = 0; i < k_volumeCount; ++i)
    {
        if (m_held[i] && (!GetVolume(i) || GetVolume(i)->GetProjectName() != m_namesAtGrab[i]))
            return true;
    }
    return false;
}

void TransformationTool::Drag()
{
    const glm::mat4 hand = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    if (glm::distance(glm::vec3(hand[3]), m_lastHapticPosition) > k_hapticStep)
    {
        m_lastHapticPosition = hand[3];
        m_tool->GetController()->SetHapticPulse(0.5f);
    }

    const TransformationTool* partner = GetPartner();
    if (partner && !m_tool->IsRightHand())
        return;

    const glm::mat4 motion = partner ? GetTwoHandedMotion(*partner) : hand * glm::inverse(m_handAtGrab);
    for (size_t i = 0; i < k_volumeCount; ++i)
    {
        if (!m_held[i])
            continue;
        GetVolume(i)->GetTransformation()->SetTransform(motion * m_volumesAtGrab[i]);
        GetVolume(i)->SetIsTransformationDirty(true);
    }
}

/// The point between the tips carries the data, the line between them turns it, and the hands' distance scales it.
glm::mat4 TransformationTool::GetTwoHandedMotion(const TransformationTool& left) const
{
    const ControllerPtr &rightHand = m_tool->GetController(), &leftHand = left.m_tool->GetController();
    const glm::vec3 rightTip = GetControllerTipWorldPosition(rightHand),
                    leftTip = GetControllerTipWorldPosition(leftHand);
    const glm::vec3 line0 = m_tipAtGrab - left.m_tipAtGrab, line1 = rightTip - leftTip;
    const float distance0 = glm::distance(m_handAtGrab[3], left.m_handAtGrab[3]);
    const float distance1 = glm::distance(rightHand->position, leftHand->position);

    glm::mat4 motion = glm::translate(glm::mat4(1), (rightTip + leftTip) / 2.0f);
    if (std::min({glm::length(line0), glm::length(line1), distance0, distance1}) > k_minHandDistance)
    {
        motion *= glm::mat4_cast(glm::quat(glm::normalize(line0), glm::normalize(line1)));
        motion = glm::scale(motion, glm::vec3(distance1 / distance0));
    }
    return glm::translate(motion, -(m_tipAtGrab + left.m_tipAtGrab) / 2.0f);
}

void TransformationTool::ShowBoundingBoxes() const
{
    const auto* other = m_tool->GetOtherHandComponent<TransformationTool>();
    const Volumes held = other ? m_held | other->m_held : m_held;
    for (size_t i = 0; i < k_volumeCount; ++i)
    {
        if (VoxelProject* volume = GetVolume(i))
            volume->SetBoundingBoxEnabled(true, held[i] && GetVolume(1) ? k_pickedBoxColor : k_boxColor);
    }
}

void TransformationTool::SetPointerOn(bool on)
{
    m_pointerOn = on;
    m_tool->GetComponent<Radial>()->SetLabel(Radial::Down, on ? "Turn Off Pointer" : "Turn On Pointer");
}

void TransformationTool::DrawPointer() const
{
    glm::ivec3 color = Hands::GetColor("Accent");
    if (GetCore().GetMultiplayerClient()->GetState() >= MultiplayerClient::Connected)
        color = (glm::ivec3(ConfigManager::GetIntVariable("avatarColorARGB")) >> glm::ivec3(16, 8, 0)) & 0xFF;
    if (const auto* pointer = m_tool->GetComponent<LinePointerComponent>())
        pointer->DrawLine(m_tool->GetController(), 0.5f, 0.002f, color, true);
}

void TransformationTool::ToggleSpin() const
{
    VoxelProject* volume = GetVolume(0);
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (!volume)
        return;
    if (client.GetState() == MultiplayerClient::Connected)
        return client.UpdateSpinData(!GetCore().GetWorldState()->Values().spinData);

    volume->SetRotateZ(!volume->GetRotateZ());
    if (client.GetState() == MultiplayerClient::Recording)
        client.UpdateSpinData(volume->GetRotateZ());
}
