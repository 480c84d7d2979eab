#pragma once

#include "toolchain/tools/common/dialtoolscene.h"

/// Draws the proofread tool's controller with its dial, which rests on its detents.
class ProofreadToolScene : public DialToolScene
{
public:
    using DialToolScene::DialToolScene;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
};
