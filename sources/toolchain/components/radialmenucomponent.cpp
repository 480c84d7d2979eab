/*
 * Runs a menu of up to four items from press to choice. A touchpad press leaves a request,
 * `OpenIfRequested` turns it into an open menu fixed in the world, and each update then finds the
 * section under the tip or thumb and runs the callbacks for leaving, entering and holding it. A
 * release runs the chosen callback and closes the menu. Whether it is open is asked of `Hands` and
 * not stored here, while the selection and the mask of active sections are members that opening
 * sets afresh.
 */
#include "toolchain/components/radialmenucomponent.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/toolchain.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>
#include <utility>

namespace
{
// Indexed by `Section`, so the order must stay Up, Down, Left, Right.
constexpr glm::vec2 k_sectionDirections[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
constexpr float k_sectionDistance = 0.1f;
// Neighbouring sections lie 0.141 apart, less than two radii, so their circles overlap slightly
// and `GetSectionAt` has to compare distances.
constexpr float k_sectionRadius = 0.075f;
constexpr float k_walkAwayDistance = 0.5f;
constexpr glm::vec4 k_unselectedColor = glm::vec4(40, 40, 40, 255) / 255.0f;
} // namespace

RadialMenuComponent::Section RadialMenuComponent::SectionFromLabelSuffix(const std::string& suffix)
{
    // An unknown suffix gives the end index, 5, which is `None`.
    return Section(std::ranges::find(k_labelSuffixes, suffix) - k_labelSuffixes.begin());
}

RadialMenuComponent::RadialMenuComponent(Tool* tool)
    : ToolComponent(tool), m_menu(tool->GetToolchain()->CreateRadialMenu())
{
    // An empty actor stands in for a missing menu, so the other methods can use `m_menu` without a
    // null check.
    if (!m_menu)
        m_menu = std::make_unique<GUIActor>();
}

RadialMenuComponent::~RadialMenuComponent() = default;

std::string RadialMenuComponent::GetLabel(int section) const
{
    const auto found = m_labels.find(section);
    return found != m_labels.end() ? found->second : "";
}

void RadialMenuComponent::SetIcon(int section, std::shared_ptr<ZR::Texture> icon)
{
    if (!icon)
        icon = ZR::TextureManager::GetInstance()->GetTexture("blank.pvr");
    if (GUIActor* item = m_menu->GetChild(section))
        item->ForEachChild([&](GUIActor* picture) { picture->SetTexture(icon); });
}

void RadialMenuComponent::SetCallback(int section, int kind, std::function<void()> callback)
{
    // A kind outside the enum is treated like an empty function and stores nothing.
    if (callback && kind >= Entered && kind <= Held)
        m_callbacks[{section, kind}] = std::move(callback);
    else
        m_callbacks.erase({section, kind});
}

void RadialMenuComponent::SetItem(int section, std::shared_ptr<ZR::Texture> icon, const std::string& label,
                                  std::function<void()> onActivated)
{
    SetIcon(section, std::move(icon));
    SetCallback(section, Activated, std::move(onActivated));
    SetLabel(section, label);
}

void RadialMenuComponent::Run(CallbackKind kind, Section section) const
{
    // A copy, since a callback may replace itself.
    if (const auto found = m_callbacks.find({section, kind}); found != m_callbacks.end())
        std::function(found->second)();
}

bool RadialMenuComponent::IsOpen() const { return Hands::IsRadialMenuOpen(GetCore(), m_tool->IsRightHand()); }

bool RadialMenuComponent::IsPointingMode() const
{
    return !Hands::GetSetting(m_tool->IsRightHand(), "RadialMenuTouchpadMode");
}

bool RadialMenuComponent::IsTeleportGesture() const
{
    // On a touchpad, a press with the grip held aims the teleport, so it must not ask for the menu
    // as well. Thumbstick controllers have no such clash.
    const auto* swipe = m_tool->GetComponent<SwipeControlComponent>();
    return swipe && !swipe->UsesThumbstick() && Hands::IsPressed(*m_tool->GetController(), Controller::Grip) &&
           Hands::GetSetting(m_tool->IsRightHand(), "Teleport");
}

bool RadialMenuComponent::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (ConfigManager::GetBoolVariable("demoMode"))
        return false;
    // Only a trigger pressed while the menu is open may choose an item on release. One already
    // held when the menu opens doesn't count, since `Open` clears the flag.
    if (button == Controller::Trigger)
        return m_triggerArmed = IsOpen();

