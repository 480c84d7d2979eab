#pragma once

#include "toolchain/toolscene.h"

/// The drone director's controller, drawn as it stands.
class DroneDirectorToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;
};
