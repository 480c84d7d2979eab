#pragma once

#include "toolchain/toolmenuhandler.h"

#include <array>
#include <string>

class TransformationTool;

/// The transformation tool's half of the tool menu: the point-set modes, their confirmation and reset, the lock of the
/// two projects and the saving of the meshes' alignment. The two hands' menus keep their boxes in step.
class TransformationToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;
    void ResetForProject() override;
    bool WantsWristMenuActions() const override { return true; }

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    /// What one hand's menu asks of the other's, at its next update. By hand, the right one's first.
    struct Requests
    {
        bool modeReset = false;
        bool checkboxReset = false;
        bool lockRefresh = false;
    };

    static size_t HandOf(bool rightHand) { return rightHand ? 0 : 1; }
    Requests& OwnRequests() const;
    Requests& OtherRequests() const;
    static void ClearResetRequests();

    TransformationTool* GetLogic() const;
    void EnablePointSet(const std::string& value);
    void CheckBox(const std::string& id);
    void ShowManipulation();
    void ShowProjectLock() const;

    static std::array<Requests, 2> s_requests;

    std::string m_checkedBoxId = "point_checkbox_0";
};
