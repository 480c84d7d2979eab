#pragma once

#include "menustates/menustate.h"

#include <array>

/// The top state while a volume is open and no menu covers it. Pushed above the main menu, it installs a new, empty
/// `VoxelProject` in `Core`; its end closes the projects. Keys step through the time frames and turn the volume.
class DenseVoxelViewerMenuState : public MenuState
{
public:
    using MenuState::MenuState;
    ~DenseVoxelViewerMenuState() override;

    void Load() override;
    void OnRemoved() override;
    void Hide() override;
    void Update(float seconds, ZR::Camera* camera) override;
    bool WantsNonGUIDraw() const override { return true; }
    void OnMenuButton() override;
    MenuId GetMenuId() const override { return MenuId::Viewer; }

private:
    struct HeldKeys
    {
        bool backward = false;
        bool forward = false;
    };

    bool ShouldPlaceViewer() const;
    void BindFrameKey(int key, void (VoxelProject::*step)());
    void BindRotationKeys(int backwardKey, int forwardKey, HeldKeys& held);

    std::array<HeldKeys, 3> m_rotationKeys; ///< By axis.
};
