#pragma once

#include "toolchain/tools/common/dialscreenscene.h"

/// The key frame tool's controller: the pad is a jog dial of twelve detents that moves the cursor 100 ms per detent,
/// carrying the key frame along in move mode, and the screen shows the cursor's time and the key frame under it.
class KeyFrameToolScene : public DialScreenScene
{
public:
    static constexpr int k_dialSteps = 12;

    using DialScreenScene::DialScreenScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

    /// " #n " for the n-th key frame of the movie under the cursor, or "None".
    std::string GetFrameLabel() const;

private:
    void ShowScreen();
};
