/*
 * Loads textures from the base folder and shares those in use through weak pointers, so the
 * callers alone decide how long a texture lives.
 */
#include "zrframework/zrtexture/zrtexturemanager.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrtexture/zrpvrreader.h"
#include "zrframework/zrverify.h"

namespace ZR
{
TextureManager* TextureManager::GetInstance()
{
    static TextureManager instance;
    return &instance;
}

TexturePtr TextureManager::GetTexture(const std::string& name, bool sRGB)
{
    // A new name gets an empty entry, whose lock gives null just as an expired one does.
    std::weak_ptr<Texture>& entry = m_textures[{name, sRGB}];
    TexturePtr texture = entry.lock();
    // A texture whose context is gone is replaced even if someone still holds it.
    if (!texture || !texture->IsAlive())
        entry = texture = LoadTexture(name, sRGB);
    return texture;
}

TexturePtr TextureManager::LoadTexture(const std::string& name, bool sRGB) const
{
    const FileHandle file = FileSystem::OpenFile(fs::path(m_baseFolder) / name);
    QZCHECK(file.Valid(), "Texture '%s' can not be found.", name.c_str());

    TexturePtr texture = Texture::Create();
    PVRReader::Read(*texture, file, sRGB);
    return texture;
}
} // namespace ZR
