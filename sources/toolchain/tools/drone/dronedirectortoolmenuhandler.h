#pragma once

#include "toolchain/toolmenuhandler.h"

#include <string>

class DroneCamera;

/// The drone director's menu: what the studio camera looks at, the camera switch, the size of the presenter's mirror,
/// and the teleprompter's settings: its script, scroll speed, font size and single-script mode. Both hands' menus
/// follow the drone through its pair of dirty flags, the right hand's first.
class DroneDirectorToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;
    ~DroneDirectorToolMenuHandler() override;

    void Update(float seconds) override;

    /// "Large" ... "Smallest", by "teleprompterFontSize".
    static const char* GetFontSizeName(int size);

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    using Handler = void (DroneDirectorToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&);

    DroneCamera* GetDrone() const;
    void ShowFocus();
    void ShowSwitches();
    void SetFontSize(int size);
    void RebuildScriptList();

    void SwapFocus(const ZR::BasicEvents::GUIAction& event);
    void SelectScript(const ZR::BasicEvents::GUIAction& event);
    void SetScrollSpeed(const ZR::BasicEvents::GUIAction& event);
    void ToggleTeleprompter(const ZR::BasicEvents::GUIAction& event);
    void FontBigger(const ZR::BasicEvents::GUIAction& event);
    void FontSmaller(const ZR::BasicEvents::GUIAction& event);
    void SetSingleScript(const ZR::BasicEvents::GUIAction& event);
    void ToggleDrone(const ZR::BasicEvents::GUIAction& event);
    void SetMirrorSize(const ZR::BasicEvents::GUIAction& event);

    std::string m_selectedScript;
    std::unique_ptr<GUIActor> m_scriptTemplate;
    bool m_isListDirty = false;
};
