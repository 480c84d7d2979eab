#pragma once

#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/tools/coordinates/rules/coordinatetexts.h"
#include "toolchain/toolscene.h"

#include <array>

/// The coordinate reader: shows on the controller's screen where its tip is, in the room or in the current volume,
/// and marks the tip with a red point that the other users of a session see too. A release of the pad switches the
/// frame; one of the trigger puts the current volume's crosshair at the tip.
class CoordinateReaderScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void LoadControllerModel(bool rightHand) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;

    CoordinateTexts::Frame GetFrame() const { return m_frame; }
    const ControllerScreen& GetScreen() const { return m_screen; }
    /// What the screen was last given, the heading first.
    const std::array<ControllerScreen::Text, 2>& GetScreenTexts() const { return m_texts; }

private:
    void DrawTipMarker(const glm::vec3& tip) const;

    ControllerScreen m_screen;
    std::array<ControllerScreen::Text, 2> m_texts;
    CoordinateTexts::Frame m_frame = CoordinateTexts::Frame::World;
};
