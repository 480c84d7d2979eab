#pragma once

#include "toolchain/tools/common/screentoolscene.h"

/// Draws the counting tool's controller, and shows on its screen the colour that the tool places and how many points
/// have it, or that it erases. Holds that colour for the logic and the menu.
class CountingToolScene : public ScreenToolScene
{
public:
    using ScreenToolScene::ScreenToolScene;

    void Update(float seconds) override;

    /// A counting-point series, or `CountingRules::k_eraser`.
    int GetColorIndex() const { return m_color; }
    /// Returns the colour it replaces, which `RestoreColor` brings back.
    int SetColor(int color);
    void RestoreColor() { m_color = m_previousColor; }

private:
    int m_color = 0;
    int m_previousColor = 0;
};
