#pragma once

#include "menustates/menustate.h"
#include "menustates/menuviews.h"
#include "statesync/worldvalues.h"
#include "zrframework/zrvr/icontroller.h"

#include <array>
#include <memory>
#include <optional>

class MenuHost;
class MenuStack;

/// Shows the menus of a session's other users on a display of their own: a copy of the presenter's menu where the
/// presenter holds it, and everybody's radial menus at their hands. Frame thread only.
class MenuMirror
{
public:
    /// Makes the copies through the stack, which lends them to the copies too.
    MenuMirror(MenuStack& stack, VirtualDisplay* display);
    ~MenuMirror();

    /// A user that no session can have is ignored.
    void Follow(int user, MenuId id);
    /// Places the display, and renders the copy and the presenter's pointers.
    void PreDraw();
    void Draw(ZR::Camera* camera);

    /// Whether a menu is mirrored, and it is not this user's own.
    bool IsShown() const;
    int GetUser() const { return m_user; }
    /// The copy, which takes no input; null if there is none.
    MenuState* GetState() const { return m_state.get(); }
    /// The main view's tree is the copy's; the others are their owners' to set.
    MenuViews& GetViews() { return m_views; }
    const VirtualDisplay& GetDisplay() const { return *m_display; }

private:
    struct RemoteHand
    {
        ZR::VR::IControllerPtr controller;
        /// By user: the pose of the hand when it opened its radial menu, for as long as that stays open.
        std::array<std::optional<glm::mat4>, StateSync::k_userSlotCount> radialPoses;
    };

    void Rebuild();
    void DropState();
    void DrawPointer(const glm::mat4& hand, int index);
    void DrawRadialMenus(ZR::Camera* camera, uint32_t user);
    void PoseRadialMenu(bool right, uint32_t user);

    MenuStack& m_stack;
    const MenuHost& m_host;
    VirtualDisplay* m_display;
    MenuViews m_views;
    std::unique_ptr<MenuState> m_state;
    RemoteHand m_right, m_left;
    int m_user = 0;
    bool m_placed = false;
};
