#pragma once

#include "menustates/menustate.h"

#include <span>
#include <string>

/// A topic of Help: the title on its button and its presentation in the archive's training folder.
struct HelpTopic
{
    const char* title;
    const char* file;
};

/// Lists the training presentations beside a summary of the keys.
class HelpMenuState : public MenuState
{
public:
    using MenuState::MenuState;

    void Load() override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::Help; }

    /// Every topic, in the menu's order.
    static std::span<const HelpTopic> GetTopics();

private:
    void BuildTopicList();
    /// Stops what plays, and plays the topic's presentation from the archive.
    void PlayTopic(const std::string& file);
};
