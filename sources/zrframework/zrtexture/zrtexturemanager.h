#pragma once

#include "zrframework/zrtexture/zrtexture.h"

#include <map>
#include <string>
#include <utility>

namespace ZR
{
/// Shares the textures of the data archive by name, without keeping them alive. Frame thread only.
class TextureManager
{
public:
    static TextureManager* GetInstance();

    void SetBaseFolder(const std::string& folder) { m_baseFolder = folder; }

    /// The texture that is already in use under this name and colour setting, or else a newly loaded one. A file
    /// asked for both as sRGB and as linear is held twice, once in each setting.
    TexturePtr GetTexture(const std::string& name, bool sRGB = false);

    /// Loads a PVR file past the cache. Never null: a missing or damaged file is reported and gives no image.
    TexturePtr LoadTexture(const std::string& name, bool sRGB = false) const;

private:
    std::map<std::pair<std::string, bool>, std::weak_ptr<Texture>> m_textures;
    std::string m_baseFolder;
};
} // namespace ZR
