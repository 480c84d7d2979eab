#pragma once

#include "menustates/menustate.h"

#include <string>

/// Lists the training presentations beside a summary of the keys.
class HelpMenuState : public MenuState
{
public:
    using MenuState::MenuState;

    void Load() override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::Help; }

private:
    void BuildTopicList();
    /// Stops what plays, and plays the topic's presentation from the archive.
    void PlayTopic(const std::string& file);
};
