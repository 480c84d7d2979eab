#pragma once

#include "toolchain/tools/common/dialscreenscene.h"

/// The onion tracker's controller: the thumb circling on the pad steps through the time frames by the frame skip, the
/// screen shows the frame and the skip, and the tip shows the colour of new series, or the eraser's red cross. Holds
/// the colour and the skip for the logic and the menu.
class OnionTrackerToolScene : public DialScreenScene
{
public:
    /// The colour index that erases; 0 to 6 are the series colours.
    static constexpr int k_eraser = 7;

    using DialScreenScene::DialScreenScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

    int GetColorIndex() const { return m_color; }
    /// The colour it replaces becomes the previous one, unless that is the eraser.
    void SetColorIndex(int color);
    int GetPreviousColorIndex() const { return m_previousColor; }
    int GetFrameSkip() const { return m_frameSkip; }
    void SetFrameSkip(int frameSkip) { m_frameSkip = frameSkip; }

private:
    void DrawTipMarker() const;

    int m_frameSkip = 1;
    int m_color = 0;
    int m_previousColor = 0;
};
