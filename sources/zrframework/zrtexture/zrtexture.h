#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <cstdint>
#include <memory>

namespace ZR
{
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

/// One OpenGL texture, shared by whoever shows it and deleted with its last holder. Frame thread only.
class Texture
{
public:
    /// A texture without storage.
    static TexturePtr Create();

    uint32_t GetName() const { return m_name.Get(); }
    /// False once the context it was made in is gone.
    bool IsAlive() const { return m_name.IsAlive(); }

    /// Makes `unit` active and binds the texture there, as 2-D or as a cube map. `Unbind` clears that same unit.
    void Bind(int unit);
    void Unbind() const;
    void Bind3D(int unit);
    void Unbind3D() const;
    void BindMultisample(int unit);
    void UnbindMultisample() const;

    // Set by whoever allocates the storage.
    int m_width = 0;
    int m_height = 0;
    int m_mipCount = 0;
    bool m_cubeMap = false;

    // As the PVR file, if any, gave them.
    uint64_t m_pixelFormat = 0;
    uint32_t m_colorSpace = 0;

private:
    GLTexture m_name;
    int m_unit = 0;
};
} // namespace ZR
