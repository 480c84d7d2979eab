#pragma once

#include "toolchain/tools/common/screentoolscene.h"
#include "toolchain/tools/coordinates/rules/coordinatetexts.h"

#include <array>

/// The coordinate reader: shows on the controller's screen where its tip is, in the room or in the current volume,
/// and marks the tip with a red point that the other users of a session see too. A release of the pad switches the
/// frame; one of the trigger puts the current volume's crosshair at the tip.
class CoordinateReaderScene : public ScreenToolScene
{
public:
    using ScreenToolScene::ScreenToolScene;

    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

    CoordinateTexts::Frame GetFrame() const { return m_frame; }
    /// What the screen was last given, the heading first.
    const std::array<ControllerScreen::Text, 2>& GetScreenTexts() const { return m_texts; }

private:
    void DrawTipMarker(const glm::vec3& tip) const;

    std::array<ControllerScreen::Text, 2> m_texts;
    CoordinateTexts::Frame m_frame = CoordinateTexts::Frame::World;
};
