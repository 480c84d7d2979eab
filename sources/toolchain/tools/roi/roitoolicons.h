#pragma once

#include "toolchain/tools/roi/roitoollogic.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

/// The pictures of the radial menu's items.
struct RoiToolLogic::Icons
{
    using Texture = std::shared_ptr<ZR::Texture>;

    static Texture Load(const char* name) { return ZR::TextureManager::GetInstance()->GetTexture(name, true); }

    Texture hide = Load("hide.pvr");
    Texture show = Load("show.pvr");
    Texture next = Load("next_icon.pvr");
    Texture previous = Load("previous_icon.pvr");
    Texture reset = Load("Transformation_ResetMesh.pvr");
    Texture check = Load("checkMark.pvr");
    Texture cross = Load("x.pvr");
};
