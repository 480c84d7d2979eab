#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

class GeometryRenderer;
class ITransformation;
class LabelTextureFactory;

namespace ZR
{
class Texture;
}

/// A project's citation, on a plate at one corner of the volume that can be read from both sides.
class CitationPanel
{
public:
    CitationPanel(const std::string& citation, LabelTextureFactory& labels);

    /// In the local coordinates of `placement`; the plate keeps its size in the room.
    void Draw(GeometryRenderer& renderer, const ITransformation& placement) const;

private:
    glm::ivec2 m_size;
    std::shared_ptr<ZR::Texture> m_label;
    std::shared_ptr<ZR::Texture> m_background;
};
