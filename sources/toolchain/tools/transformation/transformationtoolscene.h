#pragma once

#include "toolchain/toolscene.h"

/// The transformation tool's controller, lit while it holds the data if the volumes' boxes are off, with a sphere at
/// the tip while points are placed: red before the first point of a pair, blue before the second.
class TransformationToolScene : public DefaultToolScene
{
public:
    using DefaultToolScene::DefaultToolScene;

    void Update(float seconds) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;
};
