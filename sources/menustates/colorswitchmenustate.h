#pragma once

#include "menustates/menustate.h"

#include <vector>

class Draggable;

/// A patch panel: a cable leads from each channel of the current volume to a plug, which the user drops beside a
/// colour.
class ColorSwitchMenuState : public MenuState
{
public:
    using MenuState::MenuState;

    void Load() override;
    void Update(float seconds, ZR::Camera* camera) override;
    void EventReceiver_OnEvent(const GUIAction& event) override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::ColorSwitch; }

private:
    struct Cable
    {
        GUIActor* wire;
        GUIActor* label;
        GUIActor* background;
        Draggable* plug;
        bool wasHeld = false;
    };

    void ShowCables(VoxelProject& project);
    void FollowPlug(VoxelProject& project, int channel);
    void DrawCable(const VoxelProject& project, int channel);
    bool IsInCorridor(const Draggable& plug) const;
    float GetRowHeight(int row) const;
    float GetRowPitch() const;
    void ToggleColorBlindMode(VoxelProject& project);

    std::vector<Cable> m_cables;
    GUIActor* m_colorsBlock = nullptr;
    GUIActor* m_channelBlock = nullptr;
};