    if (button == Controller::Touchpad && IsOpen())
        m_closeOnRelease = true;
    else if (button == Controller::Touchpad)
        m_openRequested = !IsTeleportGesture();
    // The touchpad press is passed on even when it asks for the menu, so that other components can
    // still set their items.
    return false;
}

void RadialMenuComponent::OpenIfRequested()
{
    if (std::exchange(m_openRequested, false))
        Open();
}

bool RadialMenuComponent::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    const bool byTrigger = button == Controller::Trigger && m_triggerArmed;
    // A first click that has selected nothing leaves the menu open.
    const bool byTouchpad = button == Controller::Touchpad && (m_closeOnRelease || m_selection < Centre);
    if (!IsOpen())
        return false;
    if (byTrigger || byTouchpad)
        Activate();
    return byTrigger || button == Controller::Touchpad;
}

bool RadialMenuComponent::OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad && IsOpen())
        Run(Exited, m_selection);
    return false;
}

void RadialMenuComponent::Open()
{
    // The mask must be fresh before the test: without an active section the menu stays shut.
    UpdateActiveSections();
    if (!m_activeSections)
        return;

    const bool right = m_tool->IsRightHand();
    PlaceMenu();
    // `None` differs from whatever the first update finds, so that update runs `Entered` even for
    // the centre.
    m_selection = None;
    m_closeOnRelease = m_triggerArmed = false;
    ShowSelection(Centre);

    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    display.SetViewVisible(Hands::GetRadialView(right), true);
    display.StartScaleTimer(right);
    GetCore().GetMenuStateMachine()->SetRadialMenu(m_menu.get(), right);
    if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
        swipe->ResetActiveMode();
}

void RadialMenuComponent::OnPutAway()
{
    // A request left pending would open the menu at the next `OpenIfRequested`.
    m_openRequested = false;
    Close();
}

void RadialMenuComponent::Close()
{
    GetCore().GetVirtualDisplay()->SetViewVisible(Hands::GetRadialView(m_tool->IsRightHand()), false);
    // No `Exited` callback runs here, so whatever `Entered` began has to be ended elsewhere when
    // the menu closes.
    m_selection = None;
    // Peers hear of it at once, without waiting for another update.
    Share();
}

void RadialMenuComponent::ShowForHand(bool rightHand)
{
    GetCore().GetMenuStateMachine()->SetRadialMenu(m_menu.get(), rightHand);
}

void RadialMenuComponent::Activate()
{
    m_tool->GetController()->SetHapticPulse(1);
    // This must come before `Close`, which sets the selection to `None`.
    Run(Activated, m_selection);
    Close();
}

/// Upright at the tip, and facing the user.
void RadialMenuComponent::PlaceMenu()
{
    const glm::vec3 centre = GetControllerTipWorldPosition(m_tool->GetController());
    // Dropping the height keeps the menu upright however high the head is.
    const glm::vec2 toHead = GetCore().GetVRWorldTransform()->GetHeadPosition() - centre;
    // With the head straight above the tip there is no direction to normalize, so a fixed one is
    // used.
    const glm::vec2 facing = toHead == glm::vec2(0) ? glm::vec2(0, -1) : glm::normalize(toHead);
    // The columns are the axes and the origin. Facing (0, -1) gives the right axis (1, 0, 0).
    m_frame = {{-facing.y, facing.x, 0, 0}, {0, 0, 1, 0}, {facing, 0, 0}, {centre, 1}};
    GetCore().GetVirtualDisplay()->SetRadialTransform(m_frame, m_tool->IsRightHand());
}

void RadialMenuComponent::UpdateActiveSections()
{
    m_activeSections = 0;
    // Callbacks of the centre don't count, so they alone can't open the menu.
    for (int section = Up; section < Centre; ++section)
    {
        const bool active =
            std::ranges::any_of(m_callbacks, [&](const auto& entry) { return entry.first.first == section; });
        // One bit for each section: callbacks for Up and Left give 1 + 4 = 5.
        m_activeSections |= active << section;
        if (GUIActor* item = m_menu->GetChild(section))
            item->SetVisible(active);
    }
    GetCore().GetVirtualDisplay()->SetActiveRadialSections(m_tool->IsRightHand(), m_activeSections);
}

