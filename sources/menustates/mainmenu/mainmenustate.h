/*
 * Declares the menu state that ties the list, the alphabet index and the pair of picks together.
 * Load creates the parts; from then on the event handlers change the fields below, and Update
 * carries the changes to the screen.
 */
#pragma once

#include "menustates/mainmenu/projectpair.h"
#include "menustates/menustate.h"

#include <boost/filesystem/path.hpp>

class AlphabetIndex;
class MainMenuList;

/// Browses the library's folders, projects and presentations, and opens a project or two side by side.
class MainMenuState : public MenuState, public ZR::EventReceiver<ZR::BasicEvents::GUIHover>
{
public:
    explicit MainMenuState(MenuStateMachine* machine);
    ~MainMenuState() override;

    void Load() override;
    void OnRemoved() override;
    void Show() override;
    void Update(float seconds, ZR::Camera* camera) override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::Main; }

    using MenuState::EventReceiver_OnEvent;
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIHover& event) override;

private:
    // Holds raw pointers into the loaded layout, which has to outlive it.
    struct Controls;

    void BuildFilterButtons();
    void RegisterEvents();
    void RebuildList();
    void ShowFolder(boost::filesystem::path folder);
    void ToggleSetting(const char* name);
    void SetComparing(bool comparing);
    void ShowPair();

    void ChooseProject(const std::string& name);
    void OpenComparison();
    void OpenProjects(const std::string& name, const std::string& attachedName);
    void RelocateProject(const std::string& name);

    // This and the two below are null until Load succeeds.
    std::unique_ptr<Controls> m_controls;
    std::unique_ptr<MainMenuList> m_list;
    std::unique_ptr<AlphabetIndex> m_index;
    boost::filesystem::path m_currentFolder; ///< Empty at the library's top level.
    ProjectPair m_pair;
    // The display's width in points at the last Update. Starting from 0 makes the first real width
    // count as a change.
    float m_gridWidth = 0;
    float m_listWidth = 0; ///< In points, that of the last rebuild.
    bool m_sortDescending = false;
    bool m_selectMultiple = false;
    // Set by handlers and cleared by Update, which does the rebuild.
    bool m_listDirty = false;
};
