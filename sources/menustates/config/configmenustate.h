#pragma once

#include "menustates/menustate.h"

#include <memory>

class SettingsTab;

/// The settings, in tabs. The shown tab follows its values wherever they are changed, and only its actions are handled.
class ConfigMenuState : public MenuState
{
public:
    explicit ConfigMenuState(MenuStateMachine* machine);
    ~ConfigMenuState() override;

    void Load() override;
    void Update(float seconds, ZR::Camera* camera) override;
    void EventReceiver_OnEvent(const GUIAction& event) override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::Config; }

private:
    void SelectTab(size_t index);
    void BuildTab(size_t index);

    std::unique_ptr<SettingsTab> m_tab;
};