void RadialMenuComponent::Update(float seconds)
{
    if (IsOpen())
        UpdateOpenMenu(seconds);
    Share();
}

void RadialMenuComponent::UpdateOpenMenu(float seconds)
{
    // Repeated each frame, so items that gain or lose their callbacks while the menu is open
    // appear or vanish.
    UpdateActiveSections();
    if (IsPointingMode())
    {
        const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
        // The menu stays where it was opened, so moving the tip over half a metre away dismisses
        // it without a choice.
        if (glm::distance(tip, glm::vec3(m_frame[3])) > k_walkAwayDistance)
            return Close();
        DrawGuides(tip, seconds);
        Select(GetSectionAt(tip));
    }
    else
    {
        Select(GetSectionOfThumb());
    }
    // Follows `Select`, so a new section gets `Entered` and its first `Held` in the same frame.
    Run(Held, m_selection);

    // The thumb that selects must not also turn the user.
    if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
        swipe->ResetActiveMode();
}

glm::vec3 RadialMenuComponent::GetPointTowards(int section, float distance) const
{
    // Only Up to Right have a direction, so `section` must be below `Centre`.
    return m_frame * glm::vec4(distance * k_sectionDirections[section], 0, 1);
}

RadialMenuComponent::Section RadialMenuComponent::GetSectionAt(const glm::vec3& tip) const
{
    Section nearest = Centre;
    // Starting at the radius makes the centre the answer when no section is near enough. A tip
    // 0.03 above the centre is 0.07 from Up and selects it; at 0.02 it is 0.08 away and doesn't.
    float nearestDistance = k_sectionRadius;
    for (const Section section : {Up, Down, Left, Right})
    {
        const float distance = glm::distance(tip, GetPointTowards(section, k_sectionDistance));
        if (IsActive(section) && distance < nearestDistance)
        {
            nearest = section;
            nearestDistance = distance;
        }
    }
    return nearest;
}

RadialMenuComponent::Section RadialMenuComponent::GetSectionOfThumb() const
{
    // Indexed by the value of `SwipeDirection`, so the order must match that enum. Unlike the tip,
    // the thumb can select a section that isn't active, for which `Run` finds no callback.
    constexpr Section k_byDirection[] = {Centre, Up, Down, Left, Right};
    const auto* swipe = m_tool->GetComponent<SwipeControlComponent>();
    return swipe ? k_byDirection[int(swipe->GetDirection())] : Centre;
}

void RadialMenuComponent::DrawGuides(const glm::vec3& tip, float seconds) const
{
    const auto draw = [&](const glm::vec3& from, const glm::vec3& to) {
        // Each call moves the shared phase by `seconds` centimetres, so the number of lines drawn
        // also sets the pace.
        DrawMarchingDashes(*GetCore().GetGeometryRenderer(), from, to, 0.0015f, glm::ivec4(120), seconds, false);
    };

    draw(tip, m_frame[3]);
    for (const Section section : {Up, Down, Left, Right})
    {
        if (IsActive(section))
            draw(m_frame[3], GetPointTowards(section, k_sectionDistance / 2));
    }
}

void RadialMenuComponent::Select(Section section)
{
    if (section == m_selection)
        return;
    m_tool->GetController()->SetHapticPulse(1);
    // The member already holds the new section while the old one's `Exited` runs. Going from Up to
    // Left runs `Exited` for Up, then `Entered` for Left.
    Run(Exited, std::exchange(m_selection, section));
    ShowSelection(section);
    Run(Entered, section);
}

void RadialMenuComponent::ShowSelection(Section section)
{
    GetCore().GetVirtualDisplay()->SetSelectedRadial(section, m_tool->IsRightHand());
    const glm::vec4 accent = GUILoader::GetInstance().GetColorVariable("AccentSolid");
    for (int i = 0; i < m_menu->GetChildCount(); ++i)
        m_menu->GetChild(i)->SetColor(i == section ? accent : k_unselectedColor);
}

void RadialMenuComponent::Share() const
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (!client.IsActiveState())
        return;

    if (m_tool->IsRightHand())
    {
        client.UpdateAreRightRadialMenusOpen(IsOpen());
        // Once closed, the menu sends `None`, which is 5.
        client.UpdateRightRadialSelection(uint8_t(m_selection));
    }
    else
    {
        client.UpdateAreLeftRadialMenusOpen(IsOpen());
        client.UpdateLeftRadialSelection(uint8_t(m_selection));
    }
}
