#pragma once

#include "toolchain/tools/common/screentoolscene.h"

/// Draws the mesh review tool's controller, whose screen tells what the trigger does and in which colour it marks.
/// Holds that colour for the logic and the menu.
class MeshReviewToolScene : public ScreenToolScene
{
public:
    /// Of the marker colours, the one that erases.
    static constexpr int k_eraser = 7;

    using ScreenToolScene::ScreenToolScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

    /// The colour as stored, within the eight: 0 to 6 mark, 7 erases. A negative one stays negative.
    int GetColorIndex() const { return m_colorIndex % 8; }
    /// Any value is kept as it is.
    void SetColorIndex(int color) { m_colorIndex = color; }

private:
    int m_colorIndex = 0;
};
